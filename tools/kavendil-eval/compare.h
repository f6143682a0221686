// kavendil-eval --compare: two modules side by side on a grid of states.
#ifndef KAVENDIL_EVAL_COMPARE_H
#define KAVENDIL_EVAL_COMPARE_H

#include "exports.h"

#include <cstdint>
#include <string>

namespace kavendil::eval {

// Runs every state of the grid through both modules and prints per export
// the states compared, those that differ, and the largest difference with
// its input; returns 0 when no difference exceeds max_ulps, else 1.
int run_compare(const host::Exports &module, const host::Exports &other,
                const std::string &other_path, std::uint64_t max_ulps);

} // namespace kavendil::eval

#endif
