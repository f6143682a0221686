// A C++ host of the kavendil module, linked through find_package(kavendil).
// kavendil.hpp gives each property as a function of T and z, and all five of
// a state at once; here the viscosity of liquid nitrogen and oxygen, where
// that correlation holds, and the properties of air.
#include "kavendil.hpp"

#include <cstdio>

int main() {
  const double liquid[] = {65.0, 70.0, 75.0, 80.0};
  std::printf("%6s %16s %16s\n", "T [K]", "mu N2 [Pa s]", "mu O2 [Pa s]");
  for (double t : liquid) {
    // Nitrogen alone: a count of 1 sums its row only.
    std::printf("%6.1f %16.6e %16.6e\n", t, kavendil::viscosity(t, 1.0, 0.0, 1),
                kavendil::viscosity(t, 0.0, 1.0));
  }

  const double gas[] = {300.0, 500.0};
  for (double t : gas) {
    const kavendil::Properties air = kavendil::all(t, 0.79, 0.21);
    std::printf("air at %.0f K: H = %.6f kJ/mol (relative to 273.15 K), cp = %.8f kJ/(mol K)\n", t,
                air.enthalpy, air.cp);
  }
  return 0;
}
