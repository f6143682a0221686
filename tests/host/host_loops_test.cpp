// kvh_evaluate over grids: every value the bits of one raw call of the
// export (made here, as any host makes it), the whole grid checked before
// anything is written, the mass basis, NaN for invalid states on request,
// and the inverse of the enthalpy.
#include "kavendil_host.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Used below as an input state; a NaN compares unequal to itself, so results that may be NaN are
// tested with std::isnan or by their bits, not with ==.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The module is loaded inside the first call and then shared by the tests of this file, because
// the initializer of a function-local static runs once. A load that fails is recorded against the
// test that made that first call, with the loader's own text as the message.
const kvh_module &module() {
  static const kvh_module loaded = [] {
    kvh_module m{};
    char error[1024] = "";
    if (kvh_module_load(&m, kavendil::test::module_path().c_str(), error, sizeof error) != 0) {
      ADD_FAILURE() << error;
    }
    return m;
  }();
  return loaded;
}

// One raw call: T at X(1), the fractions at X(3), X(4).
double raw(int property, std::int64_t count, double T, double z1, double z2) {
  // X[1] is a gap that none of the index arrays point to: the routines find their inputs through
  // 1-based indices, not by adjacency. Index 1 is T, and 3 and 4 are the two fractions.
  const double X[4] = {T, 0.0, z1, z2};
  const std::int64_t state[3] = {1, 2, 3};
  const std::int64_t composition[1] = {3};
  const std::int64_t iout = 1;
  double Y = 0.0;
  // The index array depends on the property. The molar mass takes no temperature, so its array
  // starts with the fractions' position; the others get T's position first. Passing the state
  // array to the molar mass would make it read its composition from X(1).
  module().routines[property](X, &count, &Y, nullptr,
                              property == KVH_MOLAR_MASS ? composition : state, &iout, nullptr);
  return Y;
}

// Comparing bits is stricter than comparing doubles: it tells 0 from -0, sees a difference in the
// last place, and lets a NaN match a NaN of the same pattern.
std::uint64_t bits(double v) { return kavendil::test::bits(v); }

// The text is cut to the buffer when a message is longer, so 512 must stay above the longest
// message that these tests compare in full.
std::string message_of(const kvh_problem &p) {
  char text[512];
  kvh_message(&p, text, sizeof text);
  return text;
}

// The defaults describe the plain case: both components, molar values, and a refusal of the whole
// call when any state is invalid. Tests name only what they change.
kvh_request request(int property, std::int64_t count = 2, int basis = KVH_MOLAR,
                    int invalid = KVH_INVALID_RAISE) {
  return {property, count, basis, invalid};
}

TEST(HostLoops, BroadcastGridGivesTheRawCallsBits) {
  // T of shape (3) against compositions of shape (2, 2): a grid (2, 3).
  const double T[3] = {250.0, 275.5, 300.0};
  // Each row is one composition, nitrogen first and oxygen second, so the two fractions lie
  // interleaved in memory.
  const double z[2][2] = {{0.79, 0.21}, {0.5, 0.5}};
  double out[2][3];
  kvh_grid grid{};
  grid.ndim = 2;
  grid.shape[0] = 2;
  grid.shape[1] = 3;
  // Strides are in bytes, one for each grid dimension. The 0 along the first dimension rereads the
  // same three temperatures for both rows; the second steps one double for each column.
  grid.T = {T, 1, {0, sizeof(double)}};
  // The fractions do the opposite of T: they step two doubles, 16 bytes, from row to row, and 0
  // across the columns. The second fraction uses the same strides but starts one double further
  // on, so row 1 reads z[1][0] and z[1][1].
  grid.z1 = {&z[0][0], 1, {2 * sizeof(double), 0}};
  grid.z2 = {&z[0][1], 1, {2 * sizeof(double), 0}};
  grid.out = &out[0][0];
  // The output is an ordinary row-major array: 24 bytes to the next row and 8 to the next column.
  grid.out_strides[0] = 3 * sizeof(double);
  grid.out_strides[1] = sizeof(double);
  for (int property = 0; property < KVH_EXPORTS; ++property) {
    // The three legal counts are run for each export, also for those whose result does not depend
    // on the count, since the grid loop must pass it on just as the raw call does.
    for (std::int64_t count = 0; count <= 2; ++count) {
      const kvh_request q = request(property, count);
      kvh_report report;
      // An assertion rather than an expectation, because the comparison below would otherwise read
      // an output that was not written for this property and count.
      ASSERT_EQ(kvh_evaluate(&module(), &q, &grid, &report), 0) << message_of(report.refusal);
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
          SCOPED_TRACE(::testing::Message() << property << " " << count << " " << i << " " << j);
          // With the broadcast undone by hand, out[1][2] must equal the raw call at 300 K with
          // fractions 0.5 and 0.5.
          EXPECT_EQ(bits(out[i][j]), bits(raw(property, count, T[j], z[i][0], z[i][1])));
        }
      }
    }
  }
}

