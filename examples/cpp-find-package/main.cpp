// A C++ host of the kavendil module, linked through find_package(kavendil).
// It wraps the host-vector convention once, in a small function of T and
// z, and tabulates the viscosity of liquid nitrogen and oxygen, where that
// correlation holds, and the enthalpy of air.
#include "kavendil.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// One property at each temperature, for the mole fractions (z_N2, z_O2).
std::vector<double> evaluate(kavendil_routine routine, const std::vector<double> &temperatures,
                             std::array<double, 2> z, std::int64_t count = 2) {
  std::array<double, 4> x{0.0, 0.0, z[0], z[1]}; // T, second state input, z_N2, z_O2
  const std::array<std::int64_t, 3> positions{1, 2, 3};
  const std::int64_t result_position = 1;
  std::vector<double> results;
  results.reserve(temperatures.size());
  for (double t : temperatures) {
    x[0] = t;
    double y = 0.0;
    routine(x.data(), &count, &y, nullptr, positions.data(), &result_position, nullptr);
    results.push_back(y);
  }
  return results;
}

} // namespace

int main() {
  const std::vector<double> liquid{65.0, 70.0, 75.0, 80.0};
  const auto nitrogen = evaluate(XT48IF_PUGVISC, liquid, {1.0, 0.0}, 1);
  const auto oxygen = evaluate(XT48IF_PUGVISC, liquid, {0.0, 1.0});
  std::printf("%6s %16s %16s\n", "T [K]", "mu N2 [Pa s]", "mu O2 [Pa s]");
  for (std::size_t i = 0; i < liquid.size(); ++i) {
    std::printf("%6.1f %16.6e %16.6e\n", liquid[i], nitrogen[i], oxygen[i]);
  }

  const std::vector<double> gas{300.0, 500.0};
  const auto enthalpy = evaluate(XT48IF_PUGENTHM, gas, {0.79, 0.21});
  for (std::size_t i = 0; i < gas.size(); ++i) {
    std::printf("air at %.0f K: H = %.6f kJ/mol (relative to 273.15 K)\n", gas[i], enthalpy[i]);
  }
  return 0;
}
