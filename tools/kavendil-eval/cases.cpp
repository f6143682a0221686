/*
 * Reads a text file of verification cases into records, refusing the whole file at the first line
 * that breaks the format. The reader drops blank lines and comments, requires the header before
 * anything else, and passes each remaining line to the case parser. That parser checks the fields
 * from left to right, then checks the positions against the vector lengths, which it can do only
 * once all fields are known. Errors travel as text, an empty string meaning success, and the
 * reader puts the path and line number in front.
 */
#include "cases.h"

#include "text.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

namespace kavendil::eval {
namespace {

constexpr std::string_view header = "kavendil-verification 1";

// The whole text must be consumed, so "12a" fails, as do an empty text, a leading plus sign and a
// number beyond 64 bits.
bool parse_int(std::string_view text, std::int64_t &value) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// The digits are checked first because from_chars would also accept upper-case letters, and a
// shorter number before a stray character.
bool parse_bits(std::string_view text, std::uint64_t &bits) {
  if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return false;
  }
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + 16, bits, 16);
  return ec == std::errc() && ptr == text.data() + 16;
}

// Keeps empty parts: "1,,3" gives "1", "" and "3", and an empty text gives one empty part. Doubled
// separators thus reach the field checks instead of vanishing. The parts are views into text and
// are valid only as long as it is.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) {
      return parts;
    }
    start = at + 1;
  }
}

// Cuts the quoted text at 40 characters, so that a damaged line cannot flood the error message.
std::string in_quotes(std::string_view text) {
  constexpr std::size_t longest = 40;
  std::string out = "'";
  out.append(text.substr(0, longest)).append(text.size() > longest ? "...'" : "'");
  return out;
}

// One case line (comment already cut off); on error returns the reason.
std::string parse_case(std::string_view line, VerificationCase &c) {
  const std::vector<std::string_view> fields = split(line, ' ');
  if (fields.size() != 8) {
    return "a case has 8 fields separated by single spaces, this line has " +
           std::to_string(fields.size());
  }
  c.info = host::find_export(std::string(fields[0]));
  if (c.info == nullptr) {
    return "unknown export " + in_quotes(fields[0]);
  }
  if (!parse_int(fields[1], c.count)) {
    return "COUNT " + in_quotes(fields[1]) + " is not a whole number";
  }
  for (const std::string_view part : split(fields[2], ',')) {
    std::int64_t position = 0;
    if (!parse_int(part, position)) {
      return "IDX " + in_quotes(fields[2]) + " is not a list of whole numbers";
    }
    c.idx.push_back(position);
  }
  if (!parse_int(fields[3], c.iout)) {
    return "IOUT " + in_quotes(fields[3]) + " is not a whole number";
  }
  for (const std::string_view part : split(fields[4], ',')) {
    std::uint64_t bits = 0;
    if (!parse_bits(part, bits)) {
      return "X holds " + in_quotes(part) + ", not 16 lower-case hex digits";
    }
    c.x.push_back(bits);
  }
  // With X here the output vector is X itself, so its length, not y_length, bounds IOUT further
  // down.
  if (fields[5] == "X") {
    c.y_is_x = true;
  } else {
    std::int64_t length = 0;
    if (!parse_int(fields[5], length) || length < 1 || length > 1000000) {
      return "Y " + in_quotes(fields[5]) + " is neither X nor a length of 1 or more";
    }
    c.y_length = static_cast<std::size_t>(length);
  }
  if (fields[6] == "*") {
    c.any_result = true;
  } else if (!parse_bits(fields[6], c.expected)) {
    return "EXPECTED " + in_quotes(fields[6]) + " is neither * nor 16 lower-case hex digits";
  }
  // The single character 0 skips the parsing below. Sixteen zeros are not another way to write it:
  // they parse to 0.0 and are refused as not positive.
  if (fields[7] != "0") {
    std::uint64_t bits = 0;
    if (!parse_bits(fields[7], bits)) {
      return "TOLERANCE " + in_quotes(fields[7]) + " is neither 0 nor 16 lower-case hex digits";
    }
    c.tolerance = double_of(bits);
    // Written as a negated comparison so that a NaN, which compares false with everything, is
    // refused too.
    if (!(c.tolerance > 0.0) || std::isinf(c.tolerance)) {
      return "TOLERANCE " + in_quotes(fields[7]) + " is not a positive finite double";
    }
  }

  // Every position the export reads must lie inside the vectors given.
  const auto x_length = static_cast<std::int64_t>(c.x.size());
  // Positions are 1-based: with four cells in X, 1 to 4 are inside and 0 is not.
  const auto inside_x = [&](std::int64_t p) { return p >= 1 && p <= x_length; };
  const bool state = c.info->layout == host::Layout::state;
  const std::size_t entries = state ? 3 : 1;
  // Must come before the idx[2] and idx[0] accesses below. Additional entries are accepted.
  if (c.idx.size() < entries) {
    return std::string(c.info->name) + " reads " + std::to_string(entries) +
           " positions, IDX holds " + std::to_string(c.idx.size());
  }
  const std::int64_t fractions_at = state ? c.idx[2] : c.idx[0];
  std::int64_t fractions = 2;
  if (c.info->reads_count) {
    // Clamps the count to the fractions that need a cell: -1 gives 0, 1 stays 1 and 5 gives 2.
    // With 0, the fraction position is not checked at all.
    fractions = c.count < 0 ? 0 : (c.count > 2 ? 2 : c.count);
  }
  if (state && !inside_x(c.idx[0])) {
    return "the temperature position " + std::to_string(c.idx[0]) + " lies outside X";
  }
  // Never read, but a module that read it must meet a cell of the case.
  if (state && !inside_x(c.idx[1])) {
    return "the second state position " + std::to_string(c.idx[1]) + " lies outside X";
  }
  // The fractions are adjacent, so checking the first and last is enough. With position 3 and four
  // cells, two fractions fit; with three cells only one does. Testing the first position before
  // adding to it also keeps a huge position from overflowing.
  if (fractions > 0 && (!inside_x(fractions_at) || !inside_x(fractions_at + fractions - 1))) {
    return "the mole fractions at " + std::to_string(fractions_at) + " lie outside X";
  }
  const std::int64_t y_length = c.y_is_x ? x_length : static_cast<std::int64_t>(c.y_length);
  if (c.iout < 1 || c.iout > y_length) {
    return "IOUT " + std::to_string(c.iout) + " lies outside Y";
  }
  return {};
}

} // namespace

