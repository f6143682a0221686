// Hostile values through every export: NaN with payloads (quiet, negative,
// signalling), infinities, signed zeros, subnormals, the largest finite
// values, fractions of any sign and size, temperatures at and below zero, and
// counts across the whole 64-bit range. Each row states the class of result
// the IEEE 754 rules give (worked out by hand from the formula), and the
// result must also match the formula evaluated here bit for bit (any NaN
// matches any NaN: which payload survives is not something IEEE 754 fixes).
// Every call runs in guarded vectors, so a read past the cells a row may
// touch faults; the coefficient tables are guarded by AddressSanitizer in
// the asan build.
#include "guarded_call.h"
#include "module_under_test.h"
#include "reference_formulas.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

using kavendil::host::ExportInfo;
using kavendil::host::Exports;
using kavendil::test::export_of;
using kavendil::test::GuardedCall;
namespace reference = kavendil::test::reference;

enum class Kind { nan, plus_infinity, minus_infinity, plus_zero, minus_zero, finite };

const char *kind_name(Kind kind) {
  switch (kind) {
  case Kind::nan:
    return "NaN";
  case Kind::plus_infinity:
    return "+inf";
  case Kind::minus_infinity:
    return "-inf";
  case Kind::plus_zero:
    return "+0";
  case Kind::minus_zero:
    return "-0";
  case Kind::finite:
    return "finite non-zero";
  }
  return "?";
}

Kind kind_of(double value) {
  if (std::isnan(value)) {
    return Kind::nan;
  }
  if (std::isinf(value)) {
    return value > 0 ? Kind::plus_infinity : Kind::minus_infinity;
  }
  if (value == 0.0) {
    return std::signbit(value) ? Kind::minus_zero : Kind::plus_zero;
  }
  return Kind::finite;
}

const double quiet_nan = std::bit_cast<double>(std::uint64_t{0x7ff80000deadbeef});
const double negative_nan = std::bit_cast<double>(std::uint64_t{0xfff8000000c0ffee});
const double signalling_nan = std::bit_cast<double>(std::uint64_t{0x7ff0000000000001});
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double max = std::numeric_limits<double>::max();
constexpr double tiny = std::numeric_limits<double>::denorm_min();
constexpr double smallest_normal = std::numeric_limits<double>::min();
const double largest_subnormal = std::bit_cast<double>(std::uint64_t{0x000fffffffffffff});
constexpr std::int64_t most_negative = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
// The enthalpy's reference temperature, 273.15f widened.
constexpr double reference_temperature = 273.1499938964844;

struct Row {
  const char *label;
  const ExportInfo *routine;
  double T;
  double z1;
  double z2;
  std::int64_t count;
  Kind kind;
};

std::ostream &operator<<(std::ostream &out, const Row &row) {
  return out << row.label << ": " << row.routine->name << " T=" << row.T << " z=(" << row.z1 << ", "
             << row.z2 << ") count=" << row.count << " -> " << kind_name(row.kind);
}

constexpr const ExportInfo *M = &export_of(&Exports::molar_mass);
constexpr const ExportInfo *Cp = &export_of(&Exports::heat_capacity);
constexpr const ExportInfo *Cv = &export_of(&Exports::heat_capacity_cv);
constexpr const ExportInfo *H = &export_of(&Exports::enthalpy);
constexpr const ExportInfo *V = &export_of(&Exports::viscosity);

