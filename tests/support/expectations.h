// Comparisons of module results with expected values, for EXPECT_PRED_FORMAT2.
// Failures print both values in hexadecimal floating point, so the bits show.
#ifndef KAVENDIL_TESTS_EXPECTATIONS_H
#define KAVENDIL_TESTS_EXPECTATIONS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kavendil::test {

// Hexadecimal floating point with the raw bits, e.g. "0x1.cp+4 [0x4033...]".
std::string describe(double value);

// The same bits; any NaN matches any NaN (the payload and sign of a NaN
// depend on the operand order the hardware meets, not on the formula).
::testing::AssertionResult identical(const char *actual_text, const char *expected_text,
                                     double actual, double expected);

// How far a viscosity may lie from the formula evaluated with this
// platform's C runtime pow. The module calls the same pow, so the bits agree
// here; a runtime whose pow rounds differently from the one the reference
// uses may need 1 or 2.
inline constexpr std::uint64_t viscosity_ulps = 0;

// Within viscosity_ulps; non-finite values must be identical. Every viscosity
// computed through the power function is compared by this one function.
::testing::AssertionResult viscosity_matches(const char *actual_text, const char *expected_text,
                                             double actual, double expected);

} // namespace kavendil::test

#define EXPECT_IDENTICAL(actual, expected)                                                         \
  EXPECT_PRED_FORMAT2(::kavendil::test::identical, actual, expected)
#define EXPECT_VISCOSITY(actual, expected)                                                         \
  EXPECT_PRED_FORMAT2(::kavendil::test::viscosity_matches, actual, expected)

#endif