bool read_cases(const std::string &path, std::vector<VerificationCase> &cases, std::string &error) {
  // Binary mode leaves line endings untranslated on every platform, so the loop strips the
  // carriage return itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the verification data " + path;
    return false;
  }
  cases.clear();
  bool seen_header = false;
  std::string text;
  std::size_t line_number = 0;
  while (std::getline(in, text)) {
    ++line_number;
    std::string_view line(text);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // Indentation is ignored only for recognising blank and comment lines. The line itself keeps
    // it, so an indented case starts with an empty field and fails the field count.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') {
      continue;
    }
    const std::string where = path + ":" + std::to_string(line_number) + ": ";
    if (!seen_header) {
      if (line != header) {
        error =
            where + "not a verification file: the first line must be '" + std::string(header) + "'";
        return false;
      }
      seen_header = true;
      continue;
    }
    // Cutting at the space before the # matters: a space left at the end would count as a ninth,
    // empty field. The header is compared before this step, so it cannot carry a comment.
    if (const std::size_t comment = line.find(" # "); comment != std::string_view::npos) {
      line = line.substr(0, comment);
    }
    VerificationCase c;
    c.line = line_number;
    if (const std::string reason = parse_case(line, c); !reason.empty()) {
      error = where + reason;
      return false;
    }
    cases.push_back(std::move(c));
  }
  // The loop ends the same way at the end of the file and on a read error; only bad() tells a
  // truncated read from a complete one.
  if (in.bad()) {
    error = "cannot read the verification data " + path;
    return false;
  }
  if (!seen_header) {
    error = path + ": not a verification file: no line '" + std::string(header) + "'";
    return false;
  }
  // A file with a header alone is an error, since a run over no cases would pass without checking
  // anything.
  if (cases.empty()) {
    error = path + ": holds no cases";
    return false;
  }
  return true;
}

} // namespace kavendil::eval
