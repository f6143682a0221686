// The five exports, looked up by name in a loaded module.
#ifndef KAVENDIL_EXPORTS_H
#define KAVENDIL_EXPORTS_H

#include "kavendil.h"
#include "module_loader.h"

#include <string>

namespace kavendil::host {

struct Exports {
  kavendil_routine molar_mass = nullptr;       // XT48IF_PUAVMOLW
  kavendil_routine enthalpy = nullptr;         // XT48IF_PUGENTHM
  kavendil_routine heat_capacity = nullptr;    // XT48IF_PUGHCAPM
  kavendil_routine heat_capacity_cv = nullptr; // XT48IF_PUGHCAPMCV
  kavendil_routine viscosity = nullptr;        // XT48IF_PUGVISC
};

// Looks up all five; on failure returns false and names the missing export.
bool resolve_exports(const Module &module, Exports &exports, std::string &error);

} // namespace kavendil::host

#endif
