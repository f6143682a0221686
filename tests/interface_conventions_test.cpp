// How every export treats the host's vectors: which cells it reads, the one
// cell it writes, positions anywhere in the vectors, null pointers where an
// argument is not used, and the input and output vector being one.
#include "expectations.h"
#include "host_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using kavendil::test::bits;
using kavendil::test::exports;
namespace reference = kavendil::test::reference;
using Position = std::int64_t;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using kavendil::host::ExportInfo;
using kavendil::host::Layout;

// The state every test below places somewhere in its vectors.
constexpr double T = 123.25;
constexpr double z1 = 0.625;
constexpr double z2 = 0.375;

class Conventions : public ::testing::TestWithParam<ExportInfo> {
protected:
  kavendil_routine routine() const { return exports().*(GetParam().slot); }
  bool state_layout() const { return GetParam().layout == Layout::state; }

  // Viscosities through EXPECT_VISCOSITY (the C runtime's pow), the rest
  // bit for bit.
  void expect_result(double actual) const {
    const double z[2] = {z1, z2};
    const double expected = reference::expected(GetParam(), T, z, 2);
    if (GetParam().slot == &kavendil::host::Exports::viscosity) {
      EXPECT_VISCOSITY(actual, expected);
    } else {
      EXPECT_IDENTICAL(actual, expected);
    }
  }

  // The result of the plain host call, which every other placement must
  // reproduce to the bit.
  double plain_result() const {
    return state_layout() ? kavendil::test::call_state(routine(), T, z1, z2, 2)
                          : kavendil::test::call_molar_mass(z1, z2);
  }

  // Positions for T and z1 (1-based), with the second state input naming s2.
  std::vector<Position> positions(Position t, Position s2, Position z) const {
    return state_layout() ? std::vector<Position>{t, s2, z} : std::vector<Position>{z};
  }
};

// A value unlike any result, different in every cell.
double sentinel(std::size_t cell) { return -7.0e200 - static_cast<double>(cell) * 1.0e185; }

TEST_P(Conventions, WritesOnlyTheResultCell) {
  // X = (NaN, T, NaN, NaN, z1, z2, NaN, NaN)
  std::vector<double> X(8, nan);
  X[1] = T;
  X[4] = z1;
  X[5] = z2;
  const std::vector<double> X_before = X;
  const std::vector<Position> IDX = positions(2, 3, 5);
  const Position count = 2;
  for (const Position IOUT : {1, 4, 9}) {
    SCOPED_TRACE(::testing::Message() << "IOUT = " << IOUT);
    std::vector<double> Y(9);
    for (std::size_t i = 0; i < Y.size(); ++i) {
      Y[i] = sentinel(i);
    }
    routine()(X.data(), &count, Y.data(), nullptr, IDX.data(), &IOUT, nullptr);
    for (std::size_t i = 0; i < Y.size(); ++i) {
      if (static_cast<Position>(i) + 1 == IOUT) {
        expect_result(Y[i]);
        EXPECT_IDENTICAL(Y[i], plain_result());
      } else {
        EXPECT_IDENTICAL(Y[i], sentinel(i)) << "Y(" << i + 1 << ") changed";
      }
    }
    for (std::size_t i = 0; i < X.size(); ++i) {
      EXPECT_IDENTICAL(X[i], X_before[i]) << "X(" << i + 1 << ") changed";
    }
  }
}

TEST_P(Conventions, ReadsInputsWhereverThePositionsPutThem) {
  // Every cell not named holds NaN, so reading a wrong one shows.
  const struct {
    Position t, z;
  } placements[] = {
      {1, 2},  // T right before the fractions
      {3, 1},  // T right after them
      {10, 1}, // fractions first, T last
      {1, 9},  // fractions in the last two cells
      {6, 3},  //
      {4, 5},  //
  };
  for (const auto &at : placements) {
    SCOPED_TRACE(::testing::Message() << "T at " << at.t << ", z at " << at.z);
    std::vector<double> X(10, nan);
    X[static_cast<std::size_t>(at.t - 1)] = T;
    X[static_cast<std::size_t>(at.z - 1)] = z1;
    X[static_cast<std::size_t>(at.z)] = z2;
    const std::vector<Position> IDX = positions(at.t, at.t, at.z);
    const Position count = 2;
    const Position IOUT = 1;
    double Y = nan;
    routine()(X.data(), &count, &Y, nullptr, IDX.data(), &IOUT, nullptr);
    expect_result(Y);
    EXPECT_IDENTICAL(Y, plain_result());
  }
}

// The four exports with the state layout, which has a second state input.
class StateConventions : public Conventions {};

