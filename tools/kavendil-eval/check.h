// kavendil-eval --check: the verification data through a loaded module.
#ifndef KAVENDIL_EVAL_CHECK_H
#define KAVENDIL_EVAL_CHECK_H

#include "exports.h"
#include "verification_data.h"

#include <string>

namespace kavendil::eval {

inline constexpr const char *cases_file_name = verification::file_name;
using VerificationData = verification::Data;
using verification::read;

// Runs every case and every dense grid, prints per export the cases,
// passes, failures, the worst deviation, the first failing case and the
// grid's verdict; returns 0 when all pass, else 1.
int run_check(const host::Exports &exports, const VerificationData &data,
              const std::string &cases_path);

} // namespace kavendil::eval

#endif
