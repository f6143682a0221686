// The shipped verification cases against this build's module: every case of
// ../share/kavendil/verification-cases.txt (the build's copy, beside the test
// programs' folder; $KAVENDIL_VERIFICATION_CASES overrides it) run through the
// export it names, each judged by the file's own rule:
//  - no cell but the result cell changes (in Y, and in X when Y is X);
//  - EXPECTED "*" accepts any value; TOLERANCE 0 wants the same bits (any
//    NaN for a NaN); otherwise a finite result within the tolerance, or the
//    same bits.
// The data is thereby proven against the module that the project builds.
#include "exports.h"
#include "module_loader.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavendil::host {
// Test names and failures show the export by its name.
void PrintTo(const ExportInfo &info, std::ostream *out) { *out << info.name; }
} // namespace kavendil::host

namespace {

using kavendil::host::ExportInfo;
using kavendil::test::exports;

constexpr std::uint64_t fill = 0x7ff8dead0000beefULL;
constexpr const char *header = "kavendil-verification 1";

double from_bits(std::uint64_t pattern) {
  double value = 0.0;
  std::memcpy(&value, &pattern, sizeof value);
  return value;
}

struct Case {
  int line = 0;
  const ExportInfo *info = nullptr;
  std::int64_t count = 0;
  std::vector<std::int64_t> idx;
  std::int64_t iout = 0;
  std::vector<std::uint64_t> x;
  bool y_is_x = false;
  std::int64_t y_length = 0;
  std::optional<std::uint64_t> expected;
  double tolerance = 0.0;
  std::string text;
};

std::string cases_path() {
  if (const char *env = std::getenv("KAVENDIL_VERIFICATION_CASES"); env && *env) {
    return env;
  }
  return kavendil::host::executable_directory() + "../share/kavendil/verification-cases.txt";
}

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) {
    parts.push_back(part);
  }
  if (!text.empty() && text.back() == separator) {
    parts.emplace_back();
  }
  return parts;
}

std::uint64_t hex_bits(const std::string &text) {
  if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos) {
    throw std::runtime_error("not 16 hex digits: " + text);
  }
  return std::stoull(text, nullptr, 16);
}

std::int64_t integer(const std::string &text) {
  std::size_t used = 0;
  const long long value = std::stoll(text, &used, 10);
  if (used != text.size()) {
    throw std::runtime_error("not an integer: " + text);
  }
  return value;
}

Case parse(int line, const std::string &text) {
  const std::string data = text.substr(0, text.find(" # "));
  const std::vector<std::string> f = split(data, ' ');
  if (f.size() != 8) {
    throw std::runtime_error("not 8 fields");
  }
  Case c;
  c.line = line;
  c.text = text;
  c.info = kavendil::host::find_export(f[0]);
  if (c.info == nullptr) {
    throw std::runtime_error("unknown export " + f[0]);
  }
  c.count = integer(f[1]);
  for (const std::string &p : split(f[2], ',')) {
    c.idx.push_back(integer(p));
  }
  c.iout = integer(f[3]);
  for (const std::string &h : split(f[4], ',')) {
    c.x.push_back(hex_bits(h));
  }
  c.y_is_x = f[5] == "X";
  c.y_length = c.y_is_x ? static_cast<std::int64_t>(c.x.size()) : integer(f[5]);
  if (f[6] != "*") {
    c.expected = hex_bits(f[6]);
  }
  c.tolerance = f[7] == "0" ? 0.0 : from_bits(hex_bits(f[7]));
  const std::size_t needed = c.info->layout == kavendil::host::Layout::state ? 3 : 1;
  const auto inside = [](std::int64_t p, std::int64_t n) { return p >= 1 && p <= n; };
  const auto length = static_cast<std::int64_t>(c.x.size());
  bool ok = c.idx.size() >= needed && inside(c.iout, c.y_length);
  for (std::size_t k = 0; ok && k < c.idx.size(); ++k) {
    ok = inside(c.idx[k], length);
  }
  if (!ok || !inside(c.idx[needed - 1] + 1, length)) {
    throw std::runtime_error("a position outside the vectors");
  }
  return c;
}

