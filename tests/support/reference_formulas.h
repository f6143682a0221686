// The correlations written out a second time, independently of the module,
// in the operation order the module must follow. Expected values in the tests
// come from these (or from exact values), never from the module itself.
//
// Every constant is repeated here from the published tables, so a constant
// changed in the module shows up as a mismatch.
#ifndef KAVENDIL_TESTS_REFERENCE_FORMULAS_H
#define KAVENDIL_TESTS_REFERENCE_FORMULAS_H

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
inline constexpr double reference_temperature = 273.1499938964844;

// Viscosity rows: B and T0 (K) are single-precision values widened to double.
struct ViscosityRow {
  double B, T0;
};
inline constexpr ViscosityRow nitrogen_viscosity = {90.30000305175781, 46.13999938964844};
inline constexpr ViscosityRow oxygen_viscosity = {85.68000030517578, 51.5};

// M = z1 * 28.013 + z2 * 31.999: both products, then the sum.
double molar_mass(double z1, double z2);

// ((d T + c) T + b) T + a.
double cubic(const Cubic &k, double T);

// c_1(T) z1 + c_2(T) z2: each product, then the sum, nitrogen first.
double cp(double T, double z1, double z2);

// cp(T, z1, z2) - 0.00813433, the constant taken from the finished sum.
double cv(double T, double z1, double z2);

// A + B T + C T^2 + D T^3 (the term order is free for the enthalpy).
double enthalpy_polynomial(const EnthalpyRow &row, double T);

// (S * 0.001) * (T - 273.1499938964844) with S summed over the first count
// rows; a count of 0 or below sums nothing, a count above 2 sums both rows.
double enthalpy(double T, double z1, double z2, std::int64_t count);

// 10 ^ ((1/T - 1/T0) B): the reciprocal difference, then the product; the
// power by the C runtime's pow.
double viscosity_component(const ViscosityRow &row, double T);

// (sum_i mu_i z_i) * 0.001 over the first count rows, nitrogen first; a count
// of 0 or below gives +0 without looking at T, above 2 sums both rows.
double viscosity(double T, double z1, double z2, std::int64_t count);

} // namespace kavendil::test::reference

#endif
