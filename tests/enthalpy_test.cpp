// Enthalpy through XT48IF_PUGENTHM:
//   S = sum over the first n rows of z_i (A_i + B_i T + C_i T^2 + D_i T^3)
//   H = (S * 0.001) * (T - 273.1499938964844)
// The order of the polynomial terms and of the component sum is free, so
// results are compared within a few units in the last place, except where
// the value is exact whatever the order.
#include "expectations.h"
#include "host_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using kavendil::test::bits;
using kavendil::test::call_state;
using kavendil::test::exports;
using kavendil::test::ulp_distance;
namespace reference = kavendil::test::reference;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double reference_T = 273.1499938964844;

double enthalpy(double T, double z1, double z2, std::int64_t n = 2) {
  return call_state(exports().enthalpy, T, z1, z2, n);
}

struct Row {
  const char *what;
  double T, z1, z2;
  std::int64_t n;
};

const Row rows[] = {
    {"air at 300 K", 300.0, 0.79, 0.21, 2},
    {"air at 500 K", 500.0, 0.79, 0.21, 2},
    {"air at 1000 K", 1000.0, 0.79, 0.21, 2},
    {"air at 1500 K", 1500.0, 0.79, 0.21, 2},
    {"air below the reference", 200.0, 0.79, 0.21, 2},
    {"air just above the single-precision reference", 273.15, 0.79, 0.21, 2},
    {"nitrogen", 400.0, 1.0, 0.0, 2},
    {"oxygen", 400.0, 0.0, 1.0, 2},
    {"one component with an oxygen fraction present", 400.0, 0.79, 0.21, 1},
    {"unnormalised fractions", 600.0, 3.0, 4.0, 2},
    {"negative temperature", -300.0, 0.79, 0.21, 2},
    {"far above the fit", 1.0e5, 0.79, 0.21, 2},
    {"negative infinite temperature", -inf, 0.79, 0.21, 2},
    {"infinite temperature", inf, 0.79, 0.21, 2},
    {"NaN temperature", nan, 0.79, 0.21, 2},
    {"NaN oxygen fraction", 300.0, 0.79, nan, 2},
    {"NaN oxygen fraction, one component", 300.0, 0.79, nan, 1},
    {"infinite fraction", 300.0, inf, 0.0, 2},
    {"infinite fraction at the reference", reference_T, inf, 0.0, 2},
};

TEST(Enthalpy, FollowsTheFormulaRowByRow) {
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_WITHIN_FREE_ORDER_ULPS(enthalpy(row.T, row.z1, row.z2, row.n),
                                  reference::enthalpy(row.T, row.z1, row.z2, row.n));
  }
}

TEST(Enthalpy, IsExactlyZeroAtTheSingleWidenedReferenceTemperature) {
  ASSERT_EQ(reference_T, static_cast<double>(273.15f));
  const struct {
    double z1, z2;
    double zero; // the sign follows that of the mixture heat capacity
  } fractions[] = {{0.79, 0.21, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},
                   {0.0, 0.0, 0.0},   {5.0, 7.0, 0.0}, {-0.5, -0.5, -0.0}};
  for (const auto &z : fractions) {
    SCOPED_TRACE(::testing::Message() << "z = (" << z.z1 << ", " << z.z2 << ")");
    for (const std::int64_t n : {1, 2}) {
      EXPECT_IDENTICAL(enthalpy(reference_T, z.z1, z.z2, n), z.zero);
    }
  }
}

TEST(Enthalpy, IsTinyButNotZeroAtTheDecimalReferenceTemperature) {
  // 273.15 lies 6.1e-6 K above the widened reference.
  const double H = enthalpy(273.15, 0.79, 0.21);
  EXPECT_GT(H, 0.0);
  EXPECT_LT(H, 1e-6);
  EXPECT_WITHIN_FREE_ORDER_ULPS(H, reference::enthalpy(273.15, 0.79, 0.21, 2));
}

