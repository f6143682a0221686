// The five correlations written out again, independently of the module, in
// the operation order the module documents, for the reliability tests and
// the fuzz target. Compiled with the same strict arithmetic as the module
// (no contraction, no fast-math), they give the same bits for every input.
#ifndef KAVENDIL_TESTS_REFERENCE_FORMULAS_H
#define KAVENDIL_TESTS_REFERENCE_FORMULAS_H

#include <math.h>

#include <cstdint>

namespace kavendil::reference {

// The C runtime's pow through a pointer the compiler cannot see through, so
// nothing folds or rewrites it: the same function the module calls.
inline double (*volatile runtime_pow)(double, double) = &::pow;

// Molar mass, g/mol: both products first, then their sum.
inline double molar_mass(double z1, double z2) { return z1 * 28.013 + z2 * 31.999; }

// Heat capacity, kJ/(mol K): each cubic in nested form from the cubic
// coefficient down; each product, then the sum, nitrogen first.
inline double heat_capacity(double T, double z1, double z2) {
  const double c1 = ((-1.168e-11 * T + 2.679e-08) * T + -1.356e-05) * T + 0.03115;
  const double c2 = ((-1.065e-11 * T + 1.745e-08) * T + -3.68e-09) * T + 0.028106;
  return c1 * z1 + c2 * z2;
}

inline double heat_capacity_cv(double T, double z1, double z2) {
  return heat_capacity(T, z1, z2) - 0.00813433;
}

// The number of table rows a count sums over: none for a count of 0 or
// below; a count above 2 sums the two rows there are.
inline int rows_summed(std::int64_t count) { return count <= 0 ? 0 : count >= 2 ? 2 : 1; }

// Enthalpy, kJ/mol: per component A + B T + C T^2 + D T^3, terms left to
// right with T^2 = T T and T^3 = T^2 T, components in order from S = +0;
// then (S 0.001) (T - 273.15f). z holds rows_summed(count) fractions.
inline double enthalpy(double T, const double *z, std::int64_t count) {
  constexpr double A[2] = {31.149999618530273, 28.106000900268555};
  constexpr double B[2] = {-0.01356, -3.68e-06};
  constexpr double C[2] = {2.679e-05, 1.745e-05};
  constexpr double D[2] = {-1.168e-08, -1.065e-08};
  const double T2 = T * T;
  const double T3 = T2 * T;
  double S = 0.0;
  for (int i = 0; i < rows_summed(count); ++i) {
    S += z[i] * (A[i] + B[i] * T + C[i] * T2 + D[i] * T3);
  }
  return (S * 0.001) * (T - 273.1499938964844);
}

// Viscosity, Pa s: from S = +0, add 10^((1/T - 1/T0) B) z per component;
// then S 0.001. T is not used when no row is summed.
inline double viscosity(double T, const double *z, std::int64_t count) {
  constexpr double B[2] = {90.30000305175781, 85.68000030517578};
  constexpr double T0[2] = {46.13999938964844, 51.5};
  double S = 0.0;
  if (rows_summed(count) > 0) {
    const double r = 1.0 / T;
    for (int i = 0; i < rows_summed(count); ++i) {
      S += runtime_pow(10.0, (r - 1.0 / T0[i]) * B[i]) * z[i];
    }
  }
  return S * 0.001;
}

} // namespace kavendil::reference

#endif
