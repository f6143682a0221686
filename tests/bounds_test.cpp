// Each export touches exactly the cells it names and no other: its inputs sit
// flush against inaccessible pages, every cell it must not read is on one,
// and its inputs are read-only (guarded_call.h). A routine that reads one
// fraction too many, reads the temperature or the count when it must not,
// reads a position entry past its layout, or stores anywhere but Y(IOUT)
// faults and the test program dies; one that stores nothing, or stores a
// value computed from the wrong cell, fails the comparison with the formula.
#include "guarded_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using kavendil::test::Edge;
using kavendil::test::GuardedCall;
using kavendil::test::Placement;
namespace reference = kavendil::test::reference;
using kavendil::host::ExportInfo;
using kavendil::host::Exports;

constexpr std::int64_t most_negative = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr const ExportInfo *molar_mass = &kavendil::test::export_of(&Exports::molar_mass);
constexpr const ExportInfo *cp = &kavendil::test::export_of(&Exports::heat_capacity);
constexpr const ExportInfo *cv = &kavendil::test::export_of(&Exports::heat_capacity_cv);
constexpr const ExportInfo *enthalpy = &kavendil::test::export_of(&Exports::enthalpy);
constexpr const ExportInfo *viscosity = &kavendil::test::export_of(&Exports::viscosity);

// What each export may touch for a count: whether it reads the temperature
// and how many fractions it reads (whether it reads the count is in the
// export table).
struct Access {
  const ExportInfo *routine;
  std::int64_t count;
  bool reads_temperature;
  int fractions;
};

const Access accesses[] = {
    // Two fractions always, no count; the molar mass reads no temperature
    // either (one position entry).
    {molar_mass, 2, false, 2},
    {cp, 2, true, 2},
    {cv, 2, true, 2},
    // The enthalpy always reads the temperature, and as many fractions as
    // the count says, at most the two rows of its table.
    {enthalpy, most_negative, true, 0},
    {enthalpy, -1, true, 0},
    {enthalpy, 0, true, 0},
    {enthalpy, 1, true, 1},
    {enthalpy, 2, true, 2},
    {enthalpy, 3, true, 2},
    {enthalpy, largest, true, 2},
    // The viscosity with a count of 0 or below reads neither the temperature
    // nor any fraction.
    {viscosity, most_negative, false, 0},
    {viscosity, -1, false, 0},
    {viscosity, 0, false, 0},
    {viscosity, 1, true, 1},
    {viscosity, 2, true, 2},
    {viscosity, 3, true, 2},
    {viscosity, largest, true, 2},
};

// Every block against the start of its page, every block against the end,
// and two mixtures: each side of each block meets a closed page in one row.
const Placement placements[] = {
    {Edge::start, Edge::start, Edge::start, Edge::start},
    {Edge::end, Edge::end, Edge::end, Edge::end},
    {Edge::start, Edge::end, Edge::end, Edge::start},
    {Edge::end, Edge::start, Edge::start, Edge::end},
};

constexpr double temperature = 300.0;
constexpr double z1 = 0.79;
constexpr double z2 = 0.21;
constexpr double sentinel = -1234.5;

void PrintTo(const Access &access, std::ostream *out) {
  *out << access.routine->name << " count " << access.count;
}

class Bounds : public testing::TestWithParam<std::tuple<Access, Placement>> {};

TEST_P(Bounds, TouchesOnlyItsCellsAndStoresTheFormula) {
  const auto &[access, placement] = GetParam();
  GuardedCall call;
  call.routine = access.routine;
  call.reads_temperature = access.reads_temperature;
  call.temperature = temperature;
  call.fractions.assign({z1, z2});
  call.fractions.resize(static_cast<std::size_t>(access.fractions));
  call.reads_count = access.routine->reads_count;
  call.count = access.count;

  const double result = kavendil::test::perform(call, placement, sentinel);
  const double z[2] = {z1, z2};
  const double want = reference::expected(*access.routine, temperature, z, access.count);
  EXPECT_EQ(kavendil::test::bits(result), kavendil::test::bits(want))
      << "result " << result << ", formula " << want;
}

std::string case_name(const testing::TestParamInfo<Bounds::ParamType> &info) {
  const auto &[access, placement] = info.param;
  std::string name = access.routine->name;
  if (access.routine->reads_count) {
    name += access.count == most_negative ? "_count_min"
            : access.count == largest     ? "_count_max"
            : access.count < 0            ? "_count_minus" + std::to_string(-access.count)
                                          : "_count_" + std::to_string(access.count);
  }
  return name + "_" + kavendil::test::edges(placement);
}

INSTANTIATE_TEST_SUITE_P(EveryExport, Bounds,
                         testing::Combine(testing::ValuesIn(accesses),
                                          testing::ValuesIn(placements)),
                         case_name);

} // namespace
