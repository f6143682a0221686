// The C runtime functions behind the Windows module and its tests.
//
// The module's viscosity raises 10 to a power with the C runtime DLL's pow
// (the one a module built with MSVC calls), not with the pow that MinGW links
// into programs from its own static library, whose last bit is off at every
// negative integer exponent from -2 to -9. The tests' fused multiply-add
// rounds once, which MinGW's own fma does not always do.
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using kavendil::test::bits;
using kavendil::test::exports;
using kavendil::test::fused_multiply_add;
using kavendil::test::runtime_pow;

#if defined(__MINGW32__)
// MinGW's own pow, linked into this program from its static library; called
// through a pointer so that the compiler does not evaluate it itself.
double (*volatile mingw_pow)(double, double) = &::pow;
#endif

namespace reference = kavendil::test::reference;

// The module's viscosity of one pure component: count 1 and z = (1, 0) for
// nitrogen, or the fractions shifted by one element for oxygen.
double viscosity_of_pure(double T, bool oxygen) {
  const double X[4] = {T, 0.0, oxygen ? 0.0 : 1.0, oxygen ? 1.0 : 0.0};
  const std::int64_t N = oxygen ? 2 : 1;
  const std::int64_t IDX[3] = {1, 2, 3};
  const std::int64_t IOUT = 1;
  double Y[1] = {-1.0};
  exports().viscosity(X, &N, Y, nullptr, IDX, &IOUT, nullptr);
  return Y[0];
}

struct PowerOfTen {
  int k;
  double nearest; // the double nearest 10^k, as the compiler converts the literal
};
constexpr PowerOfTen negative_powers[] = {
    {-1, 1e-1}, {-2, 1e-2}, {-3, 1e-3}, {-4, 1e-4}, {-5, 1e-5},
    {-6, 1e-6}, {-7, 1e-7}, {-8, 1e-8}, {-9, 1e-9},
};

// The pow the tests compare with gives the nearest double at these points.
TEST(CRuntimePow, GivesTheNearestDoubleForNegativePowersOfTen) {
  for (const PowerOfTen &row : negative_powers) {
    SCOPED_TRACE(row.k);
    EXPECT_EQ(bits(runtime_pow(10.0, row.k)), bits(row.nearest))
        << std::hexfloat << runtime_pow(10.0, row.k) << " against " << row.nearest;
  }
}

// At T = 1/(1/T0 + k/B) the nitrogen exponent is exactly k. These
// temperatures are negative for k <= -2, outside the correlation's range, but
// the routine evaluates them like any other: the viscosity is then the
// nearest double to 10^k, times 0.001.
TEST(CRuntimePow, ViscosityAtAnIntegerExponentIsTheNearestPowerOfTen) {
  ASSERT_NE(exports().viscosity, nullptr);
  for (const PowerOfTen &row : negative_powers) {
    const reference::ViscosityRow &nitrogen = reference::nitrogen_viscosity;
    const double T = 1.0 / (1.0 / nitrogen.T0 + row.k / nitrogen.B);
    SCOPED_TRACE(testing::Message() << "k = " << row.k << ", T = " << std::hexfloat << T);
    ASSERT_EQ(reference::viscosity_exponent(nitrogen, T), row.k);
    const double mu = viscosity_of_pure(T, false);
    EXPECT_EQ(bits(mu), bits(row.nearest * 0.001))
        << std::hexfloat << mu << " against " << row.nearest * 0.001;
  }
}

// Over the liquid range and far beyond it, every viscosity is the C runtime
// DLL's pow times 0.001, bit for bit. With MinGW, that includes the states
// where MinGW's own pow gives a different last bit; the sweep must contain
// such a state, or it could not tell the two apart.
TEST(CRuntimePow, ViscosityFollowsTheCRuntimePow) {
  ASSERT_NE(exports().viscosity, nullptr);
  struct Row {
    bool oxygen;
    const reference::ViscosityRow &correlation;
  };
  const Row rows[] = {{false, reference::nitrogen_viscosity}, {true, reference::oxygen_viscosity}};
  [[maybe_unused]] int separating = 0; // states where MinGW's pow differs
  for (const Row &row : rows) {
    for (int step = 0; step < 5000; ++step) {
      const double T = 50.0 + 0.37 * step;
      const double e = reference::viscosity_exponent(row.correlation, T);
      const double expected = runtime_pow(10.0, e) * 0.001;
      const double mu = viscosity_of_pure(T, row.oxygen);
      if (bits(mu) != bits(expected)) {
        ADD_FAILURE() << (row.oxygen ? "oxygen" : "nitrogen") << " at T = " << std::hexfloat << T
                      << ": " << mu << ", the C runtime's pow gives " << expected;
      }
#if defined(__MINGW32__)
      if (bits(mingw_pow(10.0, e)) != bits(runtime_pow(10.0, e))) {
        ++separating;
      }
#endif
    }
  }
#if defined(__MINGW32__)
  EXPECT_GT(separating, 0) << "no state of the sweep tells MinGW's pow from the C runtime's";
#endif
}

// a * b + c rounded once. The last row is 0.22 * 28.013 + 0.78 * 31.999 with
// the first product fused, where MinGW's own fma gives ...ee4p+4.
TEST(FusedMultiplyAdd, RoundsOnce) {
  const struct {
    double a, b, c, expected;
  } rows[] = {
      {1.0 + 0x1p-52, 1.0 - 0x1p-52, -1.0, -0x1p-104},         // exact: -2^-104
      {1.0 + 0x1p-30, 1.0 + 0x1p-30, -1.0, 0x1p-29 + 0x1p-60}, // exact
      {-3.0, 0.5, 1.5, 0.0},                                   // exact zero
      {0.22, 28.013, 0.78 * 31.999, 0x1.f1f40a2877ee5p+4},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << row.a << " * " << row.b << " + " << row.c);
    EXPECT_EQ(bits(fused_multiply_add(row.a, row.b, row.c)), bits(row.expected))
        << std::hexfloat << fused_multiply_add(row.a, row.b, row.c);
  }
}

} // namespace
