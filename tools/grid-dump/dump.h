// Writing and comparing grid dumps. A dump is text: a header naming the
// columns and the number of states, then one line a state, its index and
// the bits of each column's result in hexadecimal, so that two dumps made on
// different machines can be compared bit for bit.
#ifndef KAVENDIL_GRID_DUMP_H
#define KAVENDIL_GRID_DUMP_H

#include "exports.h"
#include "grid.h"

#include <cstdio>
#include <string>
#include <vector>

namespace kavendil::grid {

// Evaluates every column at every state of the grid and of extra, and
// writes the dump to out.
void write_dump(const host::Exports &exports, const std::vector<State> &extra, std::FILE *out);

// Compares two dumps of this grid: every result must have the same bits,
// except that a NaN matches any NaN (the sign and payload of a NaN an
// operation creates are the processor's choice: x86-64 gives the negative
// default NaN, aarch64 the positive one). Reports differences on out;
// returns whether the dumps agree.
bool compare_dumps(const std::string &expected_path, const std::string &actual_path,
                   const std::vector<State> &extra, std::FILE *out);

} // namespace kavendil::grid

#endif
