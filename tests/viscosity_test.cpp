// Viscosity through XT48IF_PUGVISC:
//   e_i = (1/T - 1/T0_i) B_i    (the reciprocal difference, then the product)
//   mu  = (sum over the first n rows of 10^e_i z_i) * 0.001
// Results that go through the power function are compared by
// EXPECT_VISCOSITY against the formula evaluated with the C runtime's pow;
// results that are exact whatever pow does are compared bit for bit.
#include "expectations.h"
#include "host_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using kavendil::test::bits;
using kavendil::test::call_state;
using kavendil::test::exports;
using kavendil::test::fused_multiply_add;
using kavendil::test::runtime_pow;
using kavendil::test::ulp_distance;
namespace reference = kavendil::test::reference;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double viscosity(double T, double z1, double z2, std::int64_t n = 2) {
  return call_state(exports().viscosity, T, z1, z2, n);
}

struct Row {
  const char *what;
  double T, z1, z2;
  std::int64_t n;
};

const Row rows[] = {
    {"air at 60 K", 60.0, 0.79, 0.21, 2},
    {"air at 77.35 K", 77.35, 0.79, 0.21, 2},
    {"air at 90 K", 90.0, 0.79, 0.21, 2},
    {"air at 300 K", 300.0, 0.79, 0.21, 2},
    {"air at 1000 K", 1000.0, 0.79, 0.21, 2},
    {"nitrogen", 70.0, 1.0, 0.0, 2},
    {"oxygen", 70.0, 0.0, 1.0, 2},
    {"nitrogen only, oxygen fraction ignored", 70.0, 0.79, 0.21, 1},
    {"unnormalised fractions", 80.0, 2.0, 3.0, 2},
    {"below both reference temperatures", 20.0, 0.79, 0.21, 2},
    {"negative temperature", -100.0, 0.79, 0.21, 2},
    {"infinite temperature: the reciprocal is zero", inf, 0.79, 0.21, 2},
    {"negative zero temperature: the power is zero", -0.0, 0.79, 0.21, 2},
    {"zero temperature: the power is infinite", 0.0, 0.79, 0.21, 2},
    {"zero temperature and a zero fraction", 0.0, 1.0, 0.0, 2},
    {"tiny temperature overflows the power", 1e-3, 0.79, 0.21, 2},
    {"NaN temperature", nan, 0.79, 0.21, 2},
    {"NaN fraction", 300.0, nan, 0.21, 2},
    {"NaN oxygen fraction, one component", 300.0, 0.79, nan, 1},
    {"infinite fraction", 300.0, 0.0, inf, 2},
};

TEST(Viscosity, FollowsTheFormulaRowByRow) {
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_VISCOSITY(viscosity(row.T, row.z1, row.z2, row.n),
                     reference::viscosity(row.T, row.z1, row.z2, row.n));
  }
}

TEST(Viscosity, IsExactlyOneMillipascalSecondWhereTheExponentIsZero) {
  // At T = T0 the exponent is exactly zero and 10^0 is exactly one.
  const struct {
    const char *what;
    double T, z1, z2;
    std::int64_t n;
  } exact_rows[] = {
      {"nitrogen at its T0, one component", 46.13999938964844, 1.0, 0.0, 1},
      {"nitrogen at its T0, oxygen fraction ignored", 46.13999938964844, 1.0, 0.37, 1},
      {"nitrogen at its T0, oxygen fraction NaN", 46.13999938964844, 1.0, nan, 1},
      {"oxygen at its T0", 51.5, 0.0, 1.0, 2},
  };
  for (const auto &row : exact_rows) {
    SCOPED_TRACE(row.what);
    EXPECT_IDENTICAL(viscosity(row.T, row.z1, row.z2, row.n), 0.001);
  }
  // A T0 held at its decimal value would leave a non-zero exponent.
  ASSERT_NE(bits(1.0 / 46.13999938964844), bits(1.0 / 46.14));
}

TEST(Viscosity, OneComponentIgnoresTheOxygenFraction) {
  for (const double T : {50.0, 80.0, 300.0}) {
    SCOPED_TRACE(T);
    const double one = viscosity(T, 0.79, 0.21, 1);
    EXPECT_IDENTICAL(one, viscosity(T, 0.79, 0.0, 2));
    EXPECT_IDENTICAL(one, viscosity(T, 0.79, 123.0, 1));
    EXPECT_NE(bits(one), bits(viscosity(T, 0.79, 0.21, 2)));
  }
}

