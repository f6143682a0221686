// kavendil.hpp - the five properties of kavendil.h as functions of plain
// values for C++ hosts, over kavendil_values.h. Header only; nothing on a
// call allocates or throws, and each result is the export's, bit for bit.
//
//   kavendil::cp(300.0, 0.79, 0.21)            // the module linked at build time
//   kavendil::all(300.0, 0.79, 0.21)           // all five of one state
//
//   kavendil::Module module("/opt/kavendil/lib/kavendil.so");   // loaded at run time
//   if (!module) { std::fprintf(stderr, "%s\n", module.error()); }
//   module.enthalpy(300.0, 0.79, 0.21);
//
// count (the enthalpy and the viscosity) is 2 unless given: see kavendil.h.
#ifndef KAVENDIL_HPP
#define KAVENDIL_HPP

#include "kavendil_values.h"

#include <cstdint>

namespace kavendil {

using Properties = kavendil_properties;

inline double molar_mass(double z_n2, double z_o2) noexcept {
  return kavendil_molar_mass(z_n2, z_o2);
}
inline double enthalpy(double T, double z_n2, double z_o2, std::int64_t count = 2) noexcept {
  return kavendil_enthalpy(T, z_n2, z_o2, count);
}
inline double cp(double T, double z_n2, double z_o2) noexcept { return kavendil_cp(T, z_n2, z_o2); }
inline double cv(double T, double z_n2, double z_o2) noexcept { return kavendil_cv(T, z_n2, z_o2); }
inline double viscosity(double T, double z_n2, double z_o2, std::int64_t count = 2) noexcept {
  return kavendil_viscosity(T, z_n2, z_o2, count);
}
inline Properties all(double T, double z_n2, double z_o2, std::int64_t count = 2) noexcept {
  return kavendil_all(T, z_n2, z_o2, count);
}

// The module loaded from a path for as long as the object lives. A module
// that did not load, or lacks an export, tests false and says why in
// error(); its functions must then not be called.
class Module {
public:
  explicit Module(const char *path) noexcept { kavendil_load(&module_, path); }
  ~Module() { kavendil_unload(&module_); }
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;
  Module(Module &&other) noexcept : module_(other.module_) { other.module_.handle = nullptr; }
  Module &operator=(Module &&other) noexcept {
    if (this != &other) {
      kavendil_unload(&module_);
      module_ = other.module_;
      other.module_.handle = nullptr;
    }
    return *this;
  }

  explicit operator bool() const noexcept { return module_.handle != nullptr; }
  const char *error() const noexcept { return module_.error; }
  // The five looked-up addresses, for the raw calls of kavendil.h.
  const kavendil_routines &routines() const noexcept { return module_.routines; }

  double molar_mass(double z_n2, double z_o2) const noexcept {
    return kavendil_module_molar_mass(&module_, z_n2, z_o2);
  }
  double enthalpy(double T, double z_n2, double z_o2, std::int64_t count = 2) const noexcept {
    return kavendil_module_enthalpy(&module_, T, z_n2, z_o2, count);
  }
  double cp(double T, double z_n2, double z_o2) const noexcept {
    return kavendil_module_cp(&module_, T, z_n2, z_o2);
  }
  double cv(double T, double z_n2, double z_o2) const noexcept {
    return kavendil_module_cv(&module_, T, z_n2, z_o2);
  }
  double viscosity(double T, double z_n2, double z_o2, std::int64_t count = 2) const noexcept {
    return kavendil_module_viscosity(&module_, T, z_n2, z_o2, count);
  }
  Properties all(double T, double z_n2, double z_o2, std::int64_t count = 2) const noexcept {
    return kavendil_module_all(&module_, T, z_n2, z_o2, count);
  }

private:
  kavendil_module module_;
};

} // namespace kavendil

#endif
