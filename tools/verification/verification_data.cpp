/*
 * Reads the verification file into cases and digests, and runs a case against a module's exports.
 * read cuts the input into lines and gives each to take_line, which passes it on to parse_case or
 * parse_digest; these return an empty string for success or the reason for refusal, to which read
 * adds path and line number. run does no checking of its own: it relies on parse_case having kept
 * IDX, IOUT and the vector lengths within range. It then calls the export on a guarded buffer and
 * leaves the verdict on the result to accepted.
 */
#include "verification_data.h"

#include "dense_grid.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>

namespace kavendil::verification {
namespace {

constexpr std::string_view header = "kavendil-verification 1";

// "0" or an optional minus and digits without a leading zero, within int64.
bool parse_int(std::string_view text, std::int64_t &value) {
  const std::string_view digits = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
  // Refuses an empty text, a lone minus, "007" and "-0", so a number has one spelling. 19 digits
  // can still exceed int64, as 9223372036854775808 does; from_chars reports that below.
  if (digits.empty() || digits.size() > 19 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos ||
      (digits[0] == '0' && text != "0")) {
    return false;
  }
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool parse_hex(std::string_view text, std::size_t digits) {
  return text.size() == digits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool parse_bits(std::string_view text, std::uint64_t &bits) {
  if (!parse_hex(text, 16)) {
    return false;
  }
  // Needs no error check: 16 hex digits fit 64 bits exactly.
  std::from_chars(text.data(), text.data() + 16, bits, 16);
  return true;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    // Empty parts are kept, so "1,,2" gives three parts and an empty text gives one. Two spaces in
    // a row therefore show up as a wrong field count, and callers can count on at least one part.
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) {
      return parts;
    }
    start = at + 1;
  }
}

// Cuts the quoted text to 40 bytes, so that a message stays short even for a line of 4096 bytes.
std::string in_quotes(std::string_view text) {
  constexpr std::size_t longest = 40;
  std::string out = "'";
  out.append(text.substr(0, longest)).append(text.size() > longest ? "...'" : "'");
  return out;
}

template <typename Number> std::string str(Number value) { return std::to_string(value); }

// The fields of a line, or why it does not have `wanted` of them.
std::string split_fields(std::string_view line, std::size_t wanted, const char *what,
                         std::vector<std::string_view> &fields) {
  fields = split(line, ' ');
  if (fields.size() == wanted) {
    return {};
  }
  return std::string(what) + " has " + str(wanted) +
         " fields separated by single spaces, this line has " + str(fields.size());
}

// One case line (comment already cut off); on error returns the reason.
std::string parse_case(std::string_view line, Case &c) {
  std::vector<std::string_view> fields;
  if (std::string reason = split_fields(line, 8, "a case", fields); !reason.empty()) {
    return reason;
  }
  c.info = host::find_export(std::string(fields[0]));
  if (c.info == nullptr) {
    return "unknown export " + in_quotes(fields[0]);
  }
  if (!parse_int(fields[1], c.count)) {
    return "COUNT " + in_quotes(fields[1]) + " is not a whole number";
  }
  const std::vector<std::string_view> positions = split(fields[2], ',');
  for (const std::string_view part : positions) {
    std::int64_t position = 0;
    // The size test may stand inside the loop because split returns at least one part. No more
    // than three positions may pass, since run copies them into an array of three.
    if (positions.size() > 3 || !parse_int(part, position)) {
      return "IDX " + in_quotes(fields[2]) + " is not a list of one to three whole numbers";
    }
    c.idx.push_back(position);
  }
  if (!parse_int(fields[3], c.iout)) {
    return "IOUT " + in_quotes(fields[3]) + " is not a whole number";
  }
  const std::vector<std::string_view> cells = split(fields[4], ',');
  if (cells.size() > max_cells) {
    return "X has " + str(cells.size()) + " cells, more than " + str(max_cells);
  }
  for (const std::string_view part : cells) {
    std::uint64_t bits = 0;
    if (!parse_bits(part, bits)) {
      return "X holds " + in_quotes(part) + ", not 16 lower-case hex digits";
    }
    c.x.push_back(bits);
  }
  if (fields[5] == "X") {
    // Y shares the buffer of X, so y_length stays 0 and the length of X bounds IOUT below.
    c.y_is_x = true;
  } else {
    std::int64_t length = 0;
    if (!parse_int(fields[5], length) || length < 1 ||
        length > static_cast<std::int64_t>(max_cells)) {
      return "Y " + in_quotes(fields[5]) + " is neither X nor a length of 1 to " + str(max_cells);
    }
    c.y_length = static_cast<std::size_t>(length);
  }
  if (fields[6] == "*") {
    c.any_result = true;
  } else if (!parse_bits(fields[6], c.expected)) {
    return "EXPECTED " + in_quotes(fields[6]) + " is neither * nor 16 lower-case hex digits";
  }
  // Only the single character 0 asks for equal bits. Other tolerances are the 16 hex digits of a
  // double, and sixteen zeros are refused below as not positive.
  if (fields[7] != "0") {
    std::uint64_t bits = 0;
    if (!parse_bits(fields[7], bits)) {
      return "TOLERANCE " + in_quotes(fields[7]) + " is neither 0 nor 16 lower-case hex digits";
    }
    c.tolerance = std::bit_cast<double>(bits);
    // Written as a negated comparison so that a NaN, which compares false, is refused along with
    // zero and negative values.
    if (!(c.tolerance > 0.0) || std::isinf(c.tolerance)) {
      return "TOLERANCE " + in_quotes(fields[7]) + " is not a positive finite double";
    }
    // A tolerance is a distance from EXPECTED, which has no meaning for "*", an infinity or a NaN.
    if (c.any_result || !std::isfinite(std::bit_cast<double>(c.expected))) {
      return "a TOLERANCE other than 0 needs a finite EXPECTED";
    }
  }

  // Every position lies inside the vectors given.
  const auto x_length = static_cast<std::int64_t>(c.x.size());
  const bool state = c.info->layout == host::Layout::state;
  // A state export reads three positions, the third being that of the first mole fraction; other
  // exports read only the first position, which points straight at the mole fractions.
  const std::size_t entries = state ? 3 : 1;
  if (c.idx.size() < entries) {
    return std::string(c.info->name) + " reads " + str(entries) + " positions, IDX holds " +
           str(c.idx.size());
  }
  // Checks all positions given, including those beyond what the export reads.
  for (std::size_t k = 0; k < c.idx.size(); ++k) {
    if (c.idx[k] < 1 || c.idx[k] > x_length) {
      return "IDX(" + str(k + 1) + ") = " + str(c.idx[k]) + " lies outside X";
    }
  }
  const std::int64_t first = state ? c.idx[2] : c.idx[0];
  // The second mole fraction sits right after the first and is needed unless the export reads
  // COUNT and COUNT is below 2. With four cells in X, IDX 1,2,3 passes because 3 + 1 = 4, while
  // 1,2,4 needs X(5) and is refused. first is already known to lie inside X, so first + 1 cannot
  // overflow.
  const bool two = !c.info->reads_count || c.count >= 2;
  if (two && first + 1 > x_length) {
    return "the mole fractions at " + str(first) + " lie outside X";
  }
  const std::int64_t y_length = c.y_is_x ? x_length : static_cast<std::int64_t>(c.y_length);
  if (c.iout < 1 || c.iout > y_length) {
    return "IOUT " + str(c.iout) + " lies outside Y";
  }
  return {};
}

std::string parse_digest(std::string_view line, Digest &d) {
  std::vector<std::string_view> fields;
  if (std::string reason = split_fields(line, 4, "a digest", fields); !reason.empty()) {
    return reason;
  }
  d.info = host::find_export(std::string(fields[1]));
  if (d.info == nullptr || !has_grid(*d.info)) {
    return "no grid for " + in_quotes(fields[1]);
  }
  std::int64_t states = 0;
  // A negative number becomes a huge unsigned one in the cast and so fails the comparison too.
  if (!parse_int(fields[2], states) || static_cast<std::uint64_t>(states) != grid_states) {
    return "the grid of " + std::string(d.info->name) + " has " + str(grid_states) +
           " states, not " + in_quotes(fields[2]);
  }
  d.states = grid_states;
  if (!parse_hex(fields[3], 64)) {
    return "DIGEST " + in_quotes(fields[3]) + " is not 64 lower-case hex digits";
  }
  d.blake2b = std::string(fields[3]);
  return {};
}

// Takes one line (its LF cut off); on error returns the reason.
std::string take_line(std::string_view line, bool &seen_header, Data &data, std::size_t number) {
  // Comes before the comment test, so a carriage return is refused even inside a comment.
  if (line.find('\r') != std::string_view::npos) {
    return "a carriage return: lines end in LF alone";
  }
  const std::size_t first = line.find_first_not_of(" \t");
  // Blank and comment lines are skipped before the header test and may therefore stand above the
  // header.
  if (first == std::string_view::npos || line[first] == '#') {
    return {};
  }
  if (!seen_header) {
    // Compares the whole line, before comments are cut, so the header can carry no trailing
    // comment or space.
    if (line != header) {
      return "not a verification file: the first line must be '" + std::string(header) + "'";
    }
    seen_header = true;
    return {};
  }
  // A trailing comment needs a space on both sides of its #. The cut drops the space in front as
  // well, which would otherwise count as an empty ninth field of a case.
  if (const std::size_t comment = line.find(" # "); comment != std::string_view::npos) {
    line = line.substr(0, comment);
  }
  if (line.starts_with("digest ")) {
    Digest d;
    d.line = number;
    std::string reason = parse_digest(line, d);
    for (const Digest &other : data.digests) {
      // The test for an empty reason keeps an earlier parse error from being replaced by the
      // message about a second digest.
      if (reason.empty() && other.info == d.info) {
        reason = "a second digest of " + std::string(d.info->name);
      }
    }
    if (reason.empty()) {
      data.digests.push_back(std::move(d));
    }
    return reason;
  }
  Case c;
  c.line = number;
  std::string reason = parse_case(line, c);
  if (reason.empty()) {
    data.cases.push_back(std::move(c));
  }
  return reason;
}

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

bool read(const std::string &path, Data &data, std::string &error) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open the verification data " + path;
    return false;
  }
  // Drops what the caller's data held. After a later failure it may hold the lines taken so far,
  // so it is for use only when read returns true.
  data = Data{};
  bool seen_header = false;
  std::string line;
  std::size_t number = 1;
  bool pending = false; // a line begun and not yet taken
  // Has no end condition: the loop leaves through the break at EOF or through a return. c is an
  // int so that EOF differs from the byte 0xff.
  for (int c = std::getc(file.get());; c = std::getc(file.get())) {
    if (c != EOF && c != '\n') {
      // Tested before the byte is added, so a line of exactly 4096 bytes passes and the buffer
      // does not grow past that, even for input without a line end.
      if (line.size() == max_line_bytes) {
        error = path + ":" + std::to_string(number) + ": a line holds at most " +
                std::to_string(max_line_bytes) + " bytes";
        return false;
      }
      line.push_back(static_cast<char>(c));
      pending = true;
      continue;
    }
    // A last line without LF is still taken through pending, while a file that ends in LF yields
    // no extra empty line.
    if (c == '\n' || pending) {
      if (const std::string reason = take_line(line, seen_header, data, number); !reason.empty()) {
        error = path;
        error.append(":").append(std::to_string(number)).append(": ").append(reason);
        return false;
      }
    }
    if (c == EOF) {
      break;
    }
    line.clear();
    pending = false;
    ++number;
  }
  // getc returns EOF for a read error as well as at the end, so only this test tells a broken read
  // from a complete file.
  if (std::ferror(file.get()) != 0) {
    error = "cannot read the verification data " + path;
    return false;
  }
  if (!seen_header) {
    error = path + ": not a verification file: no line '" + std::string(header) + "'";
    return false;
  }
  if (data.cases.empty()) {
    error = path + ": holds no cases";
    return false;
  }
  return true;
}

