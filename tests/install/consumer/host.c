/* A host of the installed kavendil module. Built linked against the module,
 * or with LOAD_AT_RUN_TIME loading KAVENDIL_MODULE_FILE and looking the
 * names up (both through kavendil_values.h). Calls all five routines with a simulator-like host
 * vector and checks the results that are exact; exits non-zero on any mismatch. */
#include "kavendil_values.h"

#include <stdio.h>
#include <string.h>

static int find_routines(kavendil_routines *r) {
#ifdef LOAD_AT_RUN_TIME
  static kavendil_module module; /* loaded for the life of the process */
  if (!kavendil_load(&module, KAVENDIL_MODULE_FILE)) {
    printf("%s\n", module.error);
    return 0;
  }
  *r = module.routines;
  printf("loaded %s\n", KAVENDIL_MODULE_FILE);
#else
  const kavendil_routines linked = {XT48IF_PUAVMOLW, XT48IF_PUGENTHM, XT48IF_PUGHCAPM,
                                    XT48IF_PUGHCAPMCV, XT48IF_PUGVISC};
  *r = linked;
  printf("linked against the module\n");
#endif
  return 1;
}

static int failures = 0;

static void expect(const char *what, double got, double expected) {
  if (memcmp(&got, &expected, sizeof got) != 0) {
    printf("FAILED %s: %.17g, expected %.17g\n", what, got, expected);
    ++failures;
  } else {
    printf("%-34s %.17g\n", what, got);
  }
}

int main(void) {
  kavendil_routines r;
  if (!find_routines(&r)) {
    return 1;
  }
  /* Temperature at position 5, a second state input at 6, z at 7 and 8. */
  double X[8] = {0, 0, 0, 0, 46.13999938964844, 101325.0, 1.0, 0.0};
  double Y[5] = {0};
  const int64_t state[3] = {5, 6, 7}, composition[1] = {7};
  const int64_t out[5] = {1, 2, 3, 4, 5};
  int64_t n = 1;

  r.molar_mass(X, &n, Y, NULL, composition, &out[0], NULL);
  expect("molar mass of nitrogen", Y[0], 28.013);
  r.viscosity(X, &n, Y, NULL, state, &out[4], NULL);
  expect("viscosity of nitrogen at its T0", Y[4], 0.001);

  X[4] = 273.1499938964844; /* the stored reference temperature */
  X[6] = 0.79;
  X[7] = 0.21;
  n = 2;
  r.enthalpy(X, &n, Y, NULL, state, &out[3], NULL);
  expect("enthalpy at the reference", Y[3], 0.0);

  X[4] = 0.0;
  X[6] = 1.0;
  X[7] = 1.0;
  r.cp(X, &n, Y, NULL, state, &out[1], NULL);
  r.cv(X, &n, Y, NULL, state, &out[2], NULL);
  expect("cp at 0 K", Y[1], 0.03115 + 0.028106);
  expect("cv at 0 K", Y[2], (0.03115 + 0.028106) - 0.00813433);

  /* The same through the values API of kavendil_values.h. */
  const kavendil_properties p = kavendil_all_of(&r, 46.13999938964844, 1.0, 0.0, 1);
  expect("values: molar mass of nitrogen", p.molar_mass, 28.013);
  expect("values: viscosity of nitrogen at T0", p.viscosity, 0.001);
  return failures == 0 ? 0 : 1;
}
