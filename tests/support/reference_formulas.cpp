#include "reference_formulas.h"

#include "module_under_test.h"

namespace kavendil::test::reference {

double molar_mass(double z1, double z2) {
  const double nitrogen = z1 * nitrogen_molar_mass;
  const double oxygen = z2 * oxygen_molar_mass;
  return nitrogen + oxygen;
}

double cubic(const Cubic &k, double T) {
  double value = k.d * T;
  value = value + k.c;
  value = value * T;
  value = value + k.b;
  value = value * T;
  return value + k.a;
}

double cp(double T, double z1, double z2) {
  const double nitrogen = cubic(nitrogen_cubic, T) * z1;
  const double oxygen = cubic(oxygen_cubic, T) * z2;
  return nitrogen + oxygen;
}

double cv(double T, double z1, double z2) { return cp(T, z1, z2) - cv_offset; }

double enthalpy_polynomial(const EnthalpyRow &row, double T) {
  return row.A + row.B * T + row.C * (T * T) + row.D * (T * T * T);
}

double enthalpy(double T, double z1, double z2, std::int64_t count) {
  double S = 0.0;
  if (count >= 1) {
    S = S + z1 * enthalpy_polynomial(nitrogen_enthalpy, T);
  }
  if (count >= 2) {
    S = S + z2 * enthalpy_polynomial(oxygen_enthalpy, T);
  }
  return (S * 0.001) * (T - reference_temperature);
}

double viscosity_component(const ViscosityRow &row, double T) {
  const double r = 1.0 / T;
  const double difference = r - 1.0 / row.T0;
  const double exponent = difference * row.B;
  return runtime_pow(10.0, exponent);
}

double viscosity(double T, double z1, double z2, std::int64_t count) {
  double S = 0.0;
  if (count >= 1) {
    S = S + viscosity_component(nitrogen_viscosity, T) * z1;
  }
  if (count >= 2) {
    S = S + viscosity_component(oxygen_viscosity, T) * z2;
  }
  return S * 0.001;
}

} // namespace kavendil::test::reference