bool accepted(const Case &c, std::uint64_t result) {
  // Equal bits pass first, whatever the tolerance. At tolerance 0 the two zeros have different
  // bits, so -0.0 does not pass for 0.0.
  if (c.any_result || result == c.expected) {
    return true;
  }
  const auto value = std::bit_cast<double>(result);
  const auto expected = std::bit_cast<double>(c.expected);
  if (c.tolerance == 0.0) {
    return std::isnan(value) && std::isnan(expected);
  }
  // The tolerance is an absolute difference, not a number of ulps.
  return std::isfinite(value) && std::fabs(value - expected) <= c.tolerance;
}

namespace {

// Cells of fill around each vector: a module that writes or reads a little
// outside the given cells changes or meets them, and the case fails.
constexpr std::size_t guard = 8;

// The spacing of doubles at |value|.
double ulp(double value) {
  const double magnitude = std::fabs(value);
  const double above = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
  // The largest finite double has no finite neighbour above, so the gap below it is used. For 1.0
  // the result is 2^-52.
  return std::isinf(above) ? magnitude - std::nextafter(magnitude, 0.0) : above - magnitude;
}

std::string cell_name(std::ptrdiff_t i, std::ptrdiff_t x_at, std::ptrdiff_t x_cells,
                      std::ptrdiff_t y_at, std::ptrdiff_t y_cells) {
  // Y is tested first, so when X and Y are one buffer a changed cell gets its Y name. With X at 8
  // and Y at 20, cell 21 is Y(2) and cell 9 is X(2).
  if (i >= y_at && i < y_at + y_cells) {
    return "Y(" + std::to_string(i - y_at + 1) + ")";
  }
  if (i >= x_at && i < x_at + x_cells) {
    return "X(" + std::to_string(i - x_at + 1) + ")";
  }
  return "a cell outside X and Y";
}

} // namespace

