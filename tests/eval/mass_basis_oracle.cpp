// mass_basis_oracle T z1 z2 count: what kavendil-eval --csv --basis mass
// must print for that state before the viscosity: T, the molar mass, then
// cp, cv and H per kilogram (their values in kJ per mole times 1000 g/kg,
// divided by the molar mass), each from the reference formulas and written
// as the shortest text that reads back.
#include "reference_formulas.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace reference = kavendil::test::reference;

namespace {

void print(double value, const char *after) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::printf("%.*s%s", static_cast<int>(end - text), text, after);
}

} // namespace

int main(int argc, char **argv) {
  double v[4] = {};
  for (int i = 0; argc == 5 && i < 4; ++i) {
    const char *arg = argv[i + 1];
    if (std::from_chars(arg, arg + std::strlen(arg), v[i]).ptr != arg + std::strlen(arg)) {
      argc = 0;
    }
  }
  if (argc != 5) {
    std::fprintf(stderr, "usage: mass_basis_oracle T z1 z2 count\n");
    return 2;
  }
  const double T = v[0], z1 = v[1], z2 = v[2];
  const auto count = static_cast<std::int64_t>(v[3]);
  const double M = reference::molar_mass(z1, z2);
  print(T, ",");
  print(M, ",");
  print(reference::cp(T, z1, z2) * 1000.0 / M, ",");
  print(reference::cv(T, z1, z2) * 1000.0 / M, ",");
  print(reference::enthalpy(T, z1, z2, count) * 1000.0 / M, "\n");
  return 0;
}
