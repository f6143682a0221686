// The property routines behind the five exports. Every argument is an
// address; each routine reads its inputs, computes one value and stores it at
// RES after every input has been read, so RES may alias an input cell.
//
// Composition-only shape: (Z, N, RES, ARG7).
// State shape:            (T, S2, Z, N, RES, ARG7).
// Z points at the nitrogen fraction; the oxygen fraction is the next element.
#ifndef KAVENDIL_PROPERTIES_H
#define KAVENDIL_PROPERTIES_H

#include <cstdint>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the property routines must be compiled with IEEE-conforming arithmetic"
#endif

namespace kavendil {

// Mean molar mass, g/mol. N and ARG7 are not read.
void PUAVMOLW(const double *Z, const std::int64_t *N, double *RES, void *ARG7);

// Molar heat capacity at constant pressure, kJ/(mol K). S2, N, ARG7 not read.
void PUGHCAPM(const double *T, const double *S2, const double *Z, const std::int64_t *N,
              double *RES, void *ARG7);

// The heat capacity less 0.00813433 kJ/(mol K). S2, N, ARG7 not read.
void PUGHCAPMCV(const double *T, const double *S2, const double *Z, const std::int64_t *N,
                double *RES, void *ARG7);

// Molar enthalpy relative to 273.15 K, kJ/mol, over the first *N components.
void PUGENTHM(const double *T, const double *S2, const double *Z, const std::int64_t *N,
              double *RES, void *ARG7);

// Viscosity, Pa s, over the first *N components.
void PUGVISC(const double *T, const double *S2, const double *Z, const std::int64_t *N, double *RES,
             void *ARG7);

// The tables hold two rows, nitrogen then oxygen; a larger count sums those.
constexpr std::int64_t component_rows = 2;

} // namespace kavendil

#endif