TEST(HostLoops, UnalignedAndNegativeStrides) {
  // Inputs at odd byte offsets, read through memcpy; a reversed output.
  alignas(8) unsigned char buffer[1 + 3 * sizeof(double)];
  const double T[3] = {260.0, 270.0, 280.0};
  // The buffer is aligned to 8, so one byte past its start is certain to be a misaligned address
  // for a double. The extra byte in its size makes room for this shift.
  std::memcpy(buffer + 1, T, sizeof T);
  const double z1 = 0.79, z2 = 0.21;
  double out[3] = {0.0, 0.0, 0.0};
  kvh_grid grid;
  // The output pointer names the element that state 0 goes to, not the lowest address. With a
  // stride of -8 bytes, state 0 lands in out[2], state 1 in out[1] and state 2 in out[0]. Both
  // fractions have stride 0, so one value of each serves the three states.
  kvh_grid_1d(&grid, 3, reinterpret_cast<const double *>(buffer + 1), sizeof(double), &z1, 0, &z2,
              0, &out[2], -static_cast<std::ptrdiff_t>(sizeof(double)));
  const kvh_request q = request(KVH_CP);
  ASSERT_EQ(kvh_evaluate(&module(), &q, &grid, nullptr), 0);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(bits(out[2 - j]), bits(raw(KVH_CP, 2, T[j], z1, z2)));
  }
}

TEST(HostLoops, RefusalWritesNothingAndNamesTheElement) {
  struct Row {
    double T[4];
    double z1, z2;
    const char *message;
  };
  // Two rows put the bad temperature last, so a loop that checked and wrote state by state would
  // already have changed three outputs. The 1e308 beside the infinity is finite and above 0 K,
  // hence not the state refused. A sum of 1.0000001 is 1e-7 off and passes; 1.00001 is 1e-5 off
  // and does not. The fractions have stride 0, so their messages carry no index.
  const Row rows[] = {
      {{300, 300, 300, -5}, 0.79, 0.21, "T[3] = -5 K: a temperature must lie above 0 K"},
      {{300, 0, 300, 300}, 0.79, 0.21, "T[1] = 0 K: a temperature must lie above 0 K"},
      {{300, nan, 300, 300}, 0.79, 0.21, "T[1] = nan: not a finite number"},
      {{300, 300, 1e308, HUGE_VAL}, 0.79, 0.21, "T[3] = inf: not a finite number"},
      {{300, 300, 300, 300}, 1.5, 0.21, "z_N2 = 1.5: a mole fraction must lie between 0 and 1"},
      {{300, 300, 300, 300}, -0.0, 1.0, ""}, // -0 is a fraction of 0
      {{300, 300, 300, 300}, 0.79, nan, "z_O2 = nan: not a finite number"},
      {{300, 300, 300, 300}, 0.79, 0.2100001, ""},
      {{300, 300, 300, 300}, 0.79, 0.2099999, ""},
      {{300, 300, 300, 300},
       0.79,
       0.21001,
       "z_N2 + z_O2 = 1.00001: the mole fractions must sum to 1 within 1e-06"},
      {{300, 300, 300, 300},
       0.79,
       0.20999,
       "z_N2 + z_O2 = 0.99999: the mole fractions must sum to 1 within 1e-06"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.message);
    // A value that marks an untouched output, checked again after each refusal.
    double out[4] = {-1.0, -1.0, -1.0, -1.0};
    kvh_grid grid;
    kvh_grid_1d(&grid, 4, row.T, sizeof(double), &row.z1, 0, &row.z2, 0, out, sizeof(double));
    const kvh_request q = request(KVH_ENTHALPY);
    kvh_report report;
    const int status = kvh_evaluate(&module(), &q, &grid, &report);
    // An empty message marks a row that must be accepted; only its status is checked.
    if (*row.message == '\0') {
      EXPECT_EQ(status, 0) << message_of(report.refusal);
      continue;
    }
    EXPECT_EQ(status, -1);
    EXPECT_EQ(message_of(report.refusal), row.message);
    // The count of invalid states belongs to the mode that answers NaN; a refused call leaves it
    // at 0.
    EXPECT_EQ(report.invalid, 0);
    for (const double v : out) {
      EXPECT_EQ(v, -1.0);
    }
  }
}

