/*
 * Evaluates the reference formulas that need the C runtime's pow or take their fractions from an
 * array, and picks the one matching an export by its slot.
 */
#include "reference_formulas.h"

#include "module_under_test.h"

namespace kavendil::test::reference {

double viscosity_component(const ViscosityRow &row, double T) {
  return runtime_pow(10.0, viscosity_exponent(row, T));
}

double viscosity(double T, double z1, double z2, std::int64_t count) {
  return viscosity_with(runtime_pow, T, z1, z2, count);
}

double enthalpy(double T, const double *z, std::int64_t count) {
  // With a count of 1, z[1] is not read; the 0.0 passed instead never enters the sum, because the
  // callee skips that row too.
  const int rows = rows_summed(count);
  return enthalpy(T, rows >= 1 ? z[0] : 0.0, rows >= 2 ? z[1] : 0.0, count);
}

double viscosity(double T, const double *z, std::int64_t count) {
  const int rows = rows_summed(count);
  return viscosity(T, rows >= 1 ? z[0] : 0.0, rows >= 2 ? z[1] : 0.0, count);
}

double expected(const host::ExportInfo &routine, double T, const double *z, std::int64_t count) {
  using host::Exports;
  // This and the two heat capacities ignore count, so z must hold two fractions even when count is
  // 0.
  if (routine.slot == &Exports::molar_mass) {
    return molar_mass(z[0], z[1]);
  }
  if (routine.slot == &Exports::heat_capacity) {
    return cp(T, z[0], z[1]);
  }
  if (routine.slot == &Exports::heat_capacity_cv) {
    return cv(T, z[0], z[1]);
  }
  if (routine.slot == &Exports::enthalpy) {
    return enthalpy(T, z, count);
  }
  // Any slot not matched above ends up here.
  return viscosity(T, z, count);
}

} // namespace kavendil::test::reference
