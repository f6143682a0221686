/*
 * Decides whether a module result matches its expected value and words the failure when it does
 * not. Both public comparisons first try same(), so equal bits and NaN pairs pass at once. Only
 * the viscosity path then allows a distance in ulps, and every failure is worded by mismatch(),
 * which prints both values through describe().
 */
#include "expectations.h"

#include "module_under_test.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace kavendil::test {
namespace {

::testing::AssertionResult mismatch(const char *actual_text, const char *expected_text,
                                    double actual, double expected) {
  return ::testing::AssertionFailure() << actual_text << " = " << describe(actual) << "\n"
                                       << expected_text << " = " << describe(expected) << "\n"
                                       << "ulp distance: "
                                       << (std::isfinite(actual) && std::isfinite(expected)
                                               ? std::to_string(ulp_distance(actual, expected))
                                               : std::string("not finite"));
}

bool same(double actual, double expected) {
  // Comparing bits tells -0.0 from +0.0, which == would not; the isnan pair is needed because NaNs
  // can differ in payload.
  return bits(actual) == bits(expected) || (std::isnan(actual) && std::isnan(expected));
}

::testing::AssertionResult within(const char *actual_text, const char *expected_text, double actual,
                                  double expected, std::uint64_t ulps) {
  if (same(actual, expected)) {
    return ::testing::AssertionSuccess();
  }
  // The finite checks come first so that an infinity never passes as a near neighbour of the
  // largest double, however large ulps is.
  if (std::isfinite(actual) && std::isfinite(expected) && ulp_distance(actual, expected) <= ulps) {
    return ::testing::AssertionSuccess();
  }
  return mismatch(actual_text, expected_text, actual, expected);
}

} // namespace

std::string describe(double value) {
  // The longest finite text, such as -0x1.fffffffffffffp+1023 with its bits, takes 45 characters
  // plus the terminator.
  char text[80];
  std::snprintf(text, sizeof text, "%a [0x%016" PRIx64 "]", value, bits(value));
  return text;
}

::testing::AssertionResult identical(const char *actual_text, const char *expected_text,
                                     double actual, double expected) {
  if (same(actual, expected)) {
    return ::testing::AssertionSuccess();
  }
  return mismatch(actual_text, expected_text, actual, expected);
}

::testing::AssertionResult viscosity_matches(const char *actual_text, const char *expected_text,
                                             double actual, double expected) {
  return within(actual_text, expected_text, actual, expected, viscosity_ulps);
}

} // namespace kavendil::test