TEST(HostLoops, RequestRefusals) {
  struct Row {
    kvh_request q;
    const char *message;
  };
  // The cp row shows that the count is checked even for a property whose result does not depend on
  // it. The mass rows use a legal count, so that the basis alone is the reason for the refusal.
  const Row rows[] = {
      {request(KVH_ENTHALPY, -1), "count = -1: the count must be 0, 1 or 2"},
      {request(KVH_VISCOSITY, 3), "count = 3: the count must be 0, 1 or 2"},
      {request(KVH_CP, 3), "count = 3: the count must be 0, 1 or 2"},
      {request(KVH_VISCOSITY, 2, KVH_MASS), "basis = mass: the viscosity has no mass basis"},
      {request(KVH_MOLAR_MASS, 2, KVH_MASS), "basis = mass: the molar mass has no mass basis"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.message);
    double out = -1.0;
    kvh_report report;
    EXPECT_EQ(kvh_evaluate_one(&module(), &row.q, 300.0, 0.79, 0.21, &out, &report), -1);
    EXPECT_EQ(message_of(report.refusal), row.message);
    EXPECT_EQ(out, -1.0);
    kvh_problem p;
    // The check without evaluation must reach the same verdict, in the same words, as the
    // evaluation. A front end can thus ask first and show the user the same text.
    EXPECT_EQ(kvh_check(&row.q, 300.0, 0.79, 0.21, &p), -1);
    EXPECT_EQ(message_of(p), row.message);
  }
  // A property number that names nothing is an error of the calling program, not of the user's
  // input, so the code is tested and not a message.
  const kvh_request unknown = request(7);
  kvh_report report;
  double out = 0.0;
  EXPECT_EQ(kvh_evaluate_one(&module(), &unknown, 300.0, 0.79, 0.21, &out, &report), -1);
  EXPECT_EQ(report.refusal.code, KVH_BAD_CALL);
}

TEST(HostLoops, MassBasisFromTheModulesOwnMolarMass) {
  const double T = 287.5, z1 = 0.6, z2 = 0.4;
  // These three have a mass basis; the viscosity and the molar mass refuse one.
  for (const int property : {KVH_CP, KVH_CV, KVH_ENTHALPY}) {
    const kvh_request q = request(property, 2, KVH_MASS);
    double out = 0.0;
    ASSERT_EQ(kvh_evaluate_one(&module(), &q, T, z1, z2, &out, nullptr), 0);
    // The order of the operations matters, since the result is compared to the bit: multiply by
    // 1000, then divide by the molar mass. Dividing first could round differently in the last
    // place. T is passed as 0 to the molar mass, whose index array does not point to it.
    const double expected =
        raw(property, 2, T, z1, z2) * 1000.0 / raw(KVH_MOLAR_MASS, 2, 0.0, z1, z2);
    EXPECT_EQ(bits(out), bits(expected));
  }
}

TEST(HostLoops, InvalidStatesGiveNanOnRequest) {
  const double T[4] = {300.0, -1.0, 290.0, nan};
  const double z1 = 0.79, z2 = 0.21;
  double out[4];
  kvh_grid grid;
  kvh_grid_1d(&grid, 4, T, sizeof(double), &z1, 0, &z2, 0, out, sizeof(double));
  // In this mode an invalid state no longer fails the call: status 0, NaN in its place, and the
  // valid neighbours evaluated as usual.
  const kvh_request q = request(KVH_CP, 2, KVH_MOLAR, KVH_INVALID_NAN);
  kvh_report report;
  ASSERT_EQ(kvh_evaluate(&module(), &q, &grid, &report), 0);
  // The states at index 1 (-1 K) and index 3 (NaN) are counted. The refusal still describes the
  // first of them, though the call itself succeeded.
  EXPECT_EQ(report.invalid, 2);
  EXPECT_EQ(message_of(report.refusal), "T[1] = -1 K: a temperature must lie above 0 K");
  EXPECT_EQ(bits(out[0]), bits(raw(KVH_CP, 2, 300.0, z1, z2)));
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_EQ(bits(out[2]), bits(raw(KVH_CP, 2, 290.0, z1, z2)));
  EXPECT_TRUE(std::isnan(out[3]));
}

