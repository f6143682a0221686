// The five properties written out again as plain inline code with the
// exports' seven arguments: what a host would have if it compiled the
// formulas into its own loop. They read the same positions, use the same
// constants and the same order of operations as the module, so they give the
// same bits (the benchmark checks this before it measures anything).
//
// Compiled with the module's strict arithmetic: no contraction, no fast-math.
#ifndef KAVENDIL_BENCH_FORMULAS_H
#define KAVENDIL_BENCH_FORMULAS_H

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

// The seven arguments as the host passes them (see kavendil.h).
#define KAVENDIL_BENCH_ARGS                                                                        \
  const double *X, const std::int64_t *N, double *Y, const void * /*ARG4*/,                        \
      const std::int64_t *IDX, const std::int64_t *IOUT, void * /*ARG7*/

// M = z1 * 28.013 + z2 * 31.999; IDX(1) names z1.
struct MolarMass {
  static constexpr const char *name = "molar_mass";
  static constexpr bool state_layout = false;
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    static_cast<void>(N);
    const double *z = X + (IDX[0] - 1);
    Y[*IOUT - 1] = z[0] * 28.013 + z[1] * 31.999;
  }
};

// Cp = c_1(T) z1 + c_2(T) z2, c_i(T) = ((d_i T + c_i) T + b_i) T + a_i.
KAVENDIL_BENCH_INLINE double mixture_cp(const double *X, const std::int64_t *IDX) {
  const double T = X[IDX[0] - 1];
  const double *z = X + (IDX[2] - 1);
  const double nitrogen = ((-1.168e-11 * T + 2.679e-08) * T + -1.356e-05) * T + 0.03115;
  const double oxygen = ((-1.065e-11 * T + 1.745e-08) * T + -3.68e-09) * T + 0.028106;
  return nitrogen * z[0] + oxygen * z[1];
}

struct HeatCapacity {
  static constexpr const char *name = "heat_capacity";
  static constexpr bool state_layout = true;
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    static_cast<void>(N);
    Y[*IOUT - 1] = mixture_cp(X, IDX);
  }
};

struct HeatCapacityCv {
  static constexpr const char *name = "heat_capacity_cv";
  static constexpr bool state_layout = true;
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    static_cast<void>(N);
    Y[*IOUT - 1] = mixture_cp(X, IDX) - 0.00813433;
  }
};

// S = sum over the first n of z_i (A_i + B_i T + C_i T^2 + D_i T^3),
// H = (S * 0.001) * (T - 273.1499938964844); terms added left to right.
struct Enthalpy {
  static constexpr const char *name = "enthalpy";
  static constexpr bool state_layout = true;
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    const double T = X[IDX[0] - 1];
    const double *z = X + (IDX[2] - 1);
    const std::int64_t n = *N;
    const double T2 = T * T;
    const double T3 = T2 * T;
    double S = 0.0;
    if (n >= 1) {
      S += z[0] * (31.149999618530273 + -0.01356 * T + 2.679e-05 * T2 + -1.168e-08 * T3);
    }
    if (n >= 2) {
      S += z[1] * (28.106000900268555 + -3.68e-06 * T + 1.745e-05 * T2 + -1.065e-08 * T3);
    }
    Y[*IOUT - 1] = (S * 0.001) * (T - 273.1499938964844);
  }
};

// Exponent of component i: (1/T - 1/T0_i) * B_i.
KAVENDIL_BENCH_INLINE double nitrogen_exponent(double r) {
  return (r - 1.0 / 46.13999938964844) * 90.30000305175781;
}
KAVENDIL_BENCH_INLINE double oxygen_exponent(double r) {
  return (r - 1.0 / 51.5) * 85.68000030517578;
}

// mu = (sum over the first n of 10^e_i z_i) * 0.001.
struct Viscosity {
  static constexpr const char *name = "viscosity";
  static constexpr bool state_layout = true;
  KAVENDIL_BENCH_INLINE static void evaluate(KAVENDIL_BENCH_ARGS) {
    const std::int64_t n = *N;
    const double *z = X + (IDX[2] - 1);
    double S = 0.0;
    if (n >= 1) {
      const double r = 1.0 / X[IDX[0] - 1];
      S += std::pow(10.0, nitrogen_exponent(r)) * z[0];
      if (n >= 2) {
        S += std::pow(10.0, oxygen_exponent(r)) * z[1];
      }
    }
    Y[*IOUT - 1] = S * 0.001;
  }
};

#undef KAVENDIL_BENCH_ARGS

} // namespace kavendil::bench

#endif
