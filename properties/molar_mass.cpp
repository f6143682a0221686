// Mean molar mass of the nitrogen-oxygen mixture, g/mol:
//   M = z1 * 28.013 + z2 * 31.999
// Both fractions are always read; they are neither normalised nor checked.
#include "properties.h"

namespace kavendil {
namespace {

// Molar masses in g/mol, component order; the nearest doubles of the decimals.
struct MolarMass {
  double M;
};
constexpr MolarMass molar_masses[component_rows] = {
    {28.013}, // 1, nitrogen
    {31.999}, // 2, oxygen
};

} // namespace

void PUAVMOLW(const double *Z, const std::int64_t * /*N*/, double *RES, void * /*ARG7*/) {
  const double z1 = Z[0];
  const double z2 = Z[1];
  // Both products first, then their sum.
  *RES = z1 * molar_masses[0].M + z2 * molar_masses[1].M;
}

} // namespace kavendil