TEST(HostLoops, OutsideTheRangeCountedWithTheFirstLocation) {
  // The cp correlation holds from 250 K to 1100 K, so 200, 1200 and 100 fall outside while 300 and
  // 260 do not: three in all, the first at index 1.
  const double T[5] = {300.0, 200.0, 260.0, 1200.0, 100.0};
  const double z1 = 0.79, z2 = 0.21;
  double out[5];
  kvh_grid grid;
  kvh_grid_1d(&grid, 5, T, sizeof(double), &z1, 0, &z2, 0, out, sizeof(double));
  const kvh_request q = request(KVH_CP);
  kvh_report report;
  // A temperature outside the correlation's range is still a legal state. It is evaluated and
  // reported, unlike one at or below 0 K, which is refused.
  ASSERT_EQ(kvh_evaluate(&module(), &q, &grid, &report), 0);
  EXPECT_EQ(report.outside, 3);
  EXPECT_EQ(report.first_outside.state, 1);
  EXPECT_EQ(report.first_outside.ndim, 1);
  EXPECT_EQ(report.first_outside.index[0], 1);
  EXPECT_EQ(report.first_outside.value, 200.0);
}

TEST(HostLoops, ImpossibleGridsRefusedAsBadCalls) {
  const double T = 300.0, z1 = 0.79, z2 = 0.21;
  double out = 0.0;
  kvh_grid grid;
  // A valid grid of one element comes first, so that pointers and strides are set before the shape
  // and the number of dimensions are spoiled.
  kvh_grid_1d(&grid, 1, &T, 0, &z1, 0, &z2, 0, &out, 0);
  grid.ndim = 3;
  // A negative extent, then two shapes whose extents are each legal but whose product does not fit
  // in 64 bits: twice INT64_MAX, and 2^30 three times over, which is 2^90. An element count
  // multiplied without a check would wrap to a wrong number.
  const std::int64_t shapes[][3] = {{-1, 1, 1}, {INT64_MAX, 2, 1}, {1 << 30, 1 << 30, 1 << 30}};
  const kvh_request q = request(KVH_CP);
  for (const auto &shape : shapes) {
    // Each shape has three entries, matching the three dimensions set above.
    std::memcpy(grid.shape, shape, sizeof shape);
    kvh_report report;
    EXPECT_EQ(kvh_evaluate(&module(), &q, &grid, &report), -1);
    EXPECT_EQ(report.refusal.code, KVH_BAD_CALL);
  }
  // One more dimension than a grid has room for.
  grid.ndim = KVH_MAX_DIMS + 1;
  kvh_report report;
  EXPECT_EQ(kvh_evaluate(&module(), &q, &grid, &report), -1);
  EXPECT_EQ(report.refusal.code, KVH_BAD_CALL);
}

TEST(HostLoops, EmptyGridWritesNothing) {
  const double z1 = 0.79, z2 = 0.21;
  kvh_grid grid;
  // With no elements, null pointers for the temperatures and the output are legal, as is a null
  // report in the call below.
  kvh_grid_1d(&grid, 0, nullptr, 0, &z1, 0, &z2, 0, nullptr, 0);
  const kvh_request q = request(KVH_CP);
  EXPECT_EQ(kvh_evaluate(&module(), &q, &grid, nullptr), 0);
}

