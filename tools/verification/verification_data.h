// The verification data (docs/verification.md states the format): its one
// reader and judge in C++, used by kavendil-eval --check, the grid dump and
// the tests. bindings/python/kavendil/_verification.py is the Python one;
// both refuse the same lines with the same messages.
#ifndef KAVENDIL_VERIFICATION_DATA_H
#define KAVENDIL_VERIFICATION_DATA_H

#include "exports.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavendil::verification {

// The file name of the data, installed beside the evaluator on Windows and
// in ../share/kavendil/ elsewhere.
inline constexpr const char *file_name = "verification-cases.txt";

// Before the call every cell of a separate Y holds this quiet NaN.
inline constexpr std::uint64_t y_fill_bits = 0x7ff8dead0000beefULL;

// Limits that keep a check's work proportional to the file's size.
inline constexpr std::size_t max_line_bytes = 4096;
inline constexpr std::size_t max_cells = 64; // of X, and of a separate Y

struct Case {
  const host::ExportInfo *info = nullptr;
  std::int64_t count = 0;
  std::vector<std::int64_t> idx; // 1-based positions in X, 1 to 3 of them
  std::int64_t iout = 0;         // 1-based position in Y
  std::vector<std::uint64_t> x;  // the bits of each cell of X
  bool y_is_x = false;           // the host passes one buffer as X and Y
  std::size_t y_length = 0;      // cells of a separate Y
  bool any_result = false;       // "*": only "nothing else changes" applies
  std::uint64_t expected = 0;    // bits of the expected result
  double tolerance = 0.0;        // 0: the bits must match (any NaN for a NaN)
  std::size_t line = 0;          // where the case stands in its file
};

// The digest of an export's results over its dense grid (dense_grid.h).
struct Digest {
  const host::ExportInfo *info = nullptr;
  std::uint64_t states = 0;
  std::string blake2b; // 64 lower-case hex digits
  std::size_t line = 0;
};

struct Data {
  std::vector<Case> cases;
  std::vector<Digest> digests;
};

// Reads a file in bounded memory (any input, /dev/zero too); on a missing or
// malformed file returns false with a message naming the file and the line.
bool read(const std::string &path, Data &data, std::string &error);

// What one case did to a module.
struct Outcome {
  bool passed = true;
  double deviation = 0.0; // ulps of the expected value; infinite when not comparable
  // A cell other than the result's that the call changed, when one did.
  bool changed_a_cell = false;
  std::string changed_cell; // "Y(2)", "X(3)" or "a cell outside X and Y"
  std::uint64_t before = 0, after = 0;
  std::uint64_t result = 0; // the bits stored at Y(IOUT)
};

// Whether a result is accepted: TOLERANCE 0 wants the same bits (any NaN for
// a NaN), otherwise a finite result within the tolerance.
bool accepted(const Case &c, std::uint64_t result);

// Runs one case, with guard cells around X and Y that must not change.
Outcome run(const host::Exports &exports, const Case &c);

} // namespace kavendil::verification

#endif
