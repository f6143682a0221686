// The five exports for C++ code: their table (generated from
// interface/exports.txt, as the host library's is) and their addresses
// looked up in a loaded module.
// The loader, the tests, the fuzzer, the benchmarks and the evaluator all
// take the exports from this table.
#ifndef KAVENDIL_EXPORTS_H
#define KAVENDIL_EXPORTS_H

#include "kavendil.h"
#include "module_loader.h"

#include <array>
#include <cstddef>
#include <string>

namespace kavendil::host {

struct Exports {
  kavendil_routine molar_mass = nullptr;       // XT48IF_PUAVMOLW
  kavendil_routine enthalpy = nullptr;         // XT48IF_PUGENTHM
  kavendil_routine heat_capacity = nullptr;    // XT48IF_PUGHCAPM
  kavendil_routine heat_capacity_cv = nullptr; // XT48IF_PUGHCAPMCV
  kavendil_routine viscosity = nullptr;        // XT48IF_PUGVISC
};

// Which entries of the position vector an export reads.
enum class Layout {
  composition, // IDX(1): first mole fraction
  state,       // IDX(1) temperature, IDX(2) second state input, IDX(3) first mole fraction
};

struct ExportInfo {
  const char *name;                // the exported name
  kavendil_routine Exports::*slot; // where resolve_exports stores its address
  Layout layout;
  bool reads_count;     // whether *N is read
  const char *property; // short name for people: "molar mass", ...
  const char *unit;     // unit of the result
};

// Where resolve_exports stores each export's address, in ordinal order.
inline constexpr kavendil_routine Exports::*export_slots[5] = {
    &Exports::molar_mass, &Exports::enthalpy, &Exports::heat_capacity, &Exports::heat_capacity_cv,
    &Exports::viscosity};

namespace detail {
// interface/exports.txt, the one table of the exports, as the host library's
// build generates it: name, property, unit, mass unit, layout, reads count.
struct ExportRow {
  const char *name, *property, *unit, *mass_unit;
  int state_layout, reads_count;
};
inline constexpr ExportRow export_rows[5] = {
#include "kvh_export_table.inc"
};
constexpr ExportInfo export_info(std::size_t k) {
  return {export_rows[k].name,
          export_slots[k],
          export_rows[k].state_layout != 0 ? Layout::state : Layout::composition,
          export_rows[k].reads_count != 0,
          export_rows[k].property,
          export_rows[k].unit};
}
} // namespace detail

// In ordinal order, 1 to 5, as interface/exports.txt lists them.
inline constexpr std::array<ExportInfo, 5> export_table{
    {detail::export_info(0), detail::export_info(1), detail::export_info(2), detail::export_info(3),
     detail::export_info(4)}};

// The table entry of one slot of Exports.
constexpr const ExportInfo &export_of(kavendil_routine Exports::*slot) {
  for (const ExportInfo &entry : export_table) {
    if (entry.slot == slot) {
      return entry;
    }
  }
  return export_table[0]; // not reached: every slot has an entry
}

// The table entry of an exported name, or nullptr.
const ExportInfo *find_export(const std::string &name);

// Looks up all five; on failure returns false and names the missing export.
bool resolve_exports(const Module &module, Exports &exports, std::string &error);

} // namespace kavendil::host

#endif