// The inverse: for h = H(T), the T' found has H(T') == h and lies within a
// few doubles of T where the enthalpy is steep.
TEST(HostInverse, RoundTripsTheModulesEnthalpy) {
  const double z1 = 0.79, z2 = 0.21;
  const kvh_request q = request(KVH_TEMPERATURE_FROM_ENTHALPY);
  // The step 37.25 and the sums are exact in binary, so the temperatures carry no rounding error
  // from the loop; the last one is 982.25.
  for (double T = 200.0; T <= 1000.0; T += 37.25) {
    SCOPED_TRACE(T);
    // For the inverse, the enthalpy takes the place of T in the call.
    const double h = raw(KVH_ENTHALPY, 2, T, z1, z2);
    double found = 0.0;
    kvh_report report;
    ASSERT_EQ(kvh_evaluate_one(&module(), &q, h, z1, z2, &found, &report), 0)
        << message_of(report.refusal);
    // The enthalpy must come back to the bit, but the temperature need not: neighbouring doubles T
    // can round to the same enthalpy, so the inverse may return another one of them. Four units in
    // the last place is the slack allowed for that.
    EXPECT_EQ(bits(raw(KVH_ENTHALPY, 2, found, z1, z2)), bits(h));
    EXPECT_LE(kavendil::test::ulp_distance(found, T), 4u);
  }
}

TEST(HostInverse, MassBasisRoundTrips) {
  const double z1 = 0.5, z2 = 0.5, T = 321.0;
  const double M = raw(KVH_MOLAR_MASS, 2, 0.0, z1, z2);
  // The molar enthalpy is turned into kJ/kg with the same order of operations as the forward
  // evaluation, so that h is a value the mass basis can produce exactly.
  const double h = raw(KVH_ENTHALPY, 2, T, z1, z2) * 1000.0 / M;
  const kvh_request q = request(KVH_TEMPERATURE_FROM_ENTHALPY, 2, KVH_MASS);
  double found = 0.0;
  ASSERT_EQ(kvh_evaluate_one(&module(), &q, h, z1, z2, &found, nullptr), 0);
  // The comparison is made in the mass basis, the one the user gave h in. Going back to a molar
  // value first would add a rounding of its own.
  EXPECT_EQ(bits(raw(KVH_ENTHALPY, 2, found, z1, z2) * 1000.0 / M), bits(h));
}

TEST(HostInverse, RefusesWhatNoTemperatureGives) {
  const kvh_request q = request(KVH_TEMPERATURE_FROM_ENTHALPY);
  struct Row {
    double h, z1, z2;
    // Only the beginning is compared where the rest of the message holds bounds that come from the
    // module.
    const char *starts;
  };
  const Row rows[] = {
      {HUGE_VAL, 0.79, 0.21, "h = inf: not a finite number"},
      {nan, 0.79, 0.21, "h = nan: not a finite number"},
      {1e6, 0.79, 0.21, "h = 1e+06 kJ/mol lies outside "},
      {-1e6, 0.79, 0.21, "h = -1e+06 kJ/mol lies outside "},
      {1.0, 0.79, 0.3, "z_N2 + z_O2 = 1.09: the mole fractions must sum to 1 within 1e-06"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.starts);
    double out = -1.0;
    kvh_report report;
    EXPECT_EQ(kvh_evaluate_one(&module(), &q, row.h, row.z1, row.z2, &out, &report), -1);
    // Searching backwards from position 0 can match only at position 0, so this is a test for a
    // prefix; any other message gives npos.
    EXPECT_EQ(message_of(report.refusal).rfind(row.starts, 0), 0u) << message_of(report.refusal);
    EXPECT_EQ(out, -1.0);
  }
  // The bounds are the module's enthalpies at 0 K and at the top of the
  // rising range, which lies between oxygen's peak and nitrogen's.
  kvh_report report;
  double out = 0.0;
  ASSERT_EQ(kvh_evaluate_one(&module(), &q, 1e6, 0.79, 0.21, &out, &report), -1);
  // The bounds are compared with raw calls rather than constants, so they follow the loaded
  // module. The upper one is taken at the temperature that the report itself names as the top.
  EXPECT_EQ(bits(report.refusal.low), bits(raw(KVH_ENTHALPY, 2, 0.0, 0.79, 0.21)));
  EXPECT_GT(report.refusal.top, 1500.0);
  EXPECT_LT(report.refusal.top, 1700.0);
  EXPECT_EQ(bits(report.refusal.high), bits(raw(KVH_ENTHALPY, 2, report.refusal.top, 0.79, 0.21)));
  const std::string text = message_of(report.refusal);
  // The last 31 characters are this phrase; what stands before it depends on the module's numbers.
  EXPECT_EQ(text.substr(text.size() - 31), "where the enthalpy rises with T");
}