Outcome run(const host::Exports &exports, const Case &c) {
  // One buffer holds the guard, X, the guard, and a separate Y with its guard.
  const std::size_t x_cells = c.x.size();
  const std::size_t y_cells = c.y_is_x ? 0 : c.y_length;
  // For 4 cells of X and 2 of Y the buffer has 8 + 4 + 8 + 2 + 8 = 30 cells, X starting at 8 and Y
  // at 20. Without a separate Y, two guards follow X.
  std::vector<double> buffer(guard + x_cells + guard + y_cells + guard,
                             std::bit_cast<double>(y_fill_bits));
  double *const x = buffer.data() + guard;
  for (std::size_t i = 0; i < x_cells; ++i) {
    x[i] = std::bit_cast<double>(c.x[i]);
  }
  double *const y = c.y_is_x ? x : x + x_cells + guard;
  // Positions the export may read beyond those given name cell 1.
  std::int64_t idx[3] = {1, 1, 1};
  std::copy(c.idx.begin(), c.idx.end(), idx);
  const std::int64_t count = c.count;
  const std::int64_t iout = c.iout;
  // Taken after X is filled in and before the call, so any difference found later comes from the
  // call.
  const std::vector<double> before = buffer;

  (exports.*(c.info->slot))(x, &count, y, nullptr, idx, &iout, nullptr);

  Outcome outcome;
  // IOUT counts from 1 at Y, so Y at 20 with IOUT 2 gives cell 21.
  const auto result_at = static_cast<std::size_t>((y - buffer.data()) + (iout - 1));
  outcome.result = std::bit_cast<std::uint64_t>(buffer[result_at]);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    // Compares bits because the fill is a NaN, which as a double would differ even from itself.
    // Only the first changed cell is reported.
    const auto was = std::bit_cast<std::uint64_t>(before[i]);
    const auto is = std::bit_cast<std::uint64_t>(buffer[i]);
    if (i != result_at && was != is) {
      outcome.passed = false;
      outcome.changed_a_cell = true;
      outcome.changed_cell = cell_name(static_cast<std::ptrdiff_t>(i), x - buffer.data(),
                                       static_cast<std::ptrdiff_t>(x_cells), y - buffer.data(),
                                       static_cast<std::ptrdiff_t>(c.y_is_x ? x_cells : y_cells));
      outcome.before = was;
      outcome.after = is;
      break;
    }
  }
  // The result is right here, but passed stays false if another cell changed.
  if (c.any_result || outcome.result == c.expected) {
    return outcome;
  }
  const auto result = std::bit_cast<double>(outcome.result);
  const auto expected = std::bit_cast<double>(c.expected);
  // The deviation is for the report only; accepted decides by the tolerance. With 1.0 expected, a
  // result of 1 + 2^-51 gives 2. Two NaNs give 0, and other pairs that are not both finite give
  // infinity.
  outcome.deviation =
      std::isfinite(result) && std::isfinite(expected)
          ? std::fabs(result - expected) / ulp(expected)
          : (std::isnan(result) && std::isnan(expected) ? 0.0
                                                        : std::numeric_limits<double>::infinity());
  // Keeps the earlier failure: a result within tolerance does not make up for a changed cell.
  outcome.passed = outcome.passed && accepted(c, outcome.result);
  return outcome;
}

} // namespace kavendil::verification
