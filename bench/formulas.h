// The five properties as plain inline code with the exports' seven
// arguments: what a host would have if it compiled the formulas into its own
// loop. Each reads the same positions as the export and evaluates the tests'
// reference formulas (tests/support/reference_formulas.h), which follow the
// module's order of operations, so they give the same bits (the benchmark
// checks this before it measures anything).
//
// Compiled with the module's strict arithmetic: no contraction, no fast-math.
#ifndef KAVENDIL_BENCH_FORMULAS_H
#define KAVENDIL_BENCH_FORMULAS_H

#include "reference_formulas.h"

#include <cmath>
#include <cstdint>

#if defined(_MSC_VER)
#define KAVENDIL_BENCH_INLINE __forceinline
#define KAVENDIL_BENCH_NOINLINE __declspec(noinline)
#else
#define KAVENDIL_BENCH_INLINE inline __attribute__((always_inline))
#define KAVENDIL_BENCH_NOINLINE __attribute__((noinline))
#endif

namespace kavendil::bench {

namespace reference = kavendil::test::reference;

// The seven arguments as the host passes them (see kavendil.h).
#define KAVENDIL_BENCH_ARGS                                                                        \
  const double *X, const std::int64_t *N, double *Y, const void * /*ARG4*/,                        \
      const std::int64_t *IDX, const std::int64_t *IOUT, void * /*ARG7*/

// IDX(1) names z1.
struct MolarMass {
  static constexpr auto slot = &host::Exports::molar_mass;
  static constexpr const char *name = "molar_mass";
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    static_cast<void>(N);
    const double *z = X + (IDX[0] - 1);
    Y[*IOUT - 1] = reference::molar_mass(z[0], z[1]);
  }
};

// IDX(1) names T, IDX(3) z1.
struct HeatCapacity {
  static constexpr auto slot = &host::Exports::heat_capacity;
  static constexpr const char *name = "heat_capacity";
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    static_cast<void>(N);
    const double *z = X + (IDX[2] - 1);
    Y[*IOUT - 1] = reference::cp(X[IDX[0] - 1], z[0], z[1]);
  }
};

struct HeatCapacityCv {
  static constexpr auto slot = &host::Exports::heat_capacity_cv;
  static constexpr const char *name = "heat_capacity_cv";
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    static_cast<void>(N);
    const double *z = X + (IDX[2] - 1);
    Y[*IOUT - 1] = reference::cv(X[IDX[0] - 1], z[0], z[1]);
  }
};

struct Enthalpy {
  static constexpr auto slot = &host::Exports::enthalpy;
  static constexpr const char *name = "enthalpy";
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    const double *z = X + (IDX[2] - 1);
    Y[*IOUT - 1] = reference::enthalpy(X[IDX[0] - 1], z[0], z[1], *N);
  }
};

// The C library's pow, as the module calls it.
KAVENDIL_BENCH_INLINE double power(double base, double exponent) {
  return std::pow(base, exponent);
}

struct Viscosity {
  static constexpr auto slot = &host::Exports::viscosity;
  static constexpr const char *name = "viscosity";
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    const double *z = X + (IDX[2] - 1);
    Y[*IOUT - 1] = reference::viscosity_with(power, X[IDX[0] - 1], z[0], z[1], *N);
  }
};

#undef KAVENDIL_BENCH_ARGS

} // namespace kavendil::bench

#endif