TEST(Enthalpy, OneComponentUsesOnlyTheNitrogenRow) {
  for (const double T : {250.0, 300.0, 800.0}) {
    SCOPED_TRACE(T);
    const double one = enthalpy(T, 0.79, 0.21, 1);
    EXPECT_WITHIN_FREE_ORDER_ULPS(one, reference::enthalpy(T, 0.79, 0.0, 2));
    // The oxygen fraction alone changes what two components give.
    EXPECT_GT(ulp_distance(one, reference::enthalpy(T, 0.79, 0.21, 2)), 1000u);
    // With no oxygen, two components give the one-component value.
    EXPECT_WITHIN_FREE_ORDER_ULPS(enthalpy(T, 0.79, 0.0, 2), one);
  }
}

TEST(Enthalpy, IsNegativeBelowTheReferenceForPositiveFractions) {
  for (const double T : {10.0, 100.0, 200.0, 273.0, 273.1499938964843}) {
    SCOPED_TRACE(T);
    EXPECT_LT(enthalpy(T, 0.79, 0.21), 0.0);
    EXPECT_GT(enthalpy(2 * reference_T - T, 0.79, 0.21), 0.0);
  }
}

TEST(Enthalpy, DoublingBothFractionsDoublesTheResultExactly) {
  // Scaling by two is exact in every operation, whatever the order.
  for (const double T : {200.0, 300.0, 1000.0}) {
    SCOPED_TRACE(T);
    EXPECT_IDENTICAL(enthalpy(T, 2.0 * 0.79, 2.0 * 0.21), 2.0 * enthalpy(T, 0.79, 0.21));
  }
}

// A constant held at its decimal value instead of its single-precision value
// moves the result by far more than the free term order can.
TEST(Enthalpy, RowsThatExposeADecimalConstant) {
  const double decimal_reference = 273.15;
  const reference::EnthalpyRow decimal_nitrogen = {31.15, -0.01356, 2.679e-05, -1.168e-08};
  const reference::EnthalpyRow decimal_oxygen = {28.106, -3.68e-06, 1.745e-05, -1.065e-08};
  ASSERT_NE(bits(decimal_reference), bits(reference::reference_temperature));
  ASSERT_NE(bits(decimal_nitrogen.A), bits(reference::nitrogen_enthalpy.A));
  ASSERT_NE(bits(decimal_oxygen.A), bits(reference::oxygen_enthalpy.A));

  constexpr std::uint64_t far = 100 * kavendil::test::free_order_ulps;
  for (const double T : {300.0, 600.0, 1200.0}) {
    SCOPED_TRACE(T);
    const double air = reference::enthalpy(T, 0.79, 0.21, 2);
    const double S = 0.79 * reference::enthalpy_polynomial(reference::nitrogen_enthalpy, T) +
                     0.21 * reference::enthalpy_polynomial(reference::oxygen_enthalpy, T);
    ASSERT_GT(ulp_distance((S * 0.001) * (T - decimal_reference), air), far);
    EXPECT_WITHIN_FREE_ORDER_ULPS(enthalpy(T, 0.79, 0.21), air);

    const double nitrogen = reference::enthalpy(T, 1.0, 0.0, 1);
    const double decimal_A1 = (reference::enthalpy_polynomial(decimal_nitrogen, T) * 0.001) *
                              (T - reference::reference_temperature);
    ASSERT_GT(ulp_distance(decimal_A1, nitrogen), far);
    EXPECT_WITHIN_FREE_ORDER_ULPS(enthalpy(T, 1.0, 0.0, 1), nitrogen);

    const double oxygen = reference::enthalpy(T, 0.0, 1.0, 2);
    const double decimal_A2 = (reference::enthalpy_polynomial(decimal_oxygen, T) * 0.001) *
                              (T - reference::reference_temperature);
    ASSERT_GT(ulp_distance(decimal_A2, oxygen), far);
    EXPECT_WITHIN_FREE_ORDER_ULPS(enthalpy(T, 0.0, 1.0, 2), oxygen);
  }
}

} // namespace
