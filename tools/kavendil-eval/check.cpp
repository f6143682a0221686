#include "check.h"

#include "text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kavendil::eval {
namespace {

// Cells of fill around each vector: a module that writes or reads a little
// outside the given cells changes or meets them, and the case fails.
constexpr std::size_t guard = 8;

struct Outcome {
  bool passed = true;
  double deviation = 0.0; // ulps of the expected value; infinite when not comparable
  std::string problem;    // for a failure, what went wrong
};

// The spacing of doubles at |value|.
double ulp(double value) {
  const double magnitude = std::fabs(value);
  const double above = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
  return std::isinf(above) ? magnitude - std::nextafter(magnitude, 0.0) : above - magnitude;
}

// "X(3)", "Y(2)" or "a cell outside X and Y" for a cell of the buffer.
std::string cell_name(std::size_t cell, std::ptrdiff_t x_at, std::size_t x_cells,
                      std::ptrdiff_t y_at, const VerificationCase &c) {
  const auto i = static_cast<std::ptrdiff_t>(cell);
  const auto y_cells = static_cast<std::ptrdiff_t>(c.y_is_x ? x_cells : c.y_length);
  if (i >= y_at && i < y_at + y_cells) {
    return "Y(" + std::to_string(i - y_at + 1) + ")";
  }
  if (i >= x_at && i < x_at + static_cast<std::ptrdiff_t>(x_cells)) {
    return "X(" + std::to_string(i - x_at + 1) + ")";
  }
  return "a cell outside X and Y";
}

std::string shown(double value) { return number(value) + " [" + hex_bits(value) + "]"; }

Outcome run_case(const host::Exports &exports, const VerificationCase &c) {
  // One buffer holds the guard, X, the guard, and a separate Y with its guard.
  const std::size_t x_cells = c.x.size();
  const std::size_t y_cells = c.y_is_x ? 0 : c.y_length;
  std::vector<double> buffer(guard + x_cells + guard + y_cells + guard, double_of(y_fill_bits));
  double *const x = buffer.data() + guard;
  for (std::size_t i = 0; i < x_cells; ++i) {
    x[i] = double_of(c.x[i]);
  }
  double *const y = c.y_is_x ? x : x + x_cells + guard;
  // Positions the export may read beyond those given name cell 1.
  std::vector<std::int64_t> idx = c.idx;
  idx.resize(std::max<std::size_t>(idx.size(), 3), 1);
  const std::int64_t count = c.count;
  const std::int64_t iout = c.iout;
  const std::vector<double> before = buffer;

  (exports.*(c.info->slot))(x, &count, y, nullptr, idx.data(), &iout, nullptr);

  Outcome outcome;
  const auto result_at = static_cast<std::size_t>((y - buffer.data()) + (iout - 1));
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (i != result_at && bits_of(buffer[i]) != bits_of(before[i])) {
      outcome.passed = false;
      outcome.problem = "the call changed " +
                        cell_name(i, x - buffer.data(), x_cells, y - buffer.data(), c) + " from " +
                        shown(before[i]) + " to " + shown(buffer[i]) + "; only Y(" +
                        std::to_string(iout) + ") may change";
      break;
    }
  }
  if (c.any_result) {
    return outcome;
  }
  const double result = buffer[result_at];
  const double expected = double_of(c.expected);
  const bool same_bits = bits_of(result) == c.expected;
  const bool both_nan = std::isnan(result) && std::isnan(expected);
  if (same_bits || both_nan) {
    return outcome;
  }
  const bool accepted_so_far = outcome.passed;
  outcome.deviation = std::isfinite(result) && std::isfinite(expected)
                          ? std::fabs(result - expected) / ulp(expected)
                          : std::numeric_limits<double>::infinity();
  if (c.tolerance > 0.0 && std::isfinite(result) && std::isfinite(expected) &&
      std::fabs(result - expected) <= c.tolerance) {
    return outcome;
  }
  outcome.passed = false;
  if (!accepted_so_far) {
    return outcome; // the changed cell is the first thing to report
  }
  outcome.problem =
      "Y(" + std::to_string(iout) + ") = " + shown(result) + ", expected " + shown(expected) +
      (c.tolerance > 0.0 ? " within " + number(c.tolerance) : std::string(" exactly")) +
      (std::isnan(result) ? std::string(", not NaN")
                          : " (" + ulps_text(outcome.deviation) + " off)");
  return outcome;
}

std::string list(const std::vector<std::int64_t> &values) {
  std::string out;
  for (const std::int64_t v : values) {
    if (!out.empty()) {
      out += ',';
    }
    out += std::to_string(v);
  }
  return out;
}

std::string describe(const VerificationCase &c) {
  std::string x;
  for (const std::uint64_t bits : c.x) {
    if (!x.empty()) {
      x += ", ";
    }
    x += number(double_of(bits));
  }
  return "count " + std::to_string(c.count) + ", IDX (" + list(c.idx) + "), IOUT " +
         std::to_string(c.iout) + ", X (" + x + "), Y " +
         (c.y_is_x ? std::string("the same vector as X")
                   : "of " + std::to_string(c.y_length) + (c.y_length == 1 ? " cell" : " cells"));
}

struct Tally {
  std::size_t cases = 0;
  std::size_t failed = 0;
  double worst = 0.0;
  const VerificationCase *first_failure = nullptr;
  std::string problem;
};

} // namespace

int run_check(const host::Exports &exports, const std::vector<VerificationCase> &cases,
              const std::string &cases_path) {
  std::vector<Tally> tallies(host::export_table.size());
  for (const VerificationCase &c : cases) {
    Tally &tally = tallies[static_cast<std::size_t>(c.info - host::export_table.data())];
    const Outcome outcome = run_case(exports, c);
    ++tally.cases;
    tally.worst = std::max(tally.worst, outcome.deviation);
    if (!outcome.passed) {
      if (tally.failed++ == 0) {
        tally.first_failure = &c;
        tally.problem = outcome.problem;
      }
    }
  }

  std::printf("verification data: %s\n", cases_path.c_str());
  std::printf("%-18s %8s %8s %8s  %s\n", "export", "cases", "passed", "failed", "worst deviation");
  std::size_t failed = 0;
  for (std::size_t k = 0; k < tallies.size(); ++k) {
    const Tally &t = tallies[k];
    failed += t.failed;
    std::printf("%-18s %8zu %8zu %8zu  %s\n", host::export_table[k].name, t.cases,
                t.cases - t.failed, t.failed, ulps_text(t.worst).c_str());
  }
  for (std::size_t k = 0; k < tallies.size(); ++k) {
    const Tally &t = tallies[k];
    if (t.first_failure != nullptr) {
      std::printf("first failure of %s, %s:%zu:\n  %s\n  %s\n", host::export_table[k].name,
                  cases_path.c_str(), t.first_failure->line, describe(*t.first_failure).c_str(),
                  t.problem.c_str());
    }
  }
  if (failed == 0) {
    std::printf("all %zu cases passed\n", cases.size());
    return 0;
  }
  std::printf("%zu of %zu cases failed\n", failed, cases.size());
  return 1;
}

} // namespace kavendil::eval