// clang-format off
const Row rows[] = {
    // Molar mass, z1 28.013 + z2 31.999; the count is never read.
    {"nan_payload_in_z1", M, 0, quiet_nan, 0.21, 2, Kind::nan},
    {"signalling_nan_in_z2", M, 0, 0.79, signalling_nan, 2, Kind::nan},
    {"negative_nans", M, 0, negative_nan, negative_nan, most_negative, Kind::nan},
    {"infinite_z1", M, 0, inf, 0.0, largest, Kind::plus_infinity},
    {"minus_infinite_z1", M, 0, -inf, 1.0, -1, Kind::minus_infinity},
    {"opposite_infinities", M, 0, inf, -inf, 2, Kind::nan},
    {"zeros", M, 0, 0.0, 0.0, 2, Kind::plus_zero},
    {"negative_zeros", M, 0, -0.0, -0.0, 2, Kind::minus_zero},
    {"mixed_zeros", M, 0, -0.0, 0.0, 2, Kind::plus_zero},
    {"largest_fractions_overflow", M, 0, max, max, 2, Kind::plus_infinity},
    {"opposite_largest_fractions", M, 0, max, -max, 2, Kind::nan},
    {"most_negative_fraction", M, 0, -max, 0.0, 2, Kind::minus_infinity},
    {"smallest_subnormal", M, 0, tiny, 0.0, 0, Kind::finite},
    {"opposite_subnormals", M, 0, tiny, -tiny, 1, Kind::finite},
    {"largest_subnormals", M, 0, largest_subnormal, largest_subnormal, 2, Kind::finite},
    {"smallest_normals", M, 0, smallest_normal, -smallest_normal, 2, Kind::finite},
    {"unnormalised_fractions", M, 0, -5.5, 1e6, 2, Kind::finite},

    // Heat capacities, ((d T + c) T + b) T + a per component; the count is
    // never read. Below, c1 and c2 are the two cubics.
    {"nan_temperature", Cp, quiet_nan, 0.79, 0.21, 2, Kind::nan},
    {"nan_temperature", Cv, negative_nan, 0.79, 0.21, 2, Kind::nan},
    {"nan_payload_in_z1", Cp, 300, quiet_nan, 0.21, 2, Kind::nan},
    {"signalling_nan_in_z2", Cv, 300, 0.79, signalling_nan, 2, Kind::nan},
    // d < 0: at +inf both cubics are -inf.
    {"infinite_temperature", Cp, inf, 1, 1, 2, Kind::minus_infinity},
    {"infinite_temperature", Cv, inf, 1, 1, 2, Kind::minus_infinity},
    {"infinite_temperature_zero_z2", Cp, inf, 1, 0, 2, Kind::nan},
    // At -inf both cubics are +inf.
    {"minus_infinite_temperature", Cp, -inf, 1, 1, most_negative, Kind::plus_infinity},
    {"minus_infinite_temperature", Cv, -inf, 1, 1, largest, Kind::plus_infinity},
    {"minus_infinite_temperature_opposite_z", Cp, -inf, 0.5, -0.5, 2, Kind::nan},
    {"largest_temperature", Cp, max, 1, 1, 2, Kind::minus_infinity},
    {"most_negative_temperature", Cv, -max, 1, 1, 2, Kind::plus_infinity},
    // At T = +-0 each cubic is exactly a; the zero fractions then give +0.
    {"zero_temperature_zero_z", Cp, 0.0, 0.0, 0.0, 2, Kind::plus_zero},
    {"zero_temperature_zero_z", Cv, 0.0, 0.0, 0.0, 2, Kind::finite},
    {"negative_zeros", Cp, -0.0, -0.0, -0.0, 2, Kind::minus_zero},
    {"negative_zeros", Cv, -0.0, -0.0, -0.0, 2, Kind::finite},
    {"negative_zero_fractions", Cp, 300, -0.0, -0.0, 2, Kind::minus_zero},
    {"largest_fractions", Cp, 300, max, max, 2, Kind::finite},
    {"opposite_largest_fractions", Cv, 300, max, -max, 2, Kind::finite},
    {"subnormal_temperature", Cp, tiny, 0.79, 0.21, 2, Kind::finite},
    {"subnormal_fractions", Cp, 300, largest_subnormal, tiny, 2, Kind::finite},
    {"negative_temperature", Cv, -1e6, 1, 0, 2, Kind::finite},
    {"zero_count", Cp, 300, 0.79, 0.21, 0, Kind::finite},
    {"most_negative_count", Cv, 300, 0.79, 0.21, most_negative, Kind::finite},
    {"largest_count", Cp, 300, 0.79, 0.21, largest, Kind::finite},

    // Enthalpy, (S 0.001) (T - 273.15f), S the sum over the first count
    // rows from +0. A count of 0 or below sums nothing: the result is a zero
    // signed like T - 273.15f, or NaN for a T that is not finite.
    {"most_negative_count", H, 300, quiet_nan, quiet_nan, most_negative, Kind::plus_zero},
    {"next_to_most_negative_count", H, 300, 0.79, 0.21, most_negative + 1, Kind::plus_zero},
    {"minus_one_below_reference", H, 100, 0.79, 0.21, -1, Kind::minus_zero},
    {"zero_count_at_reference", H, reference_temperature, 0.79, 0.21, 0, Kind::plus_zero},
    {"zero_count_nan_temperature", H, quiet_nan, 0.79, 0.21, 0, Kind::nan},
    {"zero_count_infinite_temperature", H, inf, 0.79, 0.21, 0, Kind::nan},
    {"zero_count_minus_infinite_temperature", H, -inf, 0.79, 0.21, 0, Kind::nan},
    {"zero_count_negative_zero_temperature", H, -0.0, 0.79, 0.21, 0, Kind::minus_zero},
    {"one_row_ignores_nan_z2", H, 300, 1, quiet_nan, 1, Kind::finite},
    {"two_rows_read_nan_z2", H, 300, 1, quiet_nan, 2, Kind::nan},
    {"at_reference", H, reference_temperature, 1, 1, 2, Kind::plus_zero},
    {"at_reference_negative_fractions", H, reference_temperature, -1, -1, 2, Kind::minus_zero},
    {"at_reference_infinite_fraction", H, reference_temperature, inf, 0, 1, Kind::nan},
    // At T = 0 the polynomial is exactly A.
    {"zero_temperature", H, 0.0, 1, 0.21, 1, Kind::finite},
    // T^2 and T^3 overflow: C T^2 = +inf, D T^3 = -inf.
    {"largest_temperature", H, max, 0.79, 0.21, 2, Kind::nan},
    {"infinite_temperature", H, inf, 0.79, 0.21, 2, Kind::nan},
    // At -inf every term is +inf (B, D < 0), times -inf.
    {"minus_infinite_temperature", H, -inf, 1, 0.21, 1, Kind::minus_infinity},
    {"minus_infinite_temperature_two_rows", H, -inf, 1, 1, 2, Kind::minus_infinity},
    {"largest_fractions", H, 300, max, max, 2, Kind::plus_infinity},
    {"opposite_largest_fractions", H, 300, max, -max, 2, Kind::nan},
    {"negative_zero_fractions", H, 300, -0.0, -0.0, 2, Kind::plus_zero},
    {"subnormal_temperature", H, tiny, 0.79, 0.21, 2, Kind::finite},
    {"count_three", H, 300, 0.79, 0.21, 3, Kind::finite},
    {"largest_count", H, 300, 0.79, 0.21, largest, Kind::finite},

    // Viscosity, 0.001 sum of 10^((1/T - 1/T0) B) z from +0. A count of 0 or
    // below gives +0 and reads no temperature.
    {"most_negative_count_nan_temperature", V, quiet_nan, quiet_nan, 0.21, most_negative, Kind::plus_zero},
    {"minus_one_minus_infinite_temperature", V, -inf, 0.79, 0.21, -1, Kind::plus_zero},
    {"zero_count_zero_temperature", V, 0.0, 0.79, 0.21, 0, Kind::plus_zero},
    // 1/+0 = +inf: the exponent is +inf, the power +inf.
    {"zero_temperature", V, 0.0, 1, 0.21, 1, Kind::plus_infinity},
    {"zero_temperature_zero_fraction", V, 0.0, 0, 0.21, 1, Kind::nan},
    // 1/-0 = -inf: the power is +0.
    {"negative_zero_temperature", V, -0.0, 1, 0.21, 1, Kind::plus_zero},
    {"negative_zero_temperature_negative_fraction", V, -0.0, -1, 0.21, 1, Kind::plus_zero},
    {"negative_zero_temperature_infinite_fraction", V, -0.0, inf, 0.21, 1, Kind::nan},
    // 1/T overflows for a subnormal T.
    {"subnormal_temperature", V, tiny, 1, 0.21, 1, Kind::plus_infinity},
    {"tiny_temperature", V, 1e-300, 1, 0.21, 1, Kind::plus_infinity},
    {"negative_temperature", V, -1, 1, 0.21, 1, Kind::finite},
    {"small_negative_temperature_underflows", V, -1e-3, 1, 0.21, 1, Kind::plus_zero},
    {"infinite_temperature", V, inf, 0.79, 0.21, 2, Kind::finite},
    {"minus_infinite_temperature", V, -inf, 0.79, 0.21, 2, Kind::finite},
    {"largest_temperature", V, max, 0.79, 0.21, 2, Kind::finite},
    {"most_negative_temperature", V, -max, 0.79, 0.21, 2, Kind::finite},
    {"nan_temperature", V, negative_nan, 0.79, 0.21, 1, Kind::nan},
    {"two_rows_read_nan_z2", V, 300, 1, quiet_nan, 2, Kind::nan},
    {"one_row_ignores_nan_z2", V, 300, 1, quiet_nan, 1, Kind::finite},
    {"largest_fractions_overflow", V, 50, max, max, 2, Kind::plus_infinity},
    {"opposite_largest_fractions", V, 300, max, -max, 2, Kind::finite},
    {"negative_zero_fractions", V, 300, -0.0, -0.0, 2, Kind::plus_zero},
    {"count_three", V, 300, 0.79, 0.21, 3, Kind::finite},
    {"largest_count", V, 300, 0.79, 0.21, largest, Kind::finite},
};
// clang-format on

