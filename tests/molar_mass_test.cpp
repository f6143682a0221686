// Mean molar mass through XT48IF_PUAVMOLW: M = z1 * 28.013 + z2 * 31.999,
// both products first, then their sum.
#include "expectations.h"
#include "host_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using kavendil::test::call_molar_mass;
using kavendil::test::fused_multiply_add;
namespace reference = kavendil::test::reference;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A row passes only if the module agrees bit for bit with the reference formula and, where exact
// is set, with that constant too, which catches a mistake shared by both.
struct Row {
  const char *what;
  double z1, z2;
  std::optional<double> exact; // a value known without the formula
};

const Row rows[] = {
    {"pure nitrogen", 1.0, 0.0, 28.013},
    {"pure oxygen", 0.0, 1.0, 31.999},
    {"no fractions", 0.0, 0.0, 0.0},
    {"negative zero fractions", -0.0, -0.0, -0.0},
    {"both fractions one, nothing rescaled", 1.0, 1.0, 28.013 + 31.999},
    {"air", 0.79, 0.21, std::nullopt},
    {"equal parts", 0.5, 0.5, std::nullopt},
    {"unnormalised", 0.3, 0.3, std::nullopt},
    {"negative fraction", -1.0, 2.0, std::nullopt},
    {"subnormal fraction, subnormal result", 0x1p-1070, 0.0, 0x1.cp-1066},
    {"overflow to infinity", 1e307, 1e307, inf},
    {"NaN nitrogen", nan, 0.21, nan},
    {"NaN oxygen", 0.79, nan, nan},
    {"infinite nitrogen", inf, 0.0, inf},
    {"negative infinite oxygen", 0.0, -inf, -inf},
    {"opposite infinities", inf, -inf, nan},
};

TEST(MolarMass, FollowsTheFormulaRowByRow) {
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const double M = call_molar_mass(row.z1, row.z2);
    EXPECT_IDENTICAL(M, reference::molar_mass(row.z1, row.z2));
    // This asks whether a value is present, not whether it is non-zero, so the rows expecting 0.0
    // and -0.0 are checked as well.
    if (row.exact) {
      EXPECT_IDENTICAL(M, *row.exact);
    }
  }
}

TEST(MolarMass, PureComponentsGiveTheDoubleNearestTheTabulatedDecimal) {
  // A table held in single precision, or typed with fewer digits, fails here.
  EXPECT_IDENTICAL(call_molar_mass(1.0, 0.0), 0x1.c0353f7ced917p+4); // 28.013
  EXPECT_IDENTICAL(call_molar_mass(0.0, 1.0), 0x1.fffbe76c8b439p+4); // 31.999
}

// Fractions for which fusing either product into the sum changes the last
// bit: a module compiled with contraction into fused multiply-add fails.
TEST(MolarMass, RowsWhereAFusedMultiplyAddGivesOtherBits) {
  // These fractions cannot be swapped freely: each pair must round differently under both fusions
  // below.
  const struct {
    double z1, z2;
  } fused_rows[] = {{0.22, 0.78}, {0.33, 0.67}, {0.35, 0.65}, {0.6, 0.4}};
  for (const auto &row : fused_rows) {
    SCOPED_TRACE(::testing::Message() << "z = (" << row.z1 << ", " << row.z2 << ")");
    const double prescribed = reference::molar_mass(row.z1, row.z2);
    // The fused product enters the sum unrounded while the other is rounded first, so there are
    // two possible fusions to tell apart from the prescribed result.
    const double nitrogen_fused = fused_multiply_add(row.z1, reference::nitrogen_molar_mass,
                                                     row.z2 * reference::oxygen_molar_mass);
    const double oxygen_fused = fused_multiply_add(row.z2, reference::oxygen_molar_mass,
                                                   row.z1 * reference::nitrogen_molar_mass);
    // A row whose fused and prescribed bits agreed would prove nothing, so the test stops here
    // instead of passing emptily.
    ASSERT_NE(kavendil::test::bits(nitrogen_fused), kavendil::test::bits(prescribed));
    ASSERT_NE(kavendil::test::bits(oxygen_fused), kavendil::test::bits(prescribed));
    EXPECT_IDENTICAL(call_molar_mass(row.z1, row.z2), prescribed);
  }
}

} // namespace
