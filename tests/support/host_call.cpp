/*
 * Makes one call to an export with guard values around the inputs and the result cell. The two
 * public functions lay out X and the 1-based positions, then share call(), which checks the
 * neighbouring cells and returns the result.
 */
#include "host_call.h"

#include "expectations.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <limits>

namespace kavendil::test {
namespace {

constexpr double never_read = std::numeric_limits<double>::quiet_NaN();
constexpr double sentinel_before = -1.25e300;
constexpr double sentinel_after = 0x1.5555555555555p-1000;

double call(kavendil_routine routine, const std::int64_t *N, const double (&X)[5],
            const std::int64_t *IDX) {
  if (routine == nullptr) {
    ADD_FAILURE() << "the export was not resolved";
    return never_read;
  }
  // IOUT = 2 names Y[1], so a store one cell off in either direction changes a sentinel.
  double Y[3] = {sentinel_before, result_cell_before_call, sentinel_after};
  const std::int64_t IOUT = 2;
  routine(X, N, Y, nullptr, IDX, &IOUT, nullptr);
  EXPECT_IDENTICAL(Y[0], sentinel_before) << "the call wrote Y(1)";
  EXPECT_IDENTICAL(Y[2], sentinel_after) << "the call wrote Y(3)";
  return Y[1];
}

} // namespace

double call_molar_mass(double z1, double z2) {
  // Position 3 puts z1 in X[2] and z2 in X[3]; NaN elsewhere would spread into the sum.
  const double X[5] = {never_read, never_read, z1, z2, never_read};
  const std::int64_t IDX[1] = {3};
  return call(exports().molar_mass, nullptr, X, IDX);
}

double call_state(kavendil_routine routine, double T, double z1, double z2, std::int64_t count) {
  const double X[5] = {T, never_read, z1, z2, never_read};
  const std::int64_t IDX[3] = {1, 2, 3};
  return call(routine, &count, X, IDX);
}

} // namespace kavendil::test
