/*
 * The loops of the JavaScript package's typed-array functions, linked with
 * the module's own object files into kavendil-loops.wasm: each call of an
 * export stays inside one WebAssembly instance. A call from JavaScript, or
 * from another instance, into kavendil.wasm costs a few ns more than cp
 * itself; a call inside the instance does not.
 *
 * loop_<export>(X, N, IDX, IOUT, T, Y, count) calls the export once for each
 * of the count temperatures T[i], as a host's loop does: T[i] stored in X(1),
 * the result in Y[i] (IOUT = 1). X holds (T, unused, z1, z2). It stops at
 * the first temperature that is not finite and returns how many it did
 * (count when all were finite): the package refuses that temperature, with
 * no pass of its own over the array.
 */
#include <math.h>
#include <stdint.h>

#include "kavendil.h"

#define KAVENDIL_LOOP(routine)                                                                     \
  int32_t loop_##routine(double *X, const int64_t *N, const int64_t *IDX, const int64_t *IOUT,     \
                         const double *T, double *Y, int32_t count) {                              \
    for (int32_t i = 0; i < count; ++i) {                                                          \
      if (!isfinite(T[i])) {                                                                       \
        return i;                                                                                  \
      }                                                                                            \
      X[0] = T[i];                                                                                 \
      routine(X, N, Y + i, 0, IDX, IOUT, 0);                                                       \
    }                                                                                              \
    return count;                                                                                  \
  }

KAVENDIL_LOOP(XT48IF_PUGENTHM)
KAVENDIL_LOOP(XT48IF_PUGHCAPM)
KAVENDIL_LOOP(XT48IF_PUGHCAPMCV)
KAVENDIL_LOOP(XT48IF_PUGVISC)
