#include "exports.h"

namespace kavendil::host {

bool resolve_exports(const Module &module, Exports &exports, std::string &error) {
  const struct {
    const char *name;
    kavendil_routine *slot;
  } table[] = {
      {"XT48IF_PUAVMOLW", &exports.molar_mass},    {"XT48IF_PUGENTHM", &exports.enthalpy},
      {"XT48IF_PUGHCAPM", &exports.heat_capacity}, {"XT48IF_PUGHCAPMCV", &exports.heat_capacity_cv},
      {"XT48IF_PUGVISC", &exports.viscosity},
  };
  for (const auto &entry : table) {
    void *address = module.symbol(entry.name);
    if (address == nullptr) {
      error = module.path() + ": no export " + entry.name;
      return false;
    }
    // Object-to-function pointer conversion is what dlsym/GetProcAddress hosts do.
    *entry.slot = reinterpret_cast<kavendil_routine>(address);
  }
  return true;
}

} // namespace kavendil::host
