/*
 * kavendil.h - physical properties of a nitrogen-oxygen gas mixture.
 *
 * This comment is the contract of the module; the README and the docs link
 * here rather than restate it.
 *
 * The module (kavendil.so on Linux, kavendil.dll on Windows) exports exactly
 * the five routines below, with C linkage and undecorated names. A host may
 * link against it or load it at run time and look the names up. The
 * routines keep no state, allocate nothing and may be called from many
 * threads at once; nothing needs to be called before or after them.
 *
 * Arguments. Every routine has the same seven, each passed as an address:
 *
 *   X     host input vector (read). Position 1 is X[0].
 *   N     component count.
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
 * What each call reads:
 *   XT48IF_PUAVMOLW, XT48IF_PUGHCAPM, XT48IF_PUGHCAPMCV read both fractions
 *     (and, but for the molar mass, the temperature); they never read N,
 *     which may be NULL.
 *   XT48IF_PUGENTHM reads N and the temperature, then the first
 *     min(N, 2) fractions (none for N <= 0).
 *   XT48IF_PUGVISC reads N, then, for N >= 1, the temperature and the first
 *     min(N, 2) fractions; for N <= 0 it reads neither.
 *   Every input is read before the result is stored, so X and Y may be the
 *   same vector.
 *
 * The host's duties (nothing is checked, nothing is reported):
 *   - every position read from IDX and IOUT lies inside its vector, including
 *     the oxygen fraction right after the nitrogen fraction;
 *   - the component count lies between 0 and 2.
 * A position outside its vector is undefined behaviour, as in C. The one
 * exception is kavendil.wasm, whose constants share the host's writable
 * memory: there a result cell below the end of the module's static data
 * traps (as a store to those addresses faults in a native process), so that
 * no call changes the results of later calls.
 *
 * Counts outside 0..2, as this library treats them (hosts must not rely on
 * it): a count below 0 is treated as 0, a count above 2 as 2 (both rows
 * summed, no third fraction read). With a count of 0 the sum is +0: the
 * enthalpy is then +0 * 0.001 * (T - 273.1499938964844), a zero signed like
 * T - 273.1499938964844 for finite T and NaN for an infinite or NaN T; the
 * viscosity is +0 whatever T.
 *
 * Arithmetic. IEEE 754 double precision, no fused multiply-add, no
 * fast-math; NaN and infinities pass through by its rules (which NaN payload
 * survives is not fixed). Each routine evaluates its formula in one fixed
 * order, so every result is the same to the bit on every build and platform,
 * but for the last bit of the viscosity, which follows the C runtime's pow:
 *   molar mass   z1 * 28.013 + z2 * 31.999
 *   cp           c_i = ((d_i T + c_i) T + b_i) T + a_i;  c_1 z1 + c_2 z2
 *   cv           cp - 0.00813433
 *   enthalpy     p_i = ((A_i + B_i T) + C_i T2) + D_i T3 with T2 = T T and
 *                T3 = T2 T; S = (0 + z1 p1) + z2 p2 over the first count
 *                rows; H = (S * 0.001) * (T - 273.1499938964844)
 *   viscosity    ((0 + 10^e_1 z1) + 10^e_2 z2) * 0.001 over the first count
 *                rows, e_i = (1/T - 1/T0_i) B_i
 * The coefficients are in docs/properties.md. The enthalpy's order of terms
 * and of the component sum is this library's choice; another order of the
 * same formula may differ from it by a few units in the last place of the
 * terms' own size, |T - 273.15| * 0.001 * sum |z_i * term|, which near a root
 * of a polynomial (about 2294.3 K for nitrogen) is thousands of units in the
 * last place of H itself.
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
