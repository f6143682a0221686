// Molar enthalpy of the nitrogen-oxygen mixture relative to 273.15 K, kJ/mol,
// over the first n components:
//   S = sum_i z_i (A_i + B_i T + C_i T^2 + D_i T^3)      J/(mol K)
//   H = (S * 0.001) * (T - 273.1499938964844)
// This is the mixture heat capacity at T times the distance from the
// reference, not its integral. A count of 0 or below gives S = 0; a count
// above 2 sums the two rows of the table and reads no third fraction.
#include "properties.h"

namespace kavendil {
namespace {

// A + B T + C T^2 + D T^3 in J/(mol K). A is the single-precision value of
// 31.15 (28.106) widened to double; B, C, D are the nearest doubles.
struct Polynomial {
  double A, B, C, D;
};
constexpr Polynomial polynomials[component_rows] = {
    {31.149999618530273, -0.01356, 2.679e-05, -1.168e-08},  // 1, nitrogen
    {28.106000900268555, -3.68e-06, 1.745e-05, -1.065e-08}, // 2, oxygen
};
static_assert(polynomials[0].A == double(31.15f));
static_assert(polynomials[1].A == double(28.106f));

constexpr double joule_to_kilojoule = 0.001;
// The single-precision value of 273.15 widened to double, not 273.15 itself.
constexpr double reference_temperature = 273.1499938964844;
static_assert(reference_temperature == double(273.15f));

// The order of operations. The correlation leaves the order of the four terms
// and of the component sum open; this library fixes one, and its results are
// the bits of exactly this order:
//   T2 = T*T, T3 = T2*T
//   p_i = ((A_i + B_i*T) + C_i*T2) + D_i*T3      terms left to right
//   S = (0 + z_1*p_1) + z_2*p_2                  components in table order
//   H = (S * 0.001) * (T - 273.1499938964844)    scale first, then the distance
// Another order may differ by a few ulps of the terms' own size, not of H:
// |T - Tref| * 0.001 * sum |z_i * term|, which near a root of a polynomial
// (about 2294.3 K for nitrogen) is thousands of ulps of H.
double polynomial(const Polynomial &p, double T, double T2, double T3) {
  return p.A + p.B * T + p.C * T2 + p.D * T3;
}

} // namespace

void PUGENTHM(const double *T, const double * /*S2*/, const double *Z, const std::int64_t *N,
              double *RES, void * /*ARG7*/) {
  const double t = *T;
  const std::int64_t n = *N < component_rows ? *N : component_rows;
  const double t2 = t * t;
  const double t3 = t2 * t;
  double S = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    S += Z[i] * polynomial(polynomials[i], t, t2, t3);
  }
  *RES = (S * joule_to_kilojoule) * (t - reference_temperature);
}

} // namespace kavendil
