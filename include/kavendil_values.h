/*
 * kavendil_values.h - the five properties of kavendil.h as functions of plain
 * values, for C and C++ hosts. Header only.
 *
 * What each export computes, reads and requires is stated in kavendil.h;
 * this header adds nothing to it. Each function below fills host vectors of
 * its own on the stack (the temperature at position 1, the fractions at 3
 * and 4, the result at 1), calls one export and returns what the export
 * wrote, bit for bit. Nothing is allocated, checked or reported on the call.
 *
 *   T      temperature, K
 *   z_n2   mole fraction of nitrogen; z_o2 that of oxygen
 *   count  the component count, for the two exports that read one
 *          (2 for the mixture, 1 for nitrogen alone; see kavendil.h)
 *
 * A module linked at build time (kavendil.so, or kavendil.lib on Windows):
 *
 *   double cp = kavendil_cp(300.0, 0.79, 0.21);
 *   kavendil_properties p = kavendil_all(300.0, 0.79, 0.21, 2);
 *
 * A module loaded at run time (dlopen, or LoadLibrary on Windows): one call
 * loads it by path and looks up the five exports; it returns 0 and says why
 * in `error` when the module does not load or an export is missing.
 *
 *   kavendil_module m;
 *   if (!kavendil_load(&m, "/opt/kavendil/lib/kavendil.so")) {
 *     fprintf(stderr, "%s\n", m.error);
 *   }
 *   double h = kavendil_module_enthalpy(&m, 300.0, 0.79, 0.21, 2);
 *   kavendil_unload(&m);
 *
 * A host that only loads the module need not link it: the functions of the
 * linked module are inline and name the exports only when called.
 * kavendil.hpp offers the same to C++ in namespace kavendil.
 */
#ifndef KAVENDIL_VALUES_H
#define KAVENDIL_VALUES_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "kavendil.h"

