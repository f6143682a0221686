// One export call in which every cell the call may touch sits in a guarded
// vector (guarded_memory.h) and every cell it must not touch is out of reach:
// a read of a fraction, a temperature or a count that the routine has no
// business reading faults, and so does a store anywhere but Y(IOUT) or a
// read of a position entry past the ones its layout names.
#ifndef KAVENDIL_TESTS_GUARDED_CALL_H
#define KAVENDIL_TESTS_GUARDED_CALL_H

#include "exports.h"
#include "guarded_memory.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kavendil::test {

// Where each block of cells sits on its page.
struct Placement {
  Edge temperature = Edge::end;
  Edge fractions = Edge::end;
  Edge positions = Edge::end;
  Edge result = Edge::end;
};

// "SEES": S where a block sits against the start of its page, E the end, in
// the order above.
std::string edges(const Placement &placement);
inline void PrintTo(const Placement &placement, std::ostream *out) { *out << edges(placement); }

struct GuardedCall {
  const host::ExportInfo *routine = &host::export_table[0];
  // The temperature cell, or, when the call must not read it, a position on
  // a closed page. Ignored for the molar mass (composition-only layout).
  bool reads_temperature = true;
  double temperature = 0.0;
  // Exactly the fractions the call may read, in consecutive cells; when
  // empty, the composition position names a closed cell.
  std::vector<double> fractions;
  // The count cell, or, when the call must not read it, an address on a
  // closed page.
  bool reads_count = true;
  std::int64_t count = 0;
};

// Makes the call with ARG4 and ARG7 pointing at closed pages and IDX(2)
// naming a closed cell; returns Y(IOUT) afterwards, which held sentinel
// before the call.
double perform(const GuardedCall &call, const Placement &placement, double sentinel);

} // namespace kavendil::test

#endif
