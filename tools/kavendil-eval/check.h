// kavendil-eval --check: the verification data through a loaded module, by
// the host library's reader and judge.
#ifndef KAVENDIL_EVAL_CHECK_H
#define KAVENDIL_EVAL_CHECK_H

#include "exports.h"
#include "kavendil_host.h"

#include <string>

namespace kavendil::eval {

inline constexpr const char *cases_file_name = KVH_VERIFICATION_FILE_NAME;

// The text of a verification file, found whole and well-formed.
struct VerificationData {
  std::string text;
};

// Reads a regular file of at most KVH_VERIFICATION_MAX_BYTES (anything else
// is refused before a byte is read) and checks that it is a whole,
// well-formed verification file; false with a message naming the file.
bool read(const std::string &path, VerificationData &data, std::string &error);

// Runs every case and every dense grid (on up to `threads` threads, 0: as
// many as this process may run on) and prints the host library's report;
// returns 0 when all pass, else 1.
int run_check(const host::Exports &exports, const VerificationData &data,
              const std::string &cases_path, int threads = 0);

} // namespace kavendil::eval

#endif
