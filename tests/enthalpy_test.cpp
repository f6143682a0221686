// Enthalpy through XT48IF_PUGENTHM, in the order the module fixes
// (properties/enthalpy.cpp):
//   p_i = ((A_i + B_i T) + C_i T2) + D_i T3,   T2 = T T, T3 = T2 T
//   S   = (0 + z1 p1) + z2 p2                  over the first n rows
//   H   = (S * 0.001) * (T - 273.1499938964844)
// Every result is compared bit for bit with the same order evaluated here.
#include "expectations.h"
#include "host_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

using kavendil::test::bits;
using kavendil::test::call_state;
using kavendil::test::exports;
using kavendil::test::fused_multiply_add;
using kavendil::test::ulp_distance;
namespace reference = kavendil::test::reference;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double reference_T = reference::reference_temperature;
// Where the nitrogen polynomial crosses zero: its terms cancel, and any
// other order of them moves H by thousands of units in its last place.
constexpr double nitrogen_root = 2294.3028381358617;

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
    {"the cubic term dominates, 1e6 K", 1.0e6, 0.79, 0.21, 2},
    {"the cubic term dominates, 2^20 K", 0x1p20, 1.0, 0.0, 1},
    {"T^3 overflows, T^2 does not: -inf", 1.0e120, 0.79, 0.21, 2},
    {"T^3 overflows with a zero fraction: NaN", 1.0e120, 1.0, 0.0, 2},
    {"T^2 and T^3 overflow, 1e160 K", 1.0e160, 0.79, 0.21, 2},
    {"nitrogen at its root", nitrogen_root, 1.0, 0.0, 1},
    {"nitrogen near its root", 2294.0, 1.0, 0.0, 2},
    {"air near the nitrogen root", 2294.3, 0.79, 0.21, 2},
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
    EXPECT_IDENTICAL(enthalpy(row.T, row.z1, row.z2, row.n),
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
  EXPECT_IDENTICAL(H, reference::enthalpy(273.15, 0.79, 0.21, 2));
}

