// kavendil-eval --check: the verification cases through a loaded module.
#ifndef KAVENDIL_EVAL_CHECK_H
#define KAVENDIL_EVAL_CHECK_H

#include "cases.h"
#include "exports.h"

#include <string>
#include <vector>

namespace kavendil::eval {

// Runs every case, prints per export the cases, passes, failures, the worst
// deviation and the first failing case; returns 0 when all pass, else 1.
int run_check(const host::Exports &exports, const std::vector<VerificationCase> &cases,
              const std::string &cases_path);

} // namespace kavendil::eval

#endif
