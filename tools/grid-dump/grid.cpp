#include "grid.h"

#include <cmath>
#include <limits>

namespace kavendil::grid {
namespace {

using limits = std::numeric_limits<double>;

// Temperatures over the whole double range: every binade from the smallest
// subnormal to the largest finite value (three points each, and one negative),
// two linear runs through the range where the correlations are used (a
// binary step, then a decimal one that is rounded at every point), and the
// values the formulas single out with their neighbours.
std::vector<double> temperatures() {
  std::vector<double> T;
  for (int e = limits::min_exponent - limits::digits; e < limits::max_exponent; ++e) {
    for (const double m : {1.0, 1.3, 1.7}) {
      T.push_back(std::ldexp(m, e));
    }
    T.push_back(-std::ldexp(1.5, e));
  }
  for (int k = 1; k <= 5000; ++k) {
    T.push_back(0.5 * k); // 0.5 K to 2500 K
  }
  for (int k = 0; k < 5000; ++k) {
    T.push_back(20.0 + 0.73 * k); // 20 K to about 3670 K
  }
  const double singled_out[] = {
      273.1499938964844, 273.15, 46.13999938964844, 46.14, 51.5, 77.0, 90.0, 300.0, 1.0};
  for (const double t : singled_out) {
    T.push_back(t);
    T.push_back(std::nextafter(t, 0.0));
    T.push_back(std::nextafter(t, limits::infinity()));
  }
  for (const double t : {0.0, -0.0, limits::infinity(), -limits::infinity(), limits::quiet_NaN(),
                         limits::min(), limits::denorm_min(), limits::max(), -limits::max()}) {
    T.push_back(t);
  }
  return T;
}

// Compositions at every temperature: air, the pure components, an even mix,
// none, and fractions that do not add up to one.
constexpr double compositions[][2] = {{0.79, 0.21}, {1.0, 0.0}, {0.0, 1.0},
                                      {0.5, 0.5},   {0.0, 0.0}, {0.3, 0.9}};

// Fractions for a composition grid at a few temperatures (the molar mass
// reads nothing else): sixteenths from -1/4 to 5/4, then extremes.
std::vector<double> fractions() {
  std::vector<double> z;
  for (int k = -4; k <= 20; ++k) {
    z.push_back(k / 16.0);
  }
  for (const double v :
       {0.1, 1e-310, limits::max(), limits::infinity(), -limits::infinity(), limits::quiet_NaN()}) {
    z.push_back(v);
  }
  return z;
}

} // namespace

std::vector<State> states(const std::vector<State> &extra) {
  std::vector<State> all;
  for (const double T : temperatures()) {
    for (const auto &z : compositions) {
      all.push_back({T, z[0], z[1]});
    }
  }
  const std::vector<double> z = fractions();
  for (const double T : {77.0, 300.0, 1000.0}) {
    for (const double z1 : z) {
      for (const double z2 : z) {
        all.push_back({T, z1, z2});
      }
    }
  }
  all.insert(all.end(), extra.begin(), extra.end());
  return all;
}

double call(const host::Exports &exports, const Column &column, const State &state) {
  const double fill = limits::quiet_NaN();
  const double X[5] = {state.T, 0.0, state.z1, state.z2, fill};
  double Y[3] = {fill, fill, fill};
  const std::int64_t positions[3] = {1, 2, 3};
  const std::int64_t composition[1] = {3};
  const std::int64_t out = 2;
  const bool composition_only = column.info->layout == host::Layout::composition;
  (exports.*column.info->slot)(X, &column.count, Y, nullptr,
                               composition_only ? composition : positions, &out, nullptr);
  return Y[1];
}

std::vector<Column> columns() {
  std::vector<Column> all;
  for (const auto &entry : host::export_table) {
    if (entry.reads_count) {
      for (std::int64_t n = 0; n <= 2; ++n) {
        all.push_back({&entry, n});
      }
    } else {
      all.push_back({&entry, 2});
    }
  }
  return all;
}

} // namespace kavendil::grid
