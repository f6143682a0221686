// The values API (kavendil.hpp over kavendil_values.h) against the raw calls
// of the exports: for each export, through the module linked into this
// program and through a kavendil::Module loaded by path, and through the
// all-five call of each, every state gives the raw call's bits. The raw
// calls use host vectors laid out otherwise (host_call.h), with NaN in the
// cells no export reads.
#include "host_call.h"
#include "kavendil.hpp"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using kavendil::host::Exports;
using kavendil::test::bits;

struct State {
  double T, z_n2, z_o2;
  std::int64_t count;
};

// Absolute zero to beyond the enthalpy's root, the viscosity's T0, signed
// zero, non-finite temperatures, pure components and fractions off 1; every
// count a host may pass.
std::vector<State> states() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double temperatures[] = {
      0.0, -0.0, 46.13999938964844, 77.35, 250.0, 273.1499938964844, 300.0, 1000.0, 2294.3,
      nan, inf};
  const double fractions[][2] = {{0.79, 0.21}, {1.0, 0.0}, {0.0, 1.0}, {1.5, -0.5}};
  std::vector<State> all;
  for (double T : temperatures) {
    for (const auto &z : fractions) {
      for (std::int64_t count = 0; count <= 2; ++count) {
        all.push_back({T, z[0], z[1], count});
      }
    }
  }
  return all;
}

// The module this program is linked against, and the same file loaded by path.
const kavendil::Module &loaded() {
  static const kavendil::Module module(kavendil::test::module_path().c_str());
  return module;
}

struct Row {
  kavendil_routine Exports::*slot;
  double (*linked)(const State &);
  double (*run_time)(const kavendil::Module &, const State &);
  double kavendil::Properties::*field;
};

const Row rows[] = {
    {&Exports::molar_mass, [](const State &s) { return kavendil::molar_mass(s.z_n2, s.z_o2); },
     [](const kavendil::Module &m, const State &s) { return m.molar_mass(s.z_n2, s.z_o2); },
     &kavendil::Properties::molar_mass},
    {&Exports::enthalpy,
     [](const State &s) { return kavendil::enthalpy(s.T, s.z_n2, s.z_o2, s.count); },
     [](const kavendil::Module &m, const State &s) {
       return m.enthalpy(s.T, s.z_n2, s.z_o2, s.count);
     },
     &kavendil::Properties::enthalpy},
    {&Exports::heat_capacity, [](const State &s) { return kavendil::cp(s.T, s.z_n2, s.z_o2); },
     [](const kavendil::Module &m, const State &s) { return m.cp(s.T, s.z_n2, s.z_o2); },
     &kavendil::Properties::cp},
    {&Exports::heat_capacity_cv, [](const State &s) { return kavendil::cv(s.T, s.z_n2, s.z_o2); },
     [](const kavendil::Module &m, const State &s) { return m.cv(s.T, s.z_n2, s.z_o2); },
     &kavendil::Properties::cv},
    {&Exports::viscosity,
     [](const State &s) { return kavendil::viscosity(s.T, s.z_n2, s.z_o2, s.count); },
     [](const kavendil::Module &m, const State &s) {
       return m.viscosity(s.T, s.z_n2, s.z_o2, s.count);
     },
     &kavendil::Properties::viscosity},
};

double raw_call(const Row &row, const State &s) {
  const kavendil_routine routine = kavendil::test::exports().*row.slot;
  if (kavendil::host::export_of(row.slot).layout == kavendil::host::Layout::composition) {
    return kavendil::test::call_molar_mass(s.z_n2, s.z_o2);
  }
  return kavendil::test::call_state(routine, s.T, s.z_n2, s.z_o2, s.count);
}

class ValuesApi : public testing::TestWithParam<Row> {};

TEST_P(ValuesApi, GivesTheRawCallsBitsLinkedAndLoaded) {
  const Row &row = GetParam();
  ASSERT_TRUE(loaded()) << loaded().error();
  for (const State &s : states()) {
    const std::uint64_t expected = bits(raw_call(row, s));
    SCOPED_TRACE(testing::Message() << "T = " << s.T << ", z = (" << s.z_n2 << ", " << s.z_o2
                                    << "), count " << s.count);
    EXPECT_EQ(bits(row.linked(s)), expected) << "linked";
    EXPECT_EQ(bits(row.run_time(loaded(), s)), expected) << "loaded";
    EXPECT_EQ(bits(kavendil::all(s.T, s.z_n2, s.z_o2, s.count).*row.field), expected)
        << "linked, all five";
    EXPECT_EQ(bits(loaded().all(s.T, s.z_n2, s.z_o2, s.count).*row.field), expected)
        << "loaded, all five";
  }
}

INSTANTIATE_TEST_SUITE_P(EachExport, ValuesApi, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row> &param) {
                           return std::string(kavendil::host::export_of(param.param.slot).name);
                         });

// A file beside the module under test.
std::string beside_module(const char *name) {
  std::string path = kavendil::test::module_path();
  const std::size_t slash = path.find_last_of("/\\");
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + name;
}

TEST(ValuesApiModule, ThatLacksAnExportIsNotLoadedAndSaysWhichIsMissing) {
  const kavendil::Module partial(beside_module(KAVENDIL_PARTIAL_MODULE).c_str());
  EXPECT_FALSE(partial);
  EXPECT_NE(std::string(partial.error()).find("no export XT48IF_PUGVISC"), std::string::npos)
      << partial.error();
  EXPECT_EQ(partial.routines().molar_mass, nullptr);
  EXPECT_EQ(partial.routines().viscosity, nullptr);

  const kavendil::Module missing(beside_module("no-such-module.so").c_str());
  EXPECT_FALSE(missing);
  EXPECT_STRNE(missing.error(), "");
}

TEST(ValuesApiModule, MovesItsHandleAndItsAddresses) {
  kavendil::Module first(kavendil::test::module_path().c_str());
  ASSERT_TRUE(first) << first.error();
  kavendil::Module second(std::move(first));
  EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): the moved-from state is the point
  ASSERT_TRUE(second);
  EXPECT_EQ(second.molar_mass(1.0, 0.0), 28.013);
  EXPECT_EQ(second.routines().cp, kavendil::test::exports().heat_capacity);
}

} // namespace
