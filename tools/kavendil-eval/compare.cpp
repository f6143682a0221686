#include "compare.h"

#include "text.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace kavendil::eval {
namespace {

// Temperatures: log-spaced from the smallest subnormal to the largest double
// (where the cubics overflow and the reciprocals underflow), linearly spaced
// over the temperatures of use, and the values where something happens.
std::vector<double> grid_temperatures() {
  constexpr int log_points = 10000;
  constexpr int linear_points = 10000;
  constexpr double linear_step = 0.5; // K, up to 5000 K
  const double low = std::log10(std::numeric_limits<double>::denorm_min());
  const double high = std::log10(std::numeric_limits<double>::max());
  std::vector<double> T;
  T.reserve(log_points + linear_points + 16);
  for (int k = 0; k < log_points; ++k) {
    T.push_back(std::pow(10.0, low + (high - low) * k / (log_points - 1)));
  }
  for (int k = 1; k <= linear_points; ++k) {
    T.push_back(linear_step * k);
  }
  const double special[] = {
      0.0,
      -0.0,
      -1.0,
      -300.0,
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      46.13999938964844, // the viscosity's reference temperatures
      51.5,
      273.1499938964844, // the enthalpy's reference temperature
      273.15,
  };
  T.insert(T.end(), std::begin(special), std::end(special));
  return T;
}

struct Composition {
  double z1, z2;
};
constexpr Composition compositions[] = {
    {0.79, 0.21}, {1.0, 0.0}, {0.0, 1.0},    {0.5, 0.5},
    {0.0, 0.0},   {1.0, 1.0}, {-0.25, 1.25}, {0.3, 0.2},
};
constexpr std::int64_t counts[] = {0, 1, 2};

// Distance in ulps along the ordered doubles, -0 and +0 one apart; a NaN
// against a number is infinitely far, two NaNs are equal.
double distance(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) ? 0.0 : std::numeric_limits<double>::infinity();
  }
  constexpr std::uint64_t sign = 0x8000000000000000ULL;
  const auto key = [](double v) {
    const std::uint64_t bits = bits_of(v);
    return (bits & sign) != 0 ? ~bits : bits | sign; // +0 right above -0
  };
  const std::uint64_t ka = key(a);
  const std::uint64_t kb = key(b);
  return static_cast<double>(ka > kb ? ka - kb : kb - ka);
}

double call(const host::Exports &exports, const host::ExportInfo &info, double T,
            const Composition &z, std::int64_t count) {
  const double fill = double_of(0x7ff8dead0000beefULL);
  const double X[5] = {T, fill, z.z1, z.z2, fill};
  double Y[3] = {fill, fill, fill};
  const std::int64_t state[3] = {1, 2, 3};
  const std::int64_t composition[3] = {3, 1, 1};
  const std::int64_t out = 2;
  (exports.*(info.slot))(X, &count, Y, nullptr,
                         info.layout == host::Layout::state ? state : composition, &out, nullptr);
  return Y[1];
}

struct Largest {
  double ulps = 0.0;
  double T = 0.0;
  Composition z{};
  std::int64_t count = 0;
  double mine = 0.0;
  double theirs = 0.0;
};

} // namespace

int run_compare(const host::Exports &module, const host::Exports &other,
                const std::string &other_path, std::uint64_t max_ulps) {
  const std::vector<double> temperatures = grid_temperatures();
  std::printf("other module: %s\n", other_path.c_str());
  std::printf("%-18s %8s %8s  %s\n", "export", "states", "differ", "largest difference");
  std::vector<Largest> largest(host::export_table.size());
  std::size_t beyond = 0;
  for (std::size_t k = 0; k < host::export_table.size(); ++k) {
    const host::ExportInfo &info = host::export_table[k];
    std::size_t states = 0;
    std::size_t differ = 0;
    for (const double T : temperatures) {
      for (const Composition &z : compositions) {
        for (const std::int64_t count : counts) {
          const double a = call(module, info, T, z, count);
          const double b = call(other, info, T, z, count);
          ++states;
          const double d = bits_of(a) == bits_of(b) ? 0.0 : distance(a, b);
          if (d == 0.0) {
            continue;
          }
          ++differ;
          if (d > static_cast<double>(max_ulps)) {
            ++beyond;
          }
          if (d > largest[k].ulps) {
            largest[k] = {d, T, z, count, a, b};
          }
        }
      }
    }
    std::printf("%-18s %8zu %8zu  %s\n", info.name, states, differ,
                ulps_text(largest[k].ulps).c_str());
  }
  for (std::size_t k = 0; k < largest.size(); ++k) {
    const Largest &l = largest[k];
    if (l.ulps > 0.0) {
      std::printf("largest difference of %s: T = %s, z = (%s, %s), count %lld:\n"
                  "  this module %s [%s], the other %s [%s]\n",
                  host::export_table[k].name, number(l.T).c_str(), number(l.z.z1).c_str(),
                  number(l.z.z2).c_str(), static_cast<long long>(l.count), number(l.mine).c_str(),
                  hex_bits(l.mine).c_str(), number(l.theirs).c_str(), hex_bits(l.theirs).c_str());
    }
  }
  if (beyond == 0) {
    std::printf("no difference exceeds %s\n", ulps_text(static_cast<double>(max_ulps)).c_str());
    return 0;
  }
  std::printf("%zu states differ by more than %s\n", beyond,
              ulps_text(static_cast<double>(max_ulps)).c_str());
  return 1;
}

} // namespace kavendil::eval
