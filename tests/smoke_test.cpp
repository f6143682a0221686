// The module loads and answers through the looked-up addresses.
#include "module_under_test.h"

#include <gtest/gtest.h>

namespace {

TEST(Module, LoadsAndGivesTheMolarMassOfPureNitrogen) {
  const auto &exports = kavendil::test::exports();
  ASSERT_NE(exports.molar_mass, nullptr);
  const double X[2] = {1.0, 0.0};
  double Y[1] = {-1.0};
  const std::int64_t IDX[1] = {1};
  const std::int64_t IOUT = 1;
  exports.molar_mass(X, nullptr, Y, nullptr, IDX, &IOUT, nullptr);
  EXPECT_EQ(Y[0], 28.013);
}

} // namespace
