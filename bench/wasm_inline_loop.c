/*
 * For bench/wasm_vs_native.py: the loop of bench/python_c_loop.c compiled
 * into one WebAssembly module with the property sources, so that each call
 * stays inside the module. It measures the exports' own code, apart from the
 * cost of entering a WebAssembly instance from JavaScript or from another
 * instance, which every call into kavendil.wasm pays.
 */
#include <stdint.h>

#include "kavendil.h"

static double temperatures[1000000];
static double results[1000000];

__attribute__((export_name("temperatures"))) double *temperatures_at(void) { return temperatures; }

/* Calls export `which` (0 to 4, the export table's order) once for each of
 * the first n temperatures; returns the last result. */
__attribute__((export_name("loop"))) double loop(int which, int n) {
  static const kavendil_routine routines[5] = {XT48IF_PUAVMOLW, XT48IF_PUGENTHM, XT48IF_PUGHCAPM,
                                               XT48IF_PUGHCAPMCV, XT48IF_PUGVISC};
  const kavendil_routine routine = routines[which];
  double X[4] = {0.0, 0.0, 0.79, 0.21};
  const int64_t N = 2, IDX[3] = {1, 2, 3}, IOUT = 1;
  for (int i = 0; i < n; ++i) {
    X[0] = temperatures[i];
    routine(X, &N, results + i, 0, IDX, &IOUT, 0);
  }
  return results[n - 1];
}
