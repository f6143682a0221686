// The dense grids of molar mass, cp and cv: every export whose result bits
// the formulas fix. Each grid is a product of two short axes of doubles
// drawn by SplitMix64 (docs/verification.md, and kavendil/_verification.py
// for Python, define the same axes); the digest is BLAKE2b-256 over the
// little-endian bits of every result, outer axis first, inner axis fastest.
#ifndef KAVENDIL_VERIFICATION_DENSE_GRID_H
#define KAVENDIL_VERIFICATION_DENSE_GRID_H

#include "exports.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kavendil::verification {

inline constexpr std::uint64_t grid_states = std::uint64_t{1} << 26;

bool has_grid(const host::ExportInfo &info);

// Molar mass: outer z1 with 0, inner z2 (X = (z1, z2)). cp and cv: outer
// (z1, z2), inner T (X = (T, 0, z1, z2)).
struct GridAxes {
  std::vector<std::pair<double, double>> outer;
  std::vector<double> inner;
};
GridAxes grid_axes(const host::ExportInfo &info);

// The digest of the export's results over its grid, as the data writes it.
std::string grid_digest(const host::Exports &exports, const host::ExportInfo &info);

} // namespace kavendil::verification

#endif
