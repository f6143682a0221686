/*
 * Evaluates every column at every grid state into a line of hexadecimal result bits, and compares
 * two such texts. Writer and comparer build the states, columns and header from the same
 * functions, so the comparer knows what each line must look like before reading it. Both dumps
 * therefore need the same extra states that the comparison is given. A structural error ends the
 * comparison at once, while differing results are counted through to the last state.
 */
#include "dump.h"

#include "grid.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace kavendil::grid {
namespace {

// The text is exactly three lines, the number compare_dumps reads before the first state; a change
// here needs the same change there. Each column appears as name/count, which keeps apart the
// columns that call one export with different counts.
std::string header(std::size_t state_count) {
  std::string text = "# kavendil grid dump: a line a state, its index and each column's result "
                     "bits\n# columns:";
  for (const Column &column : columns()) {
    text += ' ';
    text += column.info->name;
    text += '/' + std::to_string(column.count);
  }
  return text + "\n# states: " + std::to_string(state_count) + '\n';
}

// Fills the digits from the last to the first, taking the lowest four bits each time, so leading
// zeros are kept and the width is always 16. The array has no terminating null, hence the explicit
// length.
void append_hex(std::string &line, std::uint64_t bits) {
  char text[16];
  for (int i = 15; i >= 0; --i) {
    text[i] = "0123456789abcdef"[bits & 0xfU];
    bits >>= 4U;
  }
  line.append(text, sizeof text);
}

// A doubled space gives an empty word: "0", two spaces and "a" make three words, which the
// caller's word count then rejects. A single space at the end adds nothing.
std::vector<std::string> split(const std::string &line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Parsing must consume the whole word, which rules out trailing characters, and the width must be
// 16, which rules out shortened numbers. Sixteen digits fill 64 bits exactly, so a valid word
// cannot overflow.
bool parse_hex(const std::string &word, std::uint64_t &bits) {
  const auto result = std::from_chars(word.data(), word.data() + word.size(), bits, 16);
  return result.ec == std::errc() && result.ptr == word.data() + word.size() && word.size() == 16;
}

// Shows the value beside its bits; 17 significant digits are enough to tell any two finite doubles
// apart.
std::string describe(std::uint64_t bits) {
  char text[64];
  std::snprintf(text, sizeof text, "%016llx (%.17g)", static_cast<unsigned long long>(bits),
                std::bit_cast<double>(bits));
  return text;
}

} // namespace

void write_dump(const host::Exports &exports, const std::vector<State> &extra, std::FILE *out) {
  const std::vector<State> all = states(extra);
  const std::vector<Column> cols = columns();
  const std::string head = header(all.size());
  std::fputs(head.c_str(), out);
  std::string line;
  for (std::size_t i = 0; i < all.size(); ++i) {
    line = std::to_string(i);
    for (const Column &column : cols) {
      line += ' ';
      append_hex(line, std::bit_cast<std::uint64_t>(call(exports, column, all[i])));
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

bool compare_dumps(const std::string &expected_path, const std::string &actual_path,
                   const std::vector<State> &extra, std::FILE *out) {
  std::ifstream expected(expected_path);
  std::ifstream actual(actual_path);
  if (!expected || !actual) {
    std::fprintf(out, "cannot read %s\n", !expected ? expected_path.c_str() : actual_path.c_str());
    return false;
  }
  const std::vector<State> all = states(extra);
  const std::vector<Column> cols = columns();
  const std::string head = header(all.size());
  constexpr std::size_t shown_at_most = 20;
  std::size_t differences = 0;
  std::size_t nan_differences = 0;
  std::size_t results = 0;
  std::string want;
  std::string got;
  std::string want_head;
  std::string got_head;
  // A file with fewer than three lines needs no check of its own, as what is collected then cannot
  // equal the header.
  for (int i = 0; i < 3; ++i) {
    std::getline(expected, want);
    std::getline(actual, got);
    want_head += want + '\n';
    got_head += got + '\n';
  }
  if (want_head != head || got_head != head) {
    std::fprintf(out, "not a dump of this grid (its header differs): %s\n",
                 want_head != head ? expected_path.c_str() : actual_path.c_str());
    return false;
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!std::getline(expected, want) || !std::getline(actual, got)) {
      std::fprintf(out, "a dump ends at state %zu of %zu\n", i, all.size());
      return false;
    }
    const std::vector<std::string> want_words = split(want);
    const std::vector<std::string> got_words = split(got);
    const std::string index = std::to_string(i);
    // One word for the index and one for each column. Checking the index as well catches a line
    // that was lost or repeated, which would otherwise pair results of different states.
    if (want_words.size() != cols.size() + 1 || got_words.size() != cols.size() + 1 ||
        want_words[0] != index || got_words[0] != index) {
      std::fprintf(out, "line of state %zu is malformed\n", i);
      return false;
    }
    for (std::size_t c = 0; c < cols.size(); ++c) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      if (!parse_hex(want_words[c + 1], a) || !parse_hex(got_words[c + 1], b)) {
        std::fprintf(out, "line of state %zu has a malformed result\n", i);
        return false;
      }
      ++results;
      // Comparing integers rather than doubles makes 0.0 and -0.0 differ.
      if (a == b) {
        continue;
      }
      // Two NaNs with different bits are only tallied for the summary and do not affect the return
      // value.
      if (std::isnan(std::bit_cast<double>(a)) && std::isnan(std::bit_cast<double>(b))) {
        ++nan_differences;
        continue;
      }
      // The increment runs for every difference, so the total stays right after the first 20 have
      // been printed.
      if (differences++ < shown_at_most) {
        const State &s = all[i];
        std::fprintf(out, "state %zu, T = %.17g, z = (%.17g, %.17g): %s count %lld\n", i, s.T, s.z1,
                     s.z2, cols[c].info->name, static_cast<long long>(cols[c].count));
        std::fprintf(out, "  expected %s\n  actual   %s\n", describe(a).c_str(),
                     describe(b).c_str());
      }
    }
  }
  std::fprintf(out,
               "%zu states, %zu results compared: %zu differ; %zu NaN results differ only in "
               "sign or payload\n",
               all.size(), results, differences, nan_differences);
  return differences == 0;
}

} // namespace kavendil::grid