// The layouts the loops read in packed compares (an array of pairs side by
// side; one composition against contiguous temperatures) give the verdicts,
// counts and first locations that the same states give as separate arrays.
struct LayoutCase {
  const char *name;
  int property;
  std::int64_t count;
  // The fractions may be shorter than T and are then repeated in turn. A single one also asks for
  // the broadcast form, with stride 0, in the packed layouts.
  std::vector<double> T, z1, z2;
  std::int64_t refused_at; // -1: evaluated
  std::int64_t outside;
};

class HostLoopLayouts : public testing::TestWithParam<LayoutCase> {};

// How the fractions lie: separate arrays; pairs side by side (an (n, 2)
// array, read four states a step, in AVX where the processor has it); pairs
// in rows of three doubles (the first two columns of an (n, 3) array, read
// by the SSE2 steps).
enum class Layout { separate, pairs, pairs_in_triples };

kvh_report run_layout(const LayoutCase &c, Layout layout, std::vector<double> &out) {
  const std::size_t n = c.T.size();
  const std::size_t width = layout == Layout::pairs_in_triples ? 3 : 2;
  // The third column, where there is one, keeps -7, which is no legal fraction: a loop that
  // stepped by the wrong width would read it and refuse the grid, so the mistake shows.
  std::vector<double> z(width * n, -7.0), a(n), b(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Both storage forms are filled from the same source. With two compositions, the even states
    // take the first and the odd states the second.
    z[width * i] = a[i] = c.z1[i % c.z1.size()];
    z[width * i + 1] = b[i] = c.z2[i % c.z2.size()];
  }
  out.assign(n, -1.0);
  kvh_grid grid;
  if (layout == Layout::separate) {
    kvh_grid_1d(&grid, static_cast<std::int64_t>(n), c.T.data(), sizeof(double), a.data(),
                sizeof(double), b.data(), sizeof(double), out.data(), sizeof(double));
  } else {
    // 16 bytes for pairs and 24 for triples; the second fraction starts one double after the first
    // and steps alike.
    const auto stride = static_cast<std::ptrdiff_t>(width * sizeof(double));
    kvh_grid_1d(&grid, static_cast<std::int64_t>(n), c.T.data(), sizeof(double), z.data(), stride,
                z.data() + 1, stride, out.data(), sizeof(double));
  }
  // This replaces the pair strides set above. The separate layout keeps the same composition
  // written out n times, which makes it the reference for the broadcast form. The pointers go into
  // the case itself, which outlives the call.
  if (c.z1.size() == 1 && layout != Layout::separate) {
    grid.z1 = {&c.z1[0], 0, {0}}; // one composition for every state
    grid.z2 = {&c.z2[0], 0, {0}};
  }
  const kvh_request q = request(c.property, c.count);
  kvh_report report;
  // The status is not needed: the refusal code in the report says whether the grid was evaluated.
  kvh_evaluate(&module(), &q, &grid, &report);
  return report;
}

TEST_P(HostLoopLayouts, AgreeWithSeparateArrays) {
  const LayoutCase &c = GetParam();
  std::vector<double> plain_out;
  const kvh_report plain = run_layout(c, Layout::separate, plain_out);
  // The separate layout is run again here so that the table's own numbers are checked on it too,
  // not only the agreement between layouts.
  for (const Layout layout : {Layout::separate, Layout::pairs, Layout::pairs_in_triples}) {
    SCOPED_TRACE(static_cast<int>(layout));
    std::vector<double> packed_out;
    const kvh_report packed = run_layout(c, layout, packed_out);
    if (c.refused_at >= 0) {
      EXPECT_NE(packed.refusal.code, KVH_OK);
      // The state is the flat position in the grid, here the index into T, and must be the first
      // bad one even when a packed step meets several at once.
      EXPECT_EQ(packed.refusal.state, c.refused_at);
    } else {
      EXPECT_EQ(packed.refusal.code, KVH_OK) << message_of(packed.refusal);
      EXPECT_EQ(packed.outside, c.outside);
    }
    EXPECT_EQ(message_of(packed.refusal), message_of(plain.refusal));
    EXPECT_EQ(packed.first_outside.state, plain.first_outside.state);
    for (std::size_t i = 0; i < c.T.size(); ++i) {
      // After a refusal both arrays must still hold the -1 they were filled with, so this also
      // shows that nothing was written.
      EXPECT_EQ(bits(packed_out[i]), bits(plain_out[i])) << "state " << i;
    }
  }
}