TEST(Enthalpy, OneComponentUsesOnlyTheNitrogenRow) {
  for (const double T : {250.0, 300.0, 800.0}) {
    SCOPED_TRACE(T);
    const double one = enthalpy(T, 0.79, 0.21, 1);
    EXPECT_IDENTICAL(one, reference::enthalpy(T, 0.79, 0.0, 2));
    // The oxygen fraction alone changes what two components give.
    EXPECT_GT(ulp_distance(one, reference::enthalpy(T, 0.79, 0.21, 2)), 1000u);
    // With no oxygen, two components add z2 p2 = +0: the same bits.
    EXPECT_IDENTICAL(enthalpy(T, 0.79, 0.0, 2), one);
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
  // Scaling by two is exact in every operation.
  for (const double T : {200.0, 300.0, 1000.0}) {
    SCOPED_TRACE(T);
    EXPECT_IDENTICAL(enthalpy(T, 2.0 * 0.79, 2.0 * 0.21), 2.0 * enthalpy(T, 0.79, 0.21));
  }
}

// The formula with one fault built in: each switch names a way a routine
// could differ from the fixed order or the exact constants.
struct Faulty {
  reference::EnthalpyRow nitrogen = reference::nitrogen_enthalpy;
  reference::EnthalpyRow oxygen = reference::oxygen_enthalpy;
  bool fused_polynomial = false; // fma(D, T3, fma(C, T2, fma(B, T, A)))
  bool horner = false;           // ((D T + C) T + B) T + A
  bool fused_sum = false;        // S = fma(z2, p2, z1 p1)
  bool scaled_last = false;      // (S (T - Tref)) 0.001
  bool divided = false;          // (S / 1000) (T - Tref)
  double reference_temperature = reference::reference_temperature;
  bool count_one_sums_both = false; // a count of 1 sums both rows
};

double polynomial(const Faulty &f, const reference::EnthalpyRow &k, double T) {
  if (f.horner) {
    return ((k.D * T + k.C) * T + k.B) * T + k.A;
  }
  const double T2 = T * T;
  const double T3 = T2 * T;
  if (f.fused_polynomial) {
    return fused_multiply_add(k.D, T3,
                              fused_multiply_add(k.C, T2, fused_multiply_add(k.B, T, k.A)));
  }
  return ((k.A + k.B * T) + k.C * T2) + k.D * T3;
}

double evaluate(const Faulty &f, double T, double z1, double z2, std::int64_t count) {
  const int summed = f.count_one_sums_both && count == 1 ? 2 : reference::rows_summed(count);
  double S = 0.0;
  if (summed == 2 && f.fused_sum) {
    S = fused_multiply_add(z2, polynomial(f, f.oxygen, T), z1 * polynomial(f, f.nitrogen, T));
  } else {
    if (summed >= 1) {
      S = S + z1 * polynomial(f, f.nitrogen, T);
    }
    if (summed >= 2) {
      S = S + z2 * polynomial(f, f.oxygen, T);
    }
  }
  const double dT = T - f.reference_temperature;
  if (f.scaled_last) {
    return (S * dT) * 0.001;
  }
  return (f.divided ? S / 1000.0 : S * 0.001) * dT;
}

Faulty one_ulp_up(double reference::EnthalpyRow::*coefficient, bool oxygen) {
  Faulty f;
  reference::EnthalpyRow &row = oxygen ? f.oxygen : f.nitrogen;
  row.*coefficient = std::nextafter(row.*coefficient, inf);
  return f;
}

Faulty decimal_A(bool oxygen) {
  Faulty f;
  (oxygen ? f.oxygen : f.nitrogen).A = oxygen ? 28.106 : 31.15;
  return f;
}

using R = reference::EnthalpyRow;

struct FaultRow {
  const char *name; // the case's name: the fault, then the state that exposes it
  Faulty fault;
  bool leaves_the_cell; // the faulty routine stores nothing
  double T, z1, z2;
  std::int64_t count;
};

const FaultRow fault_rows[] = {
    {"scaled_last_air_1000K", {.scaled_last = true}, false, 1000.0, 0.79, 0.21, 2},
    {"scaled_last_nitrogen_1500K", {.scaled_last = true}, false, 1500.0, 1.0, 0.0, 2},
    {"divided_by_1000_nitrogen_300K", {.divided = true}, false, 300.0, 1.0, 0.0, 2},
    {"divided_by_1000_air_253K", {.divided = true}, false, 253.0, 0.79, 0.21, 2},
    {"fused_polynomial_air_265K", {.fused_polynomial = true}, false, 265.0, 0.79, 0.21, 2},
    {"fused_polynomial_nitrogen_root", {.fused_polynomial = true}, false, 2294.0, 1.0, 0.0, 2},
    {"fused_sum_air_272K", {.fused_sum = true}, false, 272.0, 0.79, 0.21, 2},
    {"horner_order_nitrogen_root", {.horner = true}, false, 2294.0, 1.0, 0.0, 2},
    {"horner_order_air_1e160K", {.horner = true}, false, 1.0e160, 0.79, 0.21, 2},
    {"reference_273_15_air_300K", {.reference_temperature = 273.15}, false, 300.0, 0.79, 0.21, 2},
    {"nitrogen_A_31_15_nitrogen_600K", decimal_A(false), false, 600.0, 1.0, 0.0, 1},
    {"oxygen_A_28_106_oxygen_600K", decimal_A(true), false, 600.0, 0.0, 1.0, 2},
    {"nitrogen_A_one_ulp_up_air_250K", one_ulp_up(&R::A, false), false, 250.0, 0.79, 0.21, 2},
    {"nitrogen_B_one_ulp_up_nitrogen_272K", one_ulp_up(&R::B, false), false, 272.0, 1.0, 0.0, 2},
    {"nitrogen_C_one_ulp_up_air_266K", one_ulp_up(&R::C, false), false, 266.0, 0.79, 0.21, 2},
    {"nitrogen_D_one_ulp_up_nitrogen_286K", one_ulp_up(&R::D, false), false, 286.0, 1.0, 0.0, 2},
    {"oxygen_A_one_ulp_up_air_252K", one_ulp_up(&R::A, true), false, 252.0, 0.79, 0.21, 2},
    // Near the oxygen root, where S is as small as B T's last bits.
    {"oxygen_B_one_ulp_up_oxygen_root", one_ulp_up(&R::B, true), false, 2189.0626303002468, 0.0,
     1.0, 2},
    {"oxygen_C_one_ulp_up_oxygen_258K", one_ulp_up(&R::C, true), false, 258.0, 0.0, 1.0, 2},
    {"oxygen_D_one_ulp_up_oxygen_332K", one_ulp_up(&R::D, true), false, 332.0, 0.0, 1.0, 2},
    {"count_1_summing_both_rows_air_400K",
     {.count_one_sums_both = true},
     false,
     400.0,
     0.79,
     0.21,
     1},
    {"count_3_leaving_the_cell_air_300K", {}, true, 300.0, 0.79, 0.21, 3},
    {"count_max_leaving_the_cell_air_300K",
     {},
     true,
     300.0,
     0.79,
     0.21,
     std::numeric_limits<std::int64_t>::max()},
};

void PrintTo(const FaultRow &row, std::ostream *out) { *out << row.name; }

class EnthalpyFault : public ::testing::TestWithParam<FaultRow> {};

// The row first proves that the faulty formula gives other bits on its
// state, or it would prove nothing; then the module must give the fixed
// order's bits there.
TEST_P(EnthalpyFault, IsCaughtByItsRow) {
  const FaultRow &row = GetParam();
  const double expected = reference::enthalpy(row.T, row.z1, row.z2, row.count);
  const double faulty = row.leaves_the_cell ? kavendil::test::result_cell_before_call
                                            : evaluate(row.fault, row.T, row.z1, row.z2, row.count);
  ASSERT_FALSE(kavendil::test::identical("faulty", "expected", faulty, expected))
      << "the faulty formula gives the expected bits: the row catches nothing";
  EXPECT_IDENTICAL(enthalpy(row.T, row.z1, row.z2, row.count), expected);
}

std::string fault_name(const ::testing::TestParamInfo<FaultRow> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Faults, EnthalpyFault, ::testing::ValuesIn(fault_rows), fault_name);

// Near the nitrogen root another term order moves H by far more than a few
// units in its last place; the sound bound for another order is a few ulps of
// the terms' own size, |T - Tref| 0.001 sum |z_i term|. The module lies within
// that bound of both orders there.
TEST(Enthalpy, NearARootIsWithinTheTermsBoundOfEitherOrder) {
  const double T = 2294.0;
  const double expected = reference::enthalpy(T, 1.0, 0.0, 1);
  const double other = evaluate(Faulty{.horner = true}, T, 1.0, 0.0, 1);
  ASSERT_GT(ulp_distance(other, expected), 1000u)
      << "the orders agree here: the state shows nothing";
  const R &k = reference::nitrogen_enthalpy;
  const double terms =
      std::fabs(k.A) + std::fabs(k.B * T) + std::fabs(k.C * T * T) + std::fabs(k.D * T * T * T);
  const double bound =
      4.0 * std::numeric_limits<double>::epsilon() * terms * 0.001 * std::fabs(T - reference_T);
  const double H = enthalpy(T, 1.0, 0.0, 1);
  EXPECT_LE(std::fabs(H - expected), bound);
  EXPECT_LE(std::fabs(H - other), bound);
}

} // namespace
