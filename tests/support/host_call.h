// One call of an export the way a plain host makes it, for tests that are
// about the numbers rather than the positions:
//
//   X = (T, second state input, z1, z2, third fraction)
//   state positions (1, 2, 3), composition position (3), result at Y(2)
//
// The second state input and the third fraction hold NaN: neither is ever
// read, and a routine that read one would return NaN. The cells of Y around
// the result hold sentinels, and a call that changes one fails the test.
#ifndef KAVENDIL_TESTS_HOST_CALL_H
#define KAVENDIL_TESTS_HOST_CALL_H

#include "kavendil.h"

#include <cstdint>

namespace kavendil::test {

// What the result cell Y(2) holds before the call.
inline constexpr double result_cell_before_call = -1.25e300;

// XT48IF_PUAVMOLW for fractions (z1, z2); N is null.
double call_molar_mass(double z1, double z2);

// A state-layout export for (T, z1, z2) with the given component count.
double call_state(kavendil_routine routine, double T, double z1, double z2, std::int64_t count = 2);

} // namespace kavendil::test

#endif