class HostileInputs : public testing::TestWithParam<Row> {};

TEST_P(HostileInputs, GiveTheIeeeResult) {
  const Row &row = GetParam();
  GuardedCall call;
  call.routine = row.routine;
  call.temperature = row.T;
  call.fractions.assign({row.z1, row.z2});
  call.reads_count = true;
  call.count = row.count;
  if (row.routine->reads_count) {
    const int rows_read = reference::rows_summed(row.count);
    call.fractions.resize(static_cast<std::size_t>(rows_read));
    call.reads_temperature = row.routine == H || rows_read > 0;
  }

  // The sentinel is a NaN with a payload no row produces.
  const double sentinel = std::bit_cast<double>(std::uint64_t{0x7ff8badc0ffee000});
  const double result = kavendil::test::perform(call, {}, sentinel);
  const double z[2] = {row.z1, row.z2};
  const double want = reference::expected(*row.routine, row.T, z, row.count);
  EXPECT_NE(kavendil::test::bits(result), kavendil::test::bits(sentinel))
      << "the call left Y(IOUT) as it was";
  EXPECT_EQ(kind_name(kind_of(result)), kind_name(row.kind)) << "result " << result;
  EXPECT_EQ(kind_name(kind_of(want)), kind_name(row.kind)) << "formula " << want;
  if (!std::isnan(want)) {
    EXPECT_EQ(kavendil::test::bits(result), kavendil::test::bits(want))
        << "result " << result << ", formula " << want;
  }
}

std::string row_name(const testing::TestParamInfo<Row> &row) {
  return std::string(row.param.routine->name) + "_" + row.param.label;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInputs, testing::ValuesIn(rows), row_name);

} // namespace