// Every case of the file; a malformed file fails the calling test.
const std::vector<Case> &cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> out;
    const std::string path = cases_path();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      ADD_FAILURE() << "cannot open " << path;
      return out;
    }
    std::string text;
    bool header_seen = false;
    for (int line = 1; std::getline(in, text); ++line) {
      const std::size_t first = text.find_first_not_of(" \t");
      if (first == std::string::npos || text[first] == '#') {
        continue;
      }
      if (!header_seen) {
        if (text != header) {
          ADD_FAILURE() << path << ":" << line << ": not the header " << header;
          return std::vector<Case>{};
        }
        header_seen = true;
        continue;
      }
      try {
        out.push_back(parse(line, text));
      } catch (const std::exception &error) {
        ADD_FAILURE() << path << ":" << line << ": " << error.what();
        return std::vector<Case>{};
      }
    }
    return out;
  }();
  return all;
}

bool accepted(const Case &c, std::uint64_t result) {
  if (!c.expected || result == *c.expected) {
    return true;
  }
  const double value = from_bits(result);
  const double expected = from_bits(*c.expected);
  if (c.tolerance == 0.0) {
    return std::isnan(expected) && std::isnan(value);
  }
  return std::isfinite(value) && std::fabs(value - expected) <= c.tolerance;
}

// Runs one case; returns an empty string when it passes, else why not.
std::string run(const Case &c) {
  std::vector<double> x(c.x.size());
  std::memcpy(x.data(), c.x.data(), x.size() * sizeof(double));
  std::vector<double> separate_y(c.y_is_x ? 0 : static_cast<std::size_t>(c.y_length),
                                 from_bits(fill));
  double *y = c.y_is_x ? x.data() : separate_y.data();
  const auto y_cells = static_cast<std::size_t>(c.y_length);
  std::vector<std::uint64_t> before(y_cells);
  std::memcpy(before.data(), y, y_cells * sizeof(double));

  std::int64_t count = c.count;
  std::int64_t iout = c.iout;
  (exports().*(c.info->slot))(x.data(), &count, y, nullptr, c.idx.data(), &iout, nullptr);

  std::vector<std::uint64_t> after(y_cells);
  std::memcpy(after.data(), y, y_cells * sizeof(double));
  for (std::size_t k = 0; k < y_cells; ++k) {
    if (static_cast<std::int64_t>(k) + 1 != c.iout && after[k] != before[k]) {
      return "cell " + std::to_string(k + 1) + " changed";
    }
  }
  if (!c.y_is_x && std::memcmp(x.data(), c.x.data(), x.size() * sizeof(double)) != 0) {
    return "X changed";
  }
  const std::uint64_t result = after[static_cast<std::size_t>(c.iout) - 1];
  if (!accepted(c, result)) {
    std::ostringstream why;
    why.precision(17);
    why << "result " << from_bits(result) << " [" << std::hex << result << "]";
    return why.str();
  }
  return {};
}

TEST(VerificationCases, TheFileReadsAndNamesEveryExport) {
  ASSERT_FALSE(cases().empty());
  for (const ExportInfo &info : kavendil::host::export_table) {
    SCOPED_TRACE(info.name);
    std::size_t n = 0;
    for (const Case &c : cases()) {
      n += c.info == &info;
    }
    EXPECT_GT(n, 0u);
  }
}

class EveryCaseOf : public ::testing::TestWithParam<ExportInfo> {};

TEST_P(EveryCaseOf, PassesThroughTheModule) {
  std::size_t ran = 0, failed = 0;
  for (const Case &c : cases()) {
    if (std::strcmp(c.info->name, GetParam().name) != 0) {
      continue;
    }
    ++ran;
    const std::string why = run(c);
    if (!why.empty() && ++failed <= 10) {
      ADD_FAILURE() << "line " << c.line << ": " << why << "\n  " << c.text;
    }
  }
  EXPECT_GT(ran, 0u);
  EXPECT_EQ(failed, 0u) << "of " << ran << " cases";
}

INSTANTIATE_TEST_SUITE_P(Exports, EveryCaseOf, ::testing::ValuesIn(kavendil::host::export_table),
                         [](const auto &entry) { return std::string(entry.param.name); });

} // namespace
