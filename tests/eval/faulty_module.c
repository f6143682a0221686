/* A stand-in for the module, for checking that kavendil-eval --check passes
 * a right implementation and fails a wrong one. Built once per fault: with
 * FAULT undefined it is a right implementation that sums the enthalpy's terms
 * in another valid order (last term first, oxygen first); with FAULT set to
 * one of the numbers below, it has that one fault and is otherwise right. */
#include <math.h>
#include <stdint.h>

#if defined(_WIN32)
#define FAULTY_EXPORT __declspec(dllexport)
#else
#define FAULTY_EXPORT __attribute__((visibility("default")))
#endif

#define FAULT_NONE 0
#define FAULT_CP_ONE_ULP 1             /* nitrogen's a in cp one ulp high */
#define FAULT_SINGLE_PRECISION 2       /* enthalpy's A for nitrogen the rounded 31.15 */
#define FAULT_GAS_CONSTANT 3           /* cv less the gas constant 0.0083145 */
#define FAULT_SHIFTED_RESULT 4         /* viscosity written one cell after Y(IOUT) */
#define FAULT_SHIFTED_FRACTIONS 5      /* molar mass reads its fractions one cell late */
#define FAULT_ENTHALPY_IGNORES_COUNT 6 /* enthalpy sums both components whatever the count */
#define FAULT_CP_READS_COUNT 7         /* cp sums only the first count components */
#define FAULT_OXYGEN_B_ONE_ULP 8       /* oxygen's b in cp the double below -3.68e-09 */
#ifndef FAULT
#define FAULT FAULT_NONE
#endif

/* The package-metadata note that kavendil-eval --version reads on ELF
 * systems (on Windows, stand_in_version.rc). An assembler gives a section
 * named .note.* the type SHT_NOTE. NO_NOTE: a module that carries none. */
#if defined(__ELF__) && !defined(NO_NOTE)
#define STAND_IN_NOTE "{\"type\":\"package\",\"name\":\"kavendil\",\"version\":\"0.0.7-stand-in\"}"
static const struct {
  uint32_t name_size, desc_size, type;
  char name[4];
  char desc[(sizeof STAND_IN_NOTE + 3) / 4 * 4];
} package_note __attribute__((section(".note.package"), aligned(4), used)) = {
    4, sizeof STAND_IN_NOTE, 0xcafe1a7e, "FDO", STAND_IN_NOTE};
#endif

#define ARGS                                                                                       \
  const double *X, const int64_t *N, double *Y, const void *ARG4, const int64_t *IDX,              \
      const int64_t *IOUT, void *ARG7

static double cubic(double a, double b, double c, double d, double T) {
  return ((d * T + c) * T + b) * T + a;
}

static double cp(const double *X, const int64_t *IDX, const int64_t *N) {
  const double T = X[IDX[0] - 1];
  const double z1 = X[IDX[2] - 1];
  const double z2 = X[IDX[2]];
#if FAULT == FAULT_CP_ONE_ULP
  const double a1 = 0x1.fe5c91d14e3bep-6; /* the double after 0.03115 */
#else
  const double a1 = 0.03115;
#endif
  const double c1 = cubic(a1, -1.356e-05, 2.679e-08, -1.168e-11, T) * z1;
#if FAULT == FAULT_OXYGEN_B_ONE_ULP
  const double b2 = -0x1.f9c67d41e8098p-29; /* wrong in about 1 of 24 million states */
#else
  const double b2 = -3.68e-09;
#endif
  const double c2 = cubic(0.028106, b2, 1.745e-08, -1.065e-11, T) * z2;
#if FAULT == FAULT_CP_READS_COUNT
  return *N >= 2 ? c1 + c2 : (*N == 1 ? c1 : 0.0);
#else
  (void)N;
  return c1 + c2;
#endif
}

FAULTY_EXPORT void XT48IF_PUAVMOLW(ARGS) {
  (void)N, (void)ARG4, (void)ARG7;
#if FAULT == FAULT_SHIFTED_FRACTIONS
  const int64_t at = IDX[0];
#else
  const int64_t at = IDX[0] - 1;
#endif
  const double M = X[at] * 28.013 + X[at + 1] * 31.999;
  Y[*IOUT - 1] = M;
}

FAULTY_EXPORT void XT48IF_PUGHCAPM(ARGS) {
  (void)ARG4, (void)ARG7;
  const double result = cp(X, IDX, N);
  Y[*IOUT - 1] = result;
}

FAULTY_EXPORT void XT48IF_PUGHCAPMCV(ARGS) {
  (void)ARG4, (void)ARG7;
#if FAULT == FAULT_GAS_CONSTANT
  const double result = cp(X, IDX, N) - 0.0083145;
#else
  const double result = cp(X, IDX, N) - 0.00813433;
#endif
  Y[*IOUT - 1] = result;
}

FAULTY_EXPORT void XT48IF_PUGENTHM(ARGS) {
  (void)ARG4, (void)ARG7;
  static const double table[2][4] = {
#if FAULT == FAULT_SINGLE_PRECISION
    {31.15, -0.01356, 2.679e-05, -1.168e-08},
#else
    {31.149999618530273, -0.01356, 2.679e-05, -1.168e-08},
#endif
    {28.106000900268555, -3.68e-06, 1.745e-05, -1.065e-08},
  };
  const double T = X[IDX[0] - 1];
  const double *z = &X[IDX[2] - 1];
#if FAULT == FAULT_ENTHALPY_IGNORES_COUNT
  const int64_t n = 2;
#else
  const int64_t n = *N > 2 ? 2 : *N;
#endif
  const double T2 = T * T;
  const double T3 = T2 * T;
  double S = 0.0;
  for (int64_t i = n - 1; i >= 0; --i) {
    const double *r = table[i];
    S += z[i] * (((r[3] * T3 + r[2] * T2) + r[1] * T) + r[0]);
  }
  const double H = (S * 0.001) * (T - 273.1499938964844);
  Y[*IOUT - 1] = H;
}

FAULTY_EXPORT void XT48IF_PUGVISC(ARGS) {
  (void)ARG4, (void)ARG7;
  static const double table[2][2] = {{90.30000305175781, 46.13999938964844},
                                     {85.68000030517578, 51.5}};
  const int64_t n = *N > 2 ? 2 : *N;
  const double *z = &X[IDX[2] - 1];
  double S = 0.0;
  if (n >= 1) {
    const double r = 1.0 / X[IDX[0] - 1];
    for (int64_t i = 0; i < n; ++i) {
      S += pow(10.0, (r - 1.0 / table[i][1]) * table[i][0]) * z[i];
    }
  }
#if FAULT == FAULT_SHIFTED_RESULT
  Y[*IOUT] = S * 0.001;
#else
  Y[*IOUT - 1] = S * 0.001;
#endif
}
