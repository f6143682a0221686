// Heat capacities through XT48IF_PUGHCAPM and XT48IF_PUGHCAPMCV:
//   c_i(T) = ((d_i T + c_i) T + b_i) T + a_i
//   cp = c_1(T) z1 + c_2(T) z2,   cv = cp - 0.00813433
#include "expectations.h"
#include "host_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using kavendil::test::bits;
using kavendil::test::call_state;
using kavendil::test::exports;
using kavendil::test::fused_multiply_add;
namespace reference = kavendil::test::reference;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// These two call the exported routines; the functions of the same name in the reference namespace
// give the values they are held to.
double cp(double T, double z1, double z2) { return call_state(exports().heat_capacity, T, z1, z2); }
double cv(double T, double z1, double z2) {
  return call_state(exports().heat_capacity_cv, T, z1, z2);
}

// One call and its expected outcome. The optional values are filled in only where the result
// follows without evaluating the cubics at a general temperature.
struct Row {
  const char *what;
  double T, z1, z2;
  std::optional<double> exact_cp; // a value known without the formula
  std::optional<double> exact_cv;
};

// Several exact values rest on IEEE rules. At 1e120 K the square is 1e240 but the cube would be
// 1e360, so both cubics become -inf, and a zero fraction turns its product into NaN. At -inf the
// Horner steps alternate in sign: -inf times the negative d is +inf, then -inf, then +inf. With no
// fractions, negative cubics give -0.0 + -0.0 = -0.0, while positive ones give +0.0.
const Row rows[] = {
    {"air at 200 K", 200.0, 0.79, 0.21, std::nullopt, std::nullopt},
    {"air at 273.15 K", 273.15, 0.79, 0.21, std::nullopt, std::nullopt},
    {"air at 300 K", 300.0, 0.79, 0.21, std::nullopt, std::nullopt},
    {"air at 1000 K", 1000.0, 0.79, 0.21, std::nullopt, std::nullopt},
    {"nitrogen at 500 K", 500.0, 1.0, 0.0, std::nullopt, std::nullopt},
    {"oxygen at 500 K", 500.0, 0.0, 1.0, std::nullopt, std::nullopt},
    {"no clipping far above the fit", 5000.0, 0.79, 0.21, std::nullopt, std::nullopt},
    {"negative temperature", -400.0, 0.79, 0.21, std::nullopt, std::nullopt},
    {"the cubic term dominates, 1e6 K", 1.0e6, 0.79, 0.21, std::nullopt, std::nullopt},
    {"the cubic term dominates, 2^20 K", 0x1p20, 1.0, 0.0, std::nullopt, std::nullopt},
    {"T^3 overflows, T^2 does not", 1.0e120, 0.79, 0.21, -inf, -inf},
    {"T^3 overflows with a zero fraction", 1.0e120, 1.0, 0.0, nan, nan},
    {"T^2 and T^3 overflow, 1e160 K", 1.0e160, 0.79, 0.21, -inf, -inf},
    {"near the root of the nitrogen cubic", 2294.3, 1.0, 0.0, std::nullopt, std::nullopt},
    {"air near the nitrogen root", 2294.3, 0.79, 0.21, std::nullopt, std::nullopt},
    {"T = 0 leaves the constant terms", 0.0, 0.79, 0.21, 0.03115 * 0.79 + 0.028106 * 0.21,
     std::nullopt},
    {"T = 0, nitrogen", 0.0, 1.0, 0.0, 0.03115, 0.03115 - 0.00813433},
    {"T = 0, oxygen", 0.0, 0.0, 1.0, 0.028106, 0.028106 - 0.00813433},
    {"no fractions at 300 K", 300.0, 0.0, 0.0, 0.0, -0.00813433},
    {"no fractions where both cubics are negative", 3000.0, 0.0, 0.0, -0.0, -0.00813433},
    {"no fractions at a negative temperature", -1000.0, 0.0, 0.0, 0.0, -0.00813433},
    {"unnormalised fractions", 400.0, 2.0, 3.0, std::nullopt, std::nullopt},
    {"NaN temperature", nan, 0.79, 0.21, nan, nan},
    {"NaN fraction", 300.0, nan, 0.21, nan, nan},
    {"infinite temperature", inf, 0.79, 0.21, -inf, -inf},
    {"negative infinite temperature", -inf, 0.79, 0.21, inf, inf},
    {"infinite temperature, a zero fraction", inf, 1.0, 0.0, nan, nan},
    {"infinite fraction", 300.0, inf, 0.0, inf, inf},
};

