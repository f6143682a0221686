// cp and cv over a dense sweep of temperatures, bit for bit against the
// reference formulas: their operation order is fixed, so every temperature
// has exactly one right result. The sweep walks the whole double range evenly
// in the logarithm (evenly over the bit patterns, both signs, subnormals to
// the largest double) and the range a plant uses evenly in kelvin.
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using kavendil::test::bits;
using kavendil::test::exports;
namespace reference = kavendil::test::reference;

double from_bits(std::uint64_t pattern) {
  double value = 0.0;
  std::memcpy(&value, &pattern, sizeof value);
  return value;
}

// 2^16 evenly over each sign's bit patterns from the least subnormal to the
// largest double, and 2^16 evenly over 0 to 3000 K: 196608 temperatures.
std::vector<double> sweep() {
  constexpr std::uint64_t steps = 1u << 16;
  constexpr std::uint64_t least = 1;                    // 5e-324
  constexpr std::uint64_t largest = 0x7fefffffffffffff; // DBL_MAX
  constexpr std::uint64_t sign = std::uint64_t{1} << 63;
  std::vector<double> T;
  for (std::uint64_t k = 0; k < steps; ++k) {
    const std::uint64_t pattern = least + (largest - least) / (steps - 1) * k;
    T.push_back(from_bits(pattern));
    T.push_back(from_bits(pattern | sign));
    T.push_back(3000.0 * static_cast<double>(k) / static_cast<double>(steps - 1));
  }
  return T;
}

// One host call with X = (T, unread, z1, z2), positions (1, 2, 3), result to
// Y(2) of three cells.
double call(kavendil_routine routine, double T, double z1, double z2) {
  const double X[4] = {T, 0.0, z1, z2};
  const std::int64_t IDX[3] = {1, 2, 3};
  const std::int64_t N = 2, IOUT = 2;
  double Y[3] = {0.0, 0.0, 0.0};
  routine(X, &N, Y, nullptr, IDX, &IOUT, nullptr);
  return Y[1];
}

struct Composition {
  const char *what;
  double z1, z2;
};
constexpr Composition compositions[] = {
    {"air", 0.79, 0.21}, {"nitrogen", 1.0, 0.0}, {"oxygen", 0.0, 1.0}, {"unnormalised", 2.0, -0.5}};

TEST(HeatCapacitySweep, EveryTemperatureGivesTheFormulasBits) {
  const std::vector<double> temperatures = sweep();
  ASSERT_GE(temperatures.size(), 100000u);
  for (const Composition &z : compositions) {
    SCOPED_TRACE(z.what);
    std::size_t cp_wrong = 0, cv_wrong = 0;
    for (const double T : temperatures) {
      const double cp = call(exports().heat_capacity, T, z.z1, z.z2);
      const double cv = call(exports().heat_capacity_cv, T, z.z1, z.z2);
      const double want_cp = reference::cp(T, z.z1, z.z2);
      const double want_cv = reference::cv(T, z.z1, z.z2);
      // NaN results: any NaN (the payload is the hardware's).
      const bool cp_ok = bits(cp) == bits(want_cp) || (cp != cp && want_cp != want_cp);
      const bool cv_ok = bits(cv) == bits(want_cv) || (cv != cv && want_cv != want_cv);
      if (!cp_ok && ++cp_wrong <= 5) {
        ADD_FAILURE() << "cp at T = " << T << ": " << cp << ", want " << want_cp;
      }
      if (!cv_ok && ++cv_wrong <= 5) {
        ADD_FAILURE() << "cv at T = " << T << ": " << cv << ", want " << want_cv;
      }
    }
    EXPECT_EQ(cp_wrong, 0u);
    EXPECT_EQ(cv_wrong, 0u);
  }
}

} // namespace
