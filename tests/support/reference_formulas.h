// The correlations written out a second time, independently of the module,
// in the operation order the module must follow. Expected values in the tests
// come from these (or from exact values), never from the module itself. The
// benchmarks compile the same functions inline as the floor a call is
// measured against.
//
// Every constant is repeated here from the published tables, so a constant
// changed in the module shows up as a mismatch. Everything that includes this
// header must compile with the module's strict arithmetic
// (kavendil_exact_arithmetic): no contraction, no fast-math.
#ifndef KAVENDIL_TESTS_REFERENCE_FORMULAS_H
#define KAVENDIL_TESTS_REFERENCE_FORMULAS_H

#include "exports.h"

#include <cstdint>

namespace kavendil::test::reference {

// Molar masses, g/mol: the nearest doubles of 28.013 and 31.999.
inline constexpr double nitrogen_molar_mass = 28.013;
inline constexpr double oxygen_molar_mass = 31.999;

// Heat-capacity cubics, kJ/(mol K): c(T) = a + b T + c T^2 + d T^3.
struct Cubic {
  double a, b, c, d;
};
inline constexpr Cubic nitrogen_cubic = {0.03115, -1.356e-05, 2.679e-08, -1.168e-11};
inline constexpr Cubic oxygen_cubic = {0.028106, -3.68e-09, 1.745e-08, -1.065e-11};
inline constexpr double cv_offset = 0.00813433;

// Enthalpy rows, J/(mol K); A is a single-precision value widened to double.
struct EnthalpyRow {
  double A, B, C, D;
};
inline constexpr EnthalpyRow nitrogen_enthalpy = {31.149999618530273, -0.01356, 2.679e-05,
                                                  -1.168e-08};
inline constexpr EnthalpyRow oxygen_enthalpy = {28.106000900268555, -3.68e-06, 1.745e-05,
                                                -1.065e-08};
inline constexpr double joule_to_kilojoule = 0.001;
inline constexpr double reference_temperature = 273.1499938964844;

// Viscosity rows: B and T0 (K) are single-precision values widened to double.
struct ViscosityRow {
  double B, T0;
};
inline constexpr ViscosityRow nitrogen_viscosity = {90.30000305175781, 46.13999938964844};
inline constexpr ViscosityRow oxygen_viscosity = {85.68000030517578, 51.5};

// The number of table rows a count sums over: none for a count of 0 or
// below, both rows for a count above 2.
inline int rows_summed(std::int64_t count) { return count <= 0 ? 0 : count >= 2 ? 2 : 1; }

// M = z1 * 28.013 + z2 * 31.999: both products, then the sum.
inline double molar_mass(double z1, double z2) {
  const double nitrogen = z1 * nitrogen_molar_mass;
  const double oxygen = z2 * oxygen_molar_mass;
  return nitrogen + oxygen;
}

// ((d T + c) T + b) T + a.
inline double cubic(const Cubic &k, double T) {
  double value = k.d * T;
  value = value + k.c;
  value = value * T;
  value = value + k.b;
  value = value * T;
  return value + k.a;
}

// c_1(T) z1 + c_2(T) z2: each product, then the sum, nitrogen first.
inline double cp(double T, double z1, double z2) {
  const double nitrogen = cubic(nitrogen_cubic, T) * z1;
  const double oxygen = cubic(oxygen_cubic, T) * z2;
  return nitrogen + oxygen;
}

// cp(T, z1, z2) - 0.00813433, the constant taken from the finished sum.
inline double cv(double T, double z1, double z2) { return cp(T, z1, z2) - cv_offset; }

// ((A + B T) + C T2) + D T3 with T2 = T T and T3 = T2 T: the fixed order.
inline double enthalpy_polynomial(const EnthalpyRow &row, double T) {
  const double T2 = T * T;
  const double T3 = T2 * T;
  double value = row.A + row.B * T;
  value = value + row.C * T2;
  return value + row.D * T3;
}

// (S * 0.001) * (T - 273.1499938964844), S = 0 + z1 p1(T) + z2 p2(T) over
// the rows_summed(count) first rows, in table order.
inline double enthalpy(double T, double z1, double z2, std::int64_t count) {
  const int rows = rows_summed(count);
  double S = 0.0;
  if (rows >= 1) {
    S = S + z1 * enthalpy_polynomial(nitrogen_enthalpy, T);
  }
  if (rows >= 2) {
    S = S + z2 * enthalpy_polynomial(oxygen_enthalpy, T);
  }
  return (S * joule_to_kilojoule) * (T - reference_temperature);
}

// (1/T - 1/T0) B: the reciprocal difference, then the product.
inline double viscosity_exponent(const ViscosityRow &row, double T) {
  const double r = 1.0 / T;
  const double difference = r - 1.0 / row.T0;
  return difference * row.B;
}

// (sum_i pow(10, e_i) z_i) * 0.001 over the first count rows, nitrogen
// first; a count of 0 or below gives +0 without looking at T, above 2 sums
// both rows. pow is the power function to use.
template <typename Pow>
inline double viscosity_with(Pow pow, double T, double z1, double z2, std::int64_t count) {
  const int rows = rows_summed(count);
  double S = 0.0;
  if (rows >= 1) {
    S = S + pow(10.0, viscosity_exponent(nitrogen_viscosity, T)) * z1;
  }
  if (rows >= 2) {
    S = S + pow(10.0, viscosity_exponent(oxygen_viscosity, T)) * z2;
  }
  return S * 0.001;
}

// 10 ^ ((1/T - 1/T0) B), the power by the C runtime's pow the module calls.
double viscosity_component(const ViscosityRow &row, double T);

// viscosity_with the C runtime's pow.
double viscosity(double T, double z1, double z2, std::int64_t count);

// The same enthalpy and viscosity with the fractions read from z, which
// holds only the rows_summed(count) fractions the count sums over.
double enthalpy(double T, const double *z, std::int64_t count);
double viscosity(double T, const double *z, std::int64_t count);

// What the export in this entry of the export table gives for T, the
// fractions at z (as many as it reads) and the count.
double expected(const host::ExportInfo &routine, double T, const double *z, std::int64_t count);

} // namespace kavendil::test::reference

#endif
