/*
 * Looks up table entries by name and fills an Exports through each entry's member pointer, so a
 * new table row needs no change here.
 */
#include "exports.h"

namespace kavendil::host {

const ExportInfo *find_export(const std::string &name) {
  for (const auto &entry : export_table) {
    if (name == entry.name) {
      return &entry;
    }
  }
  return nullptr;
}

bool resolve_exports(const Module &module, Exports &exports, std::string &error) {
  for (const auto &entry : export_table) {
    void *address = module.symbol(entry.name);
    if (address == nullptr) {
      // Slots filled before the missing name keep their addresses, so exports may be partly set on
      // failure.
      error = module.path() + ": no export " + entry.name;
      return false;
    }
    // Object-to-function pointer conversion is what dlsym/GetProcAddress hosts do.
    exports.*entry.slot = reinterpret_cast<kavendil_routine>(address);
  }
  return true;
}

} // namespace kavendil::host
