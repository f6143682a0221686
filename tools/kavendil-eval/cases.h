// The verification cases: one host call each, read from a text file
// (docs/verification.md describes the format).
#ifndef KAVENDIL_EVAL_CASES_H
#define KAVENDIL_EVAL_CASES_H

#include "exports.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavendil::eval {

// The file name of the data, installed beside the evaluator on Windows and
// in ../share/kavendil/ elsewhere.
inline constexpr const char *cases_file_name = "verification-cases.txt";

// Before the call every cell of a separate Y holds this quiet NaN.
inline constexpr std::uint64_t y_fill_bits = 0x7ff8dead0000beefULL;

struct VerificationCase {
  const host::ExportInfo *info = nullptr;
  std::int64_t count = 0;
  std::vector<std::int64_t> idx; // 1-based positions in X
  std::int64_t iout = 0;         // 1-based position in Y
  std::vector<std::uint64_t> x;  // the bits of each cell of X
  bool y_is_x = false;           // the host passes one buffer as X and Y
  std::size_t y_length = 0;      // cells of a separate Y
  bool any_result = false;       // "*": only "nothing else changes" applies
  std::uint64_t expected = 0;    // bits of the expected result
  double tolerance = 0.0;        // 0: the bits must match
  std::size_t line = 0;          // where the case stands in its file
};

// Reads every case of a file; on a missing or malformed file returns false
// with a message naming the file and the line.
bool read_cases(const std::string &path, std::vector<VerificationCase> &cases, std::string &error);

} // namespace kavendil::eval

#endif
