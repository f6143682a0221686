// The component count. The enthalpy and the viscosity sum over the first
// count rows: nothing for a count of 0 or below, both rows (and never a third
// fraction) for a count above 2. The other three exports never read it.
#include "expectations.h"
#include "host_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using kavendil::test::call_state;
using kavendil::test::exports;
namespace reference = kavendil::test::reference;

// Calls the exports with counts at, below and above the two table rows and compares each result
// with the reference formula or a fixed value. NaN or infinity is placed in inputs that must not
// matter, so using one would spoil the result. These tests judge only the value that comes back,
// not whether a cell was touched.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t most_negative = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
// The extremes also catch a count cut to 32 bits: the most negative value would become 0, and the
// largest would become -1 and sum nothing.
constexpr std::int64_t no_components[] = {0, -1, -2, most_negative};
constexpr std::int64_t beyond_the_table[] = {3, 4, 1000, largest};

TEST(Counts, EnthalpyOfNoComponentsIsAZeroSignedLikeTheTemperatureDifference) {
  // The empty sum is +0 and is still multiplied by T - 273.1499938964844. At 200 K the factor is
  // about -73.15, so the product is -0; at infinity it is zero times infinity, which is NaN.
  const struct {
    double T;
    double expected;
  } rows[] = {
      {300.0, 0.0},  {200.0, -0.0},    {273.1499938964844, 0.0}, // +0 times +0
      {273.15, 0.0}, {-1.0e300, -0.0}, {inf, nan},               // zero times infinity
      {nan, nan},
  };
  for (const std::int64_t n : no_components) {
    SCOPED_TRACE(::testing::Message() << "count " << n);
    for (const auto &row : rows) {
      SCOPED_TRACE(::testing::Message() << "T = " << row.T);
      const double H = call_state(exports().enthalpy, row.T, 0.79, 0.21, n);
      EXPECT_IDENTICAL(H, row.expected);
      EXPECT_IDENTICAL(H, reference::enthalpy(row.T, 0.79, 0.21, n));
      // The fractions are not read either.
      EXPECT_IDENTICAL(call_state(exports().enthalpy, row.T, nan, inf, n), row.expected);
    }
  }
}

TEST(Counts, ViscosityOfNoComponentsIsPositiveZeroWithoutReadingTheTemperature) {
  for (const std::int64_t n : no_components) {
    SCOPED_TRACE(::testing::Message() << "count " << n);
    // A temperature of zero would make 1/T infinite and a NaN would carry through, so +0 on all of
    // these shows that T does not enter the result.
    for (const double T : {300.0, 46.13999938964844, 0.0, -0.0, -5.0, inf, nan}) {
      SCOPED_TRACE(::testing::Message() << "T = " << T);
      EXPECT_IDENTICAL(call_state(exports().viscosity, T, 0.79, 0.21, n), 0.0);
      EXPECT_IDENTICAL(call_state(exports().viscosity, T, nan, nan, n), 0.0);
    }
  }
}

// call_state puts NaN in the cell after the oxygen fraction, where a third
// fraction would lie: a routine that read it would give NaN.
TEST(Counts, AboveTwoSumsBothRowsAndReadsNoThirdFraction) {
  for (const std::int64_t n : beyond_the_table) {
    SCOPED_TRACE(::testing::Message() << "count " << n);
    // At 273.1499938964844 K the temperature difference is zero, so the enthalpy is zero for any
    // finite positive sum; that row can still expose a NaN but not a wrong finite sum. The other
    // temperatures cover that.
    for (const double T : {60.0, 273.1499938964844, 300.0, 1000.0}) {
      SCOPED_TRACE(::testing::Message() << "T = " << T);
      const double H = call_state(exports().enthalpy, T, 0.79, 0.21, n);
      EXPECT_IDENTICAL(H, call_state(exports().enthalpy, T, 0.79, 0.21, 2));
      EXPECT_IDENTICAL(H, reference::enthalpy(T, 0.79, 0.21, 2));
      const double mu = call_state(exports().viscosity, T, 0.79, 0.21, n);
      // The same two rows on the same inputs must give the same bits, whatever the count above 2.
      EXPECT_IDENTICAL(mu, call_state(exports().viscosity, T, 0.79, 0.21, 2));
      EXPECT_VISCOSITY(mu, reference::viscosity(T, 0.79, 0.21, 2));
    }
  }
}

TEST(Counts, OneComponentSumsTheNitrogenRowOnly) {
  for (const double T : {60.0, 300.0}) {
    SCOPED_TRACE(::testing::Message() << "T = " << T);
    // The module gets NaN as its oxygen fraction while the formula gets 0. NaN times any number is
    // NaN, so adding the oxygen row could not go unnoticed.
    EXPECT_IDENTICAL(call_state(exports().enthalpy, T, 0.79, nan, 1),
                     reference::enthalpy(T, 0.79, 0.0, 1));
    EXPECT_VISCOSITY(call_state(exports().viscosity, T, 0.79, nan, 1),
                     reference::viscosity(T, 0.79, 0.0, 1));
  }
}

TEST(Counts, MolarMassAndHeatCapacitiesNeverReadTheCount) {
  const std::int64_t counts[] = {0, 1, 2, 3, -1, most_negative, largest};
  // Position 2, the second state input, is NaN because neither heat capacity may use it. The
  // fractions sit at positions 3 and 4, and only the first of them is named in the position lists.
  const double X[4] = {450.0, nan, 0.79, 0.21};
  const std::int64_t state[3] = {1, 2, 3};
  const std::int64_t composition[1] = {3};
  const std::int64_t IOUT = 1;
  // The routines are called directly because the molar mass takes a single position entry, the
  // nitrogen fraction, where the heat capacities take three.
  const struct {
    const char *name;
    kavendil_routine routine;
    const std::int64_t *IDX;
    double expected;
  } routines[] = {
      {"molar mass", exports().molar_mass, composition, reference::molar_mass(0.79, 0.21)},
      {"cp", exports().heat_capacity, state, reference::cp(450.0, 0.79, 0.21)},
      {"cv", exports().heat_capacity_cv, state, reference::cv(450.0, 0.79, 0.21)},
  };
  for (const auto &r : routines) {
    SCOPED_TRACE(r.name);
    for (const std::int64_t n : counts) {
      SCOPED_TRACE(::testing::Message() << "count " << n);
      // Reset before each call, so a routine that stores nothing for some count leaves NaN and
      // fails instead of passing on the previous result.
      double Y = nan;
      // A routine that summed by the count would give zero for 0 or -1 and lose the oxygen share
      // for 1, so one expected value for all seven counts rules that out.
      r.routine(X, &n, &Y, nullptr, r.IDX, &IOUT, nullptr);
      EXPECT_IDENTICAL(Y, r.expected);
    }
  }
}

} // namespace