TEST_P(StateConventions, NeverReadsTheSecondStateInput) {
  // X = (T, NaN, z1, z2, NaN)
  const double X[5] = {T, nan, z1, z2, nan};
  // The module forms the address X + (IDX(2) - 1) and hands it on unread.
  // Positions outside X stay far from the ends of the address space, so that
  // forming the address does not wrap around.
  const Position anywhere[] = {
      2, 1, 3, 4, 5, 0, -7, -1, 64, 6, 1 << 20, -(1 << 20), Position{1} << 40};
  const Position count = 2;
  const Position IOUT = 1;
  for (const Position second : anywhere) {
    SCOPED_TRACE(::testing::Message() << "IDX(2) = " << second);
    const Position IDX[3] = {1, second, 3};
    double Y = nan;
    routine()(X, &count, &Y, nullptr, IDX, &IOUT, nullptr);
    expect_result(Y);
    EXPECT_IDENTICAL(Y, plain_result());
  }
}

TEST_P(Conventions, AcceptsNullForArgumentsItDoesNotUse) {
  const double X[4] = {T, nan, z1, z2};
  const std::vector<Position> IDX = positions(1, 2, 3);
  const Position IOUT = 1;
  const Position count = 2;
  {
    SCOPED_TRACE("ARG4 and ARG7 null");
    double Y = nan;
    routine()(X, &count, &Y, nullptr, IDX.data(), &IOUT, nullptr);
    expect_result(Y);
  }
  if (!GetParam().reads_count) {
    SCOPED_TRACE("N, ARG4 and ARG7 null");
    double Y = nan;
    routine()(X, nullptr, &Y, nullptr, IDX.data(), &IOUT, nullptr);
    expect_result(Y);
    EXPECT_IDENTICAL(Y, plain_result());
  }
  {
    SCOPED_TRACE("ARG4 and ARG7 naming cells the routine must leave alone");
    const double arg4 = -3.5;
    double arg7 = -4.5;
    double Y = nan;
    routine()(X, &count, &Y, &arg4, IDX.data(), &IOUT, &arg7);
    expect_result(Y);
    EXPECT_IDENTICAL(arg4, -3.5);
    EXPECT_IDENTICAL(arg7, -4.5);
  }
}

TEST_P(Conventions, OverwritesItsOwnInputWhenXAndYAreOneVector) {
  // V = (T, NaN, z1, z2, NaN, NaN): the result may land on any input cell,
  // and every input is read before it is stored.
  const std::vector<double> initial = {T, nan, z1, z2, nan, nan};
  std::vector<Position> targets = {3, 4, 6};
  if (state_layout()) {
    targets.insert(targets.begin(), 1);
  }
  const std::vector<Position> IDX = positions(1, 2, 3);
  const Position count = 2;
  for (const Position IOUT : targets) {
    SCOPED_TRACE(::testing::Message() << "IOUT = " << IOUT);
    std::vector<double> V = initial;
    routine()(V.data(), &count, V.data(), nullptr, IDX.data(), &IOUT, nullptr);
    for (std::size_t i = 0; i < V.size(); ++i) {
      if (static_cast<Position>(i) + 1 == IOUT) {
        expect_result(V[i]);
        EXPECT_IDENTICAL(V[i], plain_result());
      } else {
        EXPECT_IDENTICAL(V[i], initial[i]) << "V(" << i + 1 << ") changed";
      }
    }
  }
}

std::vector<ExportInfo> state_exports() {
  std::vector<ExportInfo> out;
  for (const ExportInfo &e : kavendil::host::export_table) {
    if (e.layout == Layout::state) {
      out.push_back(e);
    }
  }
  return out;
}

std::string export_name(const ::testing::TestParamInfo<ExportInfo> &param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryExport, Conventions,
                         ::testing::ValuesIn(kavendil::host::export_table), export_name);
INSTANTIATE_TEST_SUITE_P(StateLayout, StateConventions, ::testing::ValuesIn(state_exports()),
                         export_name);

TEST(MolarMassPositions, OneEntryPositionVectorIsEnough) {
  // The position vector holds exactly one entry, on the heap, so that a read
  // past it is a read past an allocation (visible to address checkers).
  const auto IDX = std::make_unique<Position[]>(1);
  IDX[0] = 2;
  const double X[3] = {nan, z1, z2};
  const Position IOUT = 1;
  double Y = nan;
  exports().molar_mass(X, nullptr, &Y, nullptr, IDX.get(), &IOUT, nullptr);
  EXPECT_IDENTICAL(Y, reference::molar_mass(z1, z2));
}

} // namespace