// Seven states: an odd count, so that the packed loops' tails run too.
const std::vector<double> gas{300, 400, 500, 600, 700, 800, 900};

INSTANTIATE_TEST_SUITE_P(
    Table, HostLoopLayouts,
    testing::Values(
        LayoutCase{"pairs_in_range", KVH_CP, 2, gas, {0.79, 0.5}, {0.21, 0.5}, -1, 0},
        LayoutCase{"pairs_some_outside",
                   KVH_CP,
                   2,
                   {300, 1200, 200, 600, 700, 800, 1500},
                   {0.79, 0.0},
                   {0.21, 1.0},
                   -1,
                   3},
        LayoutCase{"pairs_outside_only_where_the_fraction_enters",
                   KVH_VISCOSITY,
                   1,
                   {70, 85, 85, 70, 60, 70, 70},
                   {1.0, 0.0},
                   {0.0, 1.0},
                   -1,
                   2},
        LayoutCase{"pairs_negative_temperature",
                   KVH_CP,
                   2,
                   {300, 400, 500, -5, 700, 800, 900},
                   {0.79, 0.5},
                   {0.21, 0.5},
                   3,
                   0},
        LayoutCase{"pairs_nan_temperature",
                   KVH_CP,
                   2,
                   {300, 400, 500, 600, 700, 800, nan},
                   {0.79, 0.5},
                   {0.21, 0.5},
                   6,
                   0},
        // NaN where a packed minimum or maximum would drop it: in each lane
        // of the four-state steps and in the tail.
        LayoutCase{"pairs_nan_second_temperature",
                   KVH_CP,
                   2,
                   {300, nan, 500, 600, 700, 800, 900},
                   {0.79, 0.5},
                   {0.21, 0.5},
                   1,
                   0},
        LayoutCase{"pairs_nan_fourth_temperature",
                   KVH_CP,
                   2,
                   {300, 400, 500, nan, 700, 800, 900},
                   {0.79, 0.5},
                   {0.21, 0.5},
                   3,
                   0},
        LayoutCase{"pairs_nan_oxygen_fraction", KVH_CP, 2, gas, {0.79, 0.5}, {0.21, nan}, 1, 0},
        LayoutCase{"pairs_fraction_above_one", KVH_CP, 2, gas, {0.79, 1.5}, {0.21, -0.5}, 1, 0},
        LayoutCase{"pairs_nan_fraction", KVH_CP, 2, gas, {0.79, nan}, {0.21, 0.5}, 1, 0},
        LayoutCase{"pairs_infinite_temperature",
                   KVH_CP,
                   2,
                   {300, 400, 500, 600, 700, std::numeric_limits<double>::infinity(), 900},
                   {0.79, 0.5},
                   {0.21, 0.5},
                   5,
                   0},
        LayoutCase{"pairs_sum_below_one", KVH_CP, 2, gas, {0.79, 0.5}, {0.21, 0.499998}, 1, 0},
        LayoutCase{"pairs_sum_off_one", KVH_CP, 2, gas, {0.79, 0.5}, {0.21, 0.500001001}, 1, 0},
        LayoutCase{
            "pairs_sum_within_tolerance", KVH_CP, 2, gas, {0.79, 0.5}, {0.21, 0.5000009}, -1, 0},
        LayoutCase{"molar_mass_pairs_ignore_T",
                   KVH_MOLAR_MASS,
                   2,
                   {nan, -1, 0, 1, 2, 3, 4},
                   {0.79, 0.5},
                   {0.21, 0.5},
                   -1,
                   0},
        // The enthalpy holds from 250 K to 300 K, both included: six of seven outside.
        LayoutCase{"one_composition_some_outside", KVH_ENTHALPY, 2, gas, {0.79}, {0.21}, -1, 6},
        LayoutCase{"one_composition_zero_temperature",
                   KVH_CP,
                   2,
                   {300, 400, 500, 600, 0, 800, 900},
                   {0.79},
                   {0.21},
                   4,
                   0}),
    [](const testing::TestParamInfo<LayoutCase> &row) { return std::string(row.param.name); });

} // namespace