TEST(Viscosity, FallsAsTheTemperatureRises) {
  double previous = inf;
  for (const double T : {40.0, 50.0, 63.15, 77.35, 90.0, 120.0, 200.0, 300.0, 600.0, 1500.0}) {
    SCOPED_TRACE(T);
    const double mu = viscosity(T, 0.79, 0.21);
    EXPECT_LT(mu, previous);
    EXPECT_GT(mu, 0.0);
    previous = mu;
  }
}

// Rows where another operation order gives other bits. Each alternative is
// evaluated here and must differ from the prescribed order by more than the
// viscosity tolerance, or the row would prove nothing.
double distributed_component(const reference::ViscosityRow &row, double T) {
  // 1/T B - B/T0: the product distributed over the difference.
  return runtime_pow(10.0, (1.0 / T) * row.B - row.B / row.T0);
}
double quotient_component(const reference::ViscosityRow &row, double T) {
  // (T0 - T) / (T T0) B: the difference over a common denominator.
  return runtime_pow(10.0, ((row.T0 - T) / (T * row.T0)) * row.B);
}

TEST(Viscosity, RowsWhereAnotherOperationOrderGivesOtherBits) {
  const double z1 = 0.79;
  const double z2 = 0.21;
  const auto &N2 = reference::nitrogen_viscosity;
  const auto &O2 = reference::oxygen_viscosity;
  for (const double T : {83.0, 114.0, 126.0, 166.0, 216.0, 287.0}) {
    SCOPED_TRACE(T);
    const double two = reference::viscosity(T, z1, z2, 2);
    const double one = reference::viscosity(T, z1, z2, 1);
    const double mu1 = reference::viscosity_component(N2, T);
    const double mu2 = reference::viscosity_component(O2, T);
    const struct {
      const char *fault;
      double prescribed, faulty;
    } alternatives[] = {
        {"fused sum", two, fused_multiply_add(mu2, z2, mu1 * z1) * 0.001},
        {"distributed product", two,
         (distributed_component(N2, T) * z1 + distributed_component(O2, T) * z2) * 0.001},
        {"common denominator", two,
         (quotient_component(N2, T) * z1 + quotient_component(O2, T) * z2) * 0.001},
        {"distributed product, one component", one, (distributed_component(N2, T) * z1) * 0.001},
        {"common denominator, one component", one, (quotient_component(N2, T) * z1) * 0.001},
    };
    for (const auto &alternative : alternatives) {
      SCOPED_TRACE(alternative.fault);
      ASSERT_GT(ulp_distance(alternative.faulty, alternative.prescribed),
                kavendil::test::viscosity_ulps);
    }
    EXPECT_VISCOSITY(viscosity(T, z1, z2, 2), two);
    EXPECT_VISCOSITY(viscosity(T, z1, z2, 1), one);
  }
}

// Constants held at their decimal values instead of their single-precision
// values move the result far beyond any rounding of pow.
TEST(Viscosity, RowsThatExposeADecimalConstant) {
  const struct {
    const char *what;
    double z1, z2;
    std::int64_t n;
    reference::ViscosityRow decimal;
    const reference::ViscosityRow &exact;
  } constant_rows[] = {
      {"nitrogen B = 90.3", 1.0, 0.0, 1, {90.3, 46.13999938964844}, reference::nitrogen_viscosity},
      {"nitrogen T0 = 46.14",
       1.0,
       0.0,
       1,
       {90.30000305175781, 46.14},
       reference::nitrogen_viscosity},
      {"oxygen B = 85.68", 0.0, 1.0, 2, {85.68, 51.5}, reference::oxygen_viscosity},
  };
  for (const auto &row : constant_rows) {
    SCOPED_TRACE(row.what);
    for (const double T : {70.0, 300.0}) {
      SCOPED_TRACE(T);
      const double expected = reference::viscosity(T, row.z1, row.z2, row.n);
      const double decimal = (reference::viscosity_component(row.decimal, T) * 1.0) * 0.001;
      // The formula with the exact row is the expected value itself.
      ASSERT_PRED_FORMAT2(kavendil::test::identical, expected,
                          (reference::viscosity_component(row.exact, T) * 1.0) * 0.001);
      ASSERT_GT(ulp_distance(decimal, expected), 1000u);
      EXPECT_VISCOSITY(viscosity(T, row.z1, row.z2, row.n), expected);
    }
  }
}

} // namespace
