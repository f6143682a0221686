/*
 * kavendil.h - physical properties of a nitrogen-oxygen gas mixture.
 *
 * The module (kavendil.so on Linux, kavendil.dll on Windows) exports exactly
 * the five routines below, with C linkage and undecorated names. A host may
 * link against it or load it at run time and look the names up.
 *
 * Every routine has the same seven arguments, each passed as an address:
 *
 *   X     host input vector (read). Position 1 is X[0].
 *   N     component count (read only by XT48IF_PUGENTHM and XT48IF_PUGVISC;
 *         may be NULL for the other three).
 *   Y     host output vector. Exactly one element, Y(IOUT), is written.
 *   ARG4  never referenced; may be NULL.
 *   IDX   1-based positions of the inputs in X:
 *           XT48IF_PUAVMOLW:  IDX(1) = first mole fraction (one entry read)
 *           all the others:   IDX(1) = temperature [K],
 *                             IDX(2) = second state input (never read),
 *                             IDX(3) = first mole fraction
 *         The mole fractions of nitrogen and oxygen lie in consecutive
 *         elements: nitrogen at the named position, oxygen right after it.
 *   IOUT  1-based position in Y that receives the result.
 *   ARG7  never referenced; may be NULL.
 *
 * Results and units:
 *   XT48IF_PUAVMOLW    mean molar mass                         g/mol
 *   XT48IF_PUGHCAPM    molar heat capacity at constant p       kJ/(mol K)
 *   XT48IF_PUGHCAPMCV  the same less 0.00813433                kJ/(mol K)
 *   XT48IF_PUGENTHM    molar enthalpy relative to 273.15 K     kJ/mol
 *   XT48IF_PUGVISC     viscosity                               Pa s
 *
 * The host's duties (nothing is checked, nothing is reported):
 *   - every position read from IDX and IOUT lies inside its vector, including
 *     the oxygen fraction right after the nitrogen fraction;
 *   - the component count lies between 0 and 2.
 *
 * Count handling chosen by this library: a count of 0 or below sums nothing
 * (the enthalpy is then a signed zero, the viscosity +0 and the temperature
 * is not read); a count above 2 sums over the two components only and never
 * reads a third fraction. Hosts must not rely on either.
 *
 * The routines keep no state, allocate nothing and may be called from many
 * threads at once. X and Y may be the same vector: every input is read
 * before the result is stored. NaN and infinities follow IEEE 754 rules.
 */
#ifndef KAVENDIL_H
#define KAVENDIL_H

#include <stdint.h>

#include "kavendil_version.h"

#if defined(KAVENDIL_BUILDING) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define KAVENDIL_API __attribute__((visibility("default")))
#else
/* On Windows the module-definition file exports the names. */
#define KAVENDIL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Mean molar mass of the mixture, g/mol. Reads X(IDX(1)) and X(IDX(1)+1). */
KAVENDIL_API void XT48IF_PUAVMOLW(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                  const int64_t *IDX, const int64_t *IOUT, void *ARG7);

/* Molar enthalpy relative to 273.15 K, kJ/mol, over the first *N components. */
KAVENDIL_API void XT48IF_PUGENTHM(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                  const int64_t *IDX, const int64_t *IOUT, void *ARG7);

/* Molar heat capacity at constant pressure, kJ/(mol K). N is not read. */
KAVENDIL_API void XT48IF_PUGHCAPM(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                  const int64_t *IDX, const int64_t *IOUT, void *ARG7);

/* The heat capacity less 0.00813433 kJ/(mol K). N is not read. */
KAVENDIL_API void XT48IF_PUGHCAPMCV(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                    const int64_t *IDX, const int64_t *IOUT, void *ARG7);

/* Viscosity, Pa s, over the first *N components. */
KAVENDIL_API void XT48IF_PUGVISC(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                 const int64_t *IDX, const int64_t *IOUT, void *ARG7);

/* The signature shared by all five, for hosts that look the names up. */
typedef void (*kavendil_routine)(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                 const int64_t *IDX, const int64_t *IOUT, void *ARG7);

#ifdef __cplusplus
}
#endif

#endif /* KAVENDIL_H */
