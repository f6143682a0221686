/* The calls the Fortran binding test makes, made again from C through the
 * header's declarations with the same host vectors. The Fortran binding
 * adds nothing but argument passing, so both must give the same bits.
 * routine: 1 molar mass, 2 cp, 3 cv, 4 enthalpy, 5 viscosity. */
#include "kavendil.h"

#include <stddef.h>

void fortran_binding_reference(const int32_t *routine, const double *X, const int64_t *N, double *Y,
                               const int64_t *IDX, const int64_t *IOUT) {
  static const kavendil_routine routines[5] = {XT48IF_PUAVMOLW, XT48IF_PUGHCAPM, XT48IF_PUGHCAPMCV,
                                               XT48IF_PUGENTHM, XT48IF_PUGVISC};
  routines[*routine - 1](X, N, Y, NULL, IDX, IOUT, NULL);
}
