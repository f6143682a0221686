// The dense grid of states the grid dump evaluates: every export of the
// table (each count 0 to 2 for the two that read it) at each state. The grid
// is computed with exactly rounded arithmetic and the exact ldexp and
// nextafter only, so that it is the same list of doubles on every platform.
#ifndef KAVENDIL_GRID_H
#define KAVENDIL_GRID_H

#include "exports.h"

#include <cstdint>
#include <vector>

namespace kavendil::grid {

struct State {
  double T, z1, z2;
};

// One result column: an export called with one component count.
struct Column {
  const host::ExportInfo *info;
  std::int64_t count;
};

// The grid, then the given extra states (those of the verification cases).
std::vector<State> states(const std::vector<State> &extra);
std::vector<Column> columns();

// One column's export called at one state as a host calls it: X = (T, a
// second state input, z1, z2) and 1-based positions, the result asked in the
// middle of three cells so that a module writing beside it is seen as wrong.
double call(const host::Exports &exports, const Column &column, const State &state);

} // namespace kavendil::grid

#endif
