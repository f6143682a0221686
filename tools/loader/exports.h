// The five exports: the one table of their names, layouts and whether they
// read the component count, and their addresses looked up in a loaded module.
// The loader, the tests, the fuzzer, the benchmarks and the evaluator all
// take the exports from this table.
#ifndef KAVENDIL_EXPORTS_H
#define KAVENDIL_EXPORTS_H

#include "kavendil.h"
#include "module_loader.h"

#include <array>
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

// In ordinal order, 1 to 5, as interface/exports.txt lists them.
inline constexpr std::array<ExportInfo, 5> export_table{{
    {"XT48IF_PUAVMOLW", &Exports::molar_mass, Layout::composition, false, "molar mass", "g/mol"},
    {"XT48IF_PUGENTHM", &Exports::enthalpy, Layout::state, true, "enthalpy", "kJ/mol"},
    {"XT48IF_PUGHCAPM", &Exports::heat_capacity, Layout::state, false, "cp", "kJ/(mol K)"},
    {"XT48IF_PUGHCAPMCV", &Exports::heat_capacity_cv, Layout::state, false, "cv", "kJ/(mol K)"},
    {"XT48IF_PUGVISC", &Exports::viscosity, Layout::state, true, "viscosity", "Pa s"},
}};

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
