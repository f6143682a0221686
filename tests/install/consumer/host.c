/* A host of the installed kavendil module. Built linked against the module,
 * or with LOAD_AT_RUN_TIME loading KAVENDIL_MODULE_FILE and looking the
 * names up. Calls all five routines with a simulator-like host vector and
 * checks the results that are exact; exits non-zero on any mismatch. */
#include "kavendil.h"

#include <stdio.h>
#include <string.h>

#ifdef LOAD_AT_RUN_TIME
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#endif

struct routines {
  kavendil_routine molar_mass, enthalpy, cp, cv, viscosity;
};

static int find_routines(struct routines *r) {
#ifdef LOAD_AT_RUN_TIME
  const char *names[5] = {"XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM",
                          "XT48IF_PUGHCAPMCV", "XT48IF_PUGVISC"};
  kavendil_routine *slots[5] = {&r->molar_mass, &r->enthalpy, &r->cp, &r->cv, &r->viscosity};
#ifdef _WIN32
  HMODULE module = LoadLibraryA(KAVENDIL_MODULE_FILE);
#else
  void *module = dlopen(KAVENDIL_MODULE_FILE, RTLD_NOW);
#endif
  if (!module) {
    printf("cannot load %s\n", KAVENDIL_MODULE_FILE);
    return 0;
  }
  for (int i = 0; i < 5; ++i) {
#ifdef _WIN32
    FARPROC address = GetProcAddress(module, names[i]);
    memcpy(slots[i], &address, sizeof address);
#else
    void *address = dlsym(module, names[i]);
    memcpy(slots[i], &address, sizeof address);
#endif
    if (!address) {
      printf("%s: no export %s\n", KAVENDIL_MODULE_FILE, names[i]);
      return 0;
    }
  }
  printf("loaded %s\n", KAVENDIL_MODULE_FILE);
#else
  r->molar_mass = XT48IF_PUAVMOLW;
  r->enthalpy = XT48IF_PUGENTHM;
  r->cp = XT48IF_PUGHCAPM;
  r->cv = XT48IF_PUGHCAPMCV;
  r->viscosity = XT48IF_PUGVISC;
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
  struct routines r;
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
  return failures == 0 ? 0 : 1;
}