#ifdef __cplusplus
extern "C" {
#endif

/* All five properties of one state, in the units of kavendil.h. */
typedef struct kavendil_properties {
  double molar_mass; /* g/mol */
  double enthalpy;   /* kJ/mol, relative to 273.15 K */
  double cp;         /* kJ/(mol K) */
  double cv;         /* kJ/(mol K) */
  double viscosity;  /* Pa s */
} kavendil_properties;

/* One call of an export that reads the state layout: IDX = (1, 2, 3). */
static inline double kavendil_call_state(kavendil_routine routine, double T, double z_n2,
                                         double z_o2, int64_t count) {
  static const int64_t positions[3] = {1, 2, 3};
  static const int64_t result_position = 1;
  const double X[4] = {T, 0.0, z_n2, z_o2};
  double Y = 0.0;
  routine(X, &count, &Y, NULL, positions, &result_position, NULL);
  return Y;
}

/* One call of the export that reads the composition only: IDX = (1). */
static inline double kavendil_call_composition(kavendil_routine routine, double z_n2, double z_o2) {
  static const int64_t position = 1;
  const double X[2] = {z_n2, z_o2};
  double Y = 0.0;
  routine(X, NULL, &Y, NULL, &position, &position, NULL);
  return Y;
}

/* The five routines of one module, in the order of its export table. */
typedef struct kavendil_routines {
  kavendil_routine molar_mass; /* XT48IF_PUAVMOLW */
  kavendil_routine enthalpy;   /* XT48IF_PUGENTHM */
  kavendil_routine cp;         /* XT48IF_PUGHCAPM */
  kavendil_routine cv;         /* XT48IF_PUGHCAPMCV */
  kavendil_routine viscosity;  /* XT48IF_PUGVISC */
} kavendil_routines;

/* All five of one state through the given routines; count for the enthalpy
   and the viscosity. */
static inline kavendil_properties kavendil_all_of(const kavendil_routines *r, double T, double z_n2,
                                                  double z_o2, int64_t count) {
  kavendil_properties p;
  p.molar_mass = kavendil_call_composition(r->molar_mass, z_n2, z_o2);
  p.enthalpy = kavendil_call_state(r->enthalpy, T, z_n2, z_o2, count);
  p.cp = kavendil_call_state(r->cp, T, z_n2, z_o2, 2);
  p.cv = kavendil_call_state(r->cv, T, z_n2, z_o2, 2);
  p.viscosity = kavendil_call_state(r->viscosity, T, z_n2, z_o2, count);
  return p;
}

/* The module linked at build time. */

static inline double kavendil_molar_mass(double z_n2, double z_o2) {
  return kavendil_call_composition(XT48IF_PUAVMOLW, z_n2, z_o2);
}
static inline double kavendil_enthalpy(double T, double z_n2, double z_o2, int64_t count) {
  return kavendil_call_state(XT48IF_PUGENTHM, T, z_n2, z_o2, count);
}
static inline double kavendil_cp(double T, double z_n2, double z_o2) {
  return kavendil_call_state(XT48IF_PUGHCAPM, T, z_n2, z_o2, 2);
}
static inline double kavendil_cv(double T, double z_n2, double z_o2) {
  return kavendil_call_state(XT48IF_PUGHCAPMCV, T, z_n2, z_o2, 2);
}
static inline double kavendil_viscosity(double T, double z_n2, double z_o2, int64_t count) {
  return kavendil_call_state(XT48IF_PUGVISC, T, z_n2, z_o2, count);
}
static inline kavendil_properties kavendil_all(double T, double z_n2, double z_o2, int64_t count) {
  const kavendil_routines linked = {XT48IF_PUAVMOLW, XT48IF_PUGENTHM, XT48IF_PUGHCAPM,
                                    XT48IF_PUGHCAPMCV, XT48IF_PUGVISC};
  return kavendil_all_of(&linked, T, z_n2, z_o2, count);
}

/* A module loaded at run time. */

typedef struct kavendil_module {
  kavendil_routines routines; /* the five looked-up addresses */
  void *handle;               /* NULL unless loaded */
  char error[256];            /* why kavendil_load failed; empty after success */
} kavendil_module;

/* Unloads the module, if loaded; the addresses are then null. */
static inline void kavendil_unload(kavendil_module *module) {
  if (module->handle != NULL) {
#ifdef _WIN32
    FreeLibrary((HMODULE)module->handle);
#else
    dlclose(module->handle);
#endif
  }
  memset(&module->routines, 0, sizeof module->routines);
  module->handle = NULL;
}

/* Loads the module at path and looks up its five exports. Returns 1 on
   success; else 0, with nothing loaded and the reason in module->error. */
static inline int kavendil_load(kavendil_module *module, const char *path) {
  kavendil_routine *const slots[5] = {&module->routines.molar_mass, &module->routines.enthalpy,
                                      &module->routines.cp, &module->routines.cv,
                                      &module->routines.viscosity};
  static const char *const names[5] = {"XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM",
                                       "XT48IF_PUGHCAPMCV", "XT48IF_PUGVISC"};
  int i;
  memset(module, 0, sizeof *module);
#ifdef _WIN32
  module->handle = (void *)LoadLibraryA(path);
  if (module->handle == NULL) {
    snprintf(module->error, sizeof module->error, "%s: LoadLibrary failed, error %lu", path,
             (unsigned long)GetLastError());
    return 0;
  }
#else
  module->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module->handle == NULL) {
    const char *why = dlerror();
    snprintf(module->error, sizeof module->error, "%s", why != NULL ? why : path);
    return 0;
  }
#endif
  for (i = 0; i < 5; ++i) {
#ifdef _WIN32
    FARPROC address = GetProcAddress((HMODULE)module->handle, names[i]);
#else
    void *address = dlsym(module->handle, names[i]);
#endif
    if (address == NULL) {
      snprintf(module->error, sizeof module->error, "%s: no export %s", path, names[i]);
      kavendil_unload(module);
      return 0;
    }
    /* C has no cast from an object address to a function's. */
    memcpy(slots[i], &address, sizeof *slots[i]);
  }
  return 1;
}

static inline double kavendil_module_molar_mass(const kavendil_module *m, double z_n2,
                                                double z_o2) {
  return kavendil_call_composition(m->routines.molar_mass, z_n2, z_o2);
}
static inline double kavendil_module_enthalpy(const kavendil_module *m, double T, double z_n2,
                                              double z_o2, int64_t count) {
  return kavendil_call_state(m->routines.enthalpy, T, z_n2, z_o2, count);
}
static inline double kavendil_module_cp(const kavendil_module *m, double T, double z_n2,
                                        double z_o2) {
  return kavendil_call_state(m->routines.cp, T, z_n2, z_o2, 2);
}
static inline double kavendil_module_cv(const kavendil_module *m, double T, double z_n2,
                                        double z_o2) {
  return kavendil_call_state(m->routines.cv, T, z_n2, z_o2, 2);
}
static inline double kavendil_module_viscosity(const kavendil_module *m, double T, double z_n2,
                                               double z_o2, int64_t count) {
  return kavendil_call_state(m->routines.viscosity, T, z_n2, z_o2, count);
}
static inline kavendil_properties kavendil_module_all(const kavendil_module *m, double T,
                                                      double z_n2, double z_o2, int64_t count) {
  return kavendil_all_of(&m->routines, T, z_n2, z_o2, count);
}

#ifdef __cplusplus
}
#endif

#endif /* KAVENDIL_VALUES_H */