TEST(HeatCapacity, FollowsTheFormulaRowByRow) {
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const double p = cp(row.T, row.z1, row.z2);
    const double v = cv(row.T, row.z1, row.z2);
    EXPECT_IDENTICAL(p, reference::cp(row.T, row.z1, row.z2));
    EXPECT_IDENTICAL(v, reference::cv(row.T, row.z1, row.z2));
    // The constant-volume value is the finished cp less the constant.
    EXPECT_IDENTICAL(v, p - 0.00813433);
    // The checks above would still pass if the reference and the export shared an error; these
    // values tie both down independently.
    if (row.exact_cp) {
      EXPECT_IDENTICAL(p, *row.exact_cp);
    }
    if (row.exact_cv) {
      EXPECT_IDENTICAL(v, *row.exact_cv);
    }
  }
}

// Multiplying by 1.0 is exact, so only the two cubics and one addition can round here, and fusing
// a product into the sum would change nothing.
TEST(HeatCapacity, BothFractionsOneGiveTheSumOfThePureCubics) {
  for (const double T : {150.0, 300.0, 750.0, 1234.5}) {
    SCOPED_TRACE(T);
    EXPECT_IDENTICAL(cp(T, 1.0, 1.0), reference::cubic(reference::nitrogen_cubic, T) +
                                          reference::cubic(reference::oxygen_cubic, T));
  }
}

TEST(HeatCapacity, ConstantVolumeOffsetIsNotTheGasConstant) {
  // With no fractions the offset stands alone; 0.0083145 would show here.
  EXPECT_IDENTICAL(cv(300.0, 0.0, 0.0), -0x1.0a8bb4a995653p-7); // -0.00813433
}

// Operation-order faults that each row exposes, checked against the formula
// rewritten in that faulty way: if the rewrite gave the same bits the row
// would prove nothing, so that is asserted first.
enum Fault : unsigned {
  // One bit per fault lets a row name several in one mask: fused_horner | power_form is 1 | 2 = 3.
  fused_horner = 1u << 0,           // each Horner step as one fused multiply-add
  power_form = 1u << 1,             // a + b T + c T^2 + d T^3 instead of Horner
  fused_nitrogen_product = 1u << 2, // fma(c_1, z1, c_2 z2)
  fused_oxygen_product = 1u << 3,   // fma(c_2, z2, c_1 z1)
  offset_inside_sum = 1u << 4,      // c_1 z1 + (c_2 z2 - k)
  offset_fused = 1u << 5,           // fma(c_2, z2, fma(c_1, z1, -k))
};

// Each step rounds once, after the addition, where the prescribed form rounds the product and then
// the sum. The coefficients are the reference's own, so only the rounding differs.
double fused_cubic(const reference::Cubic &k, double T) {
  return fused_multiply_add(fused_multiply_add(fused_multiply_add(k.d, T, k.c), T, k.b), T, k.a);
}
double power_cubic(const reference::Cubic &k, double T) {
  return k.a + k.b * T + k.c * (T * T) + k.d * (T * T * T);
}

struct FaultyValues {
  double cp, cv;
};

// Returns both heat capacities as the given fault would produce them. The first four faults alter
// cp, and cv inherits the change through p - k; the two offset faults keep the prescribed cp and
// alter only how k is taken off.
FaultyValues with_fault(Fault fault, double T, double z1, double z2) {
  const double k = reference::cv_offset;
  const double n = reference::cubic(reference::nitrogen_cubic, T);
  const double o = reference::cubic(reference::oxygen_cubic, T);
  switch (fault) {
  case fused_horner: {
    const double p = fused_cubic(reference::nitrogen_cubic, T) * z1 +
                     fused_cubic(reference::oxygen_cubic, T) * z2;
    return {p, p - k};
  }
  case power_form: {
    const double p = power_cubic(reference::nitrogen_cubic, T) * z1 +
                     power_cubic(reference::oxygen_cubic, T) * z2;
    return {p, p - k};
  }
  // Contracting n * z1 + o * z2 can fuse either product and round the other one first, so each
  // choice is a fault of its own.
  case fused_nitrogen_product: {
    const double p = fused_multiply_add(n, z1, o * z2);
    return {p, p - k};
  }
  case fused_oxygen_product: {
    const double p = fused_multiply_add(o, z2, n * z1);
    return {p, p - k};
  }
  case offset_inside_sum:
    return {n * z1 + o * z2, n * z1 + (o * z2 - k)};
  // Rounds twice in all, against four times in the prescribed order: two products, their sum and
  // the subtraction.
  case offset_fused:
    return {n * z1 + o * z2, fused_multiply_add(o, z2, fused_multiply_add(n, z1, -k))};
  }
  // Reached only by a value that is no single enumerator, such as a combined mask.
  return {};
}

// A row's mask is tested only against the entries listed here, so a new fault needs an entry in
// this table as well as a case in with_fault, or it is silently skipped.
const struct {
  Fault fault;
  const char *name;
  bool changes_cp; // false: only the constant-volume value moves
} all_faults[] = {
    {fused_horner, "fused Horner steps", true},
    {power_form, "power form", true},
    {fused_nitrogen_product, "nitrogen product fused into the sum", true},
    {fused_oxygen_product, "oxygen product fused into the sum", true},
    {offset_inside_sum, "offset subtracted inside the sum", false},
    {offset_fused, "offset fused into the sum", false},
};
constexpr unsigned mixture_faults = fused_horner | power_form | fused_nitrogen_product |
                                    fused_oxygen_product | offset_inside_sum | offset_fused;

TEST(HeatCapacity, RowsWhereAnotherOperationOrderGivesOtherBits) {
  // The pure-component rows name only the two cubic faults. With z = (1, 0) the products are
  // exactly n and 0, so fusing them, or moving the offset, leaves the same bits; only a change
  // inside the cubic can show.
  const struct {
    double T, z1, z2;
    unsigned faults; // the faults this row exposes
  } order_rows[] = {
      {1374.0, 0.79, 0.21, mixture_faults},         {1667.0, 0.79, 0.21, mixture_faults},
      {1806.0, 0.79, 0.21, mixture_faults},         {1910.0, 0.79, 0.21, mixture_faults},
      {266.0, 1.0, 0.0, fused_horner | power_form}, {779.0, 1.0, 0.0, fused_horner | power_form},
      {266.0, 0.0, 1.0, fused_horner | power_form}, {1031.0, 0.0, 1.0, fused_horner | power_form},
  };
  for (const auto &row : order_rows) {
    SCOPED_TRACE(::testing::Message()
                 << "T = " << row.T << ", z = (" << row.z1 << ", " << row.z2 << ")");
    const double prescribed_cp = reference::cp(row.T, row.z1, row.z2);
    const double prescribed_cv = reference::cv(row.T, row.z1, row.z2);
    for (const auto &f : all_faults) {
      if ((row.faults & f.fault) == 0) {
        continue;
      }
      SCOPED_TRACE(f.name);
      const FaultyValues faulty = with_fault(f.fault, row.T, row.z1, row.z2);
      // The offset faults compute cp exactly as prescribed, so demanding a difference there would
      // fail every mixture row.
      if (f.changes_cp) {
        ASSERT_NE(bits(faulty.cp), bits(prescribed_cp));
      }
      // A failed assertion ends the whole test, later rows included, because a row that cannot
      // tell the fault apart has lost its purpose.
      ASSERT_NE(bits(faulty.cv), bits(prescribed_cv));
    }
    // The prescribed bits were just shown to differ from those of each fault the row names, so a
    // match here also rules those faults out for this row.
    EXPECT_IDENTICAL(cp(row.T, row.z1, row.z2), prescribed_cp);
    EXPECT_IDENTICAL(cv(row.T, row.z1, row.z2), prescribed_cv);
  }
}

} // namespace
