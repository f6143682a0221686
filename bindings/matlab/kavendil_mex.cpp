// kavendil_mex.cpp - the kavendil module for MATLAB and Octave.
//
// One MEX file behind the functions kavendil_molar_mass, kavendil_cp,
// kavendil_cv, kavendil_enthalpy and kavendil_viscosity (small .m files
// beside it); each calls kavendil_mex('cp', T, z) and the like. Written
// against the MEX API alone (mex.h), so that the same source builds for both:
//
//   MATLAB:  mex -I<prefix>/include kavendil_mex.cpp          (add -ldl on Linux)
//   Octave:  mkoctfile --mex -I<prefix>/include kavendil_mex.cpp
//
// The module (kavendil.so, kavendil.dll) is loaded at the first call, from
// the path in the environment variable KAVENDIL_MODULE, else from the folder
// of this MEX file; clear kavendil_mex unloads it. Every input is checked;
// bad input raises an error with the identifier kavendil:badInput, a module
// that cannot be loaded kavendil:moduleNotFound.
#include "mex.h"

#include "kavendil.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
const char module_file_name[] = "kavendil.dll";
#elif defined(__APPLE__)
const char module_file_name[] = "kavendil.dylib";
#else
const char module_file_name[] = "kavendil.so";
#endif

// The five exports, in the module's ordinal order.
enum Routine { molar_mass, enthalpy, cp, cv, viscosity, routine_count };
const char *const export_names[routine_count] = {
    "XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV", "XT48IF_PUGVISC"};

struct Function {
  const char *name; // as the .m wrapper passes it
  Routine routine;
  int inputs;     // after the name: z, or T and z
  bool has_count; // a third, optional input: the component count
};
const Function functions[] = {
    {"molar_mass", molar_mass, 1, false},
    {"cp", cp, 2, false},
    {"cv", cv, 2, false},
    {"enthalpy", enthalpy, 2, true},
    {"viscosity", viscosity, 2, true},
};

#ifdef _WIN32
HMODULE module = nullptr;
#else
void *module = nullptr;
#endif
kavendil_routine routines[routine_count] = {};
char module_path[4096] = "";

void unload() {
#ifdef _WIN32
  FreeLibrary(module);
#else
  dlclose(module);
#endif
  module = nullptr;
  module_path[0] = '\0';
}

// The folder this MEX file was loaded from, with a trailing separator.
bool mex_folder(char *folder, size_t size) {
#ifdef _WIN32
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&mex_folder), &self) ||
      GetModuleFileNameA(self, folder, static_cast<DWORD>(size)) == 0) {
    return false;
  }
  char *slash = std::strrchr(folder, '\\');
#else
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&mex_folder), &info) == 0 || info.dli_fname == nullptr ||
      std::strlen(info.dli_fname) >= size) {
    return false;
  }
  std::strcpy(folder, info.dli_fname);
  char *slash = std::strrchr(folder, '/');
#endif
  if (slash == nullptr) {
    return false;
  }
  slash[1] = '\0';
  return true;
}

// Loads the module and looks up the five exports, or raises
// kavendil:moduleNotFound naming the path tried and why.
void load() {
  if (module != nullptr) {
    return;
  }
  char path[sizeof module_path];
  const char *from_environment = std::getenv("KAVENDIL_MODULE");
  if (from_environment != nullptr && from_environment[0] != '\0') {
    std::snprintf(path, sizeof path, "%s", from_environment);
  } else if (mex_folder(path, sizeof path) &&
             std::strlen(path) + sizeof module_file_name <= sizeof path) {
    std::strcat(path, module_file_name);
  } else {
    mexErrMsgIdAndTxt("kavendil:moduleNotFound",
                      "cannot tell the folder of this MEX file; set "
                      "KAVENDIL_MODULE to the path of %s",
                      module_file_name);
  }
  char why[512] = "";
#ifdef _WIN32
  module = LoadLibraryA(path);
  if (module == nullptr) {
    std::snprintf(why, sizeof why, "LoadLibrary error %lu",
                  static_cast<unsigned long>(GetLastError()));
  }
#else
  module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::snprintf(why, sizeof why, "%s", dlerror());
  }
#endif
  if (module == nullptr) {
    mexErrMsgIdAndTxt("kavendil:moduleNotFound", "cannot load %s (%s): %s", path,
                      from_environment ? "from KAVENDIL_MODULE" : "beside the MEX file", why);
  }
  for (int i = 0; i < routine_count; ++i) {
#ifdef _WIN32
    FARPROC address = GetProcAddress(module, export_names[i]);
#else
    void *address = dlsym(module, export_names[i]);
#endif
    if (address == nullptr) {
      unload();
      mexErrMsgIdAndTxt("kavendil:moduleNotFound", "%s has no export %s", path, export_names[i]);
    }
    std::memcpy(&routines[i], &address, sizeof address);
  }
  std::snprintf(module_path, sizeof module_path, "%s", path);
  mexAtExit(unload);
}

bool is_real_double(const mxArray *a) { return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a); }

// A mole-fraction pair: a real double array of exactly two elements.
void composition(const char *function, const mxArray *z, double out[2]) {
  if (!is_real_double(z) || mxGetNumberOfElements(z) != 2) {
    mexErrMsgIdAndTxt(
        "kavendil:badInput",
        "kavendil_%s: z must be a real double vector of two mole fractions [z_N2, z_O2]", function);
  }
  const double *cells = mxGetPr(z);
  out[0] = cells[0];
  out[1] = cells[1];
}

// The component count: a real numeric scalar holding 0, 1 or 2.
int64_t component_count(const char *function, const mxArray *count) {
  if (!mxIsNumeric(count) || mxIsComplex(count) || mxIsSparse(count) ||
      mxGetNumberOfElements(count) != 1) {
    mexErrMsgIdAndTxt("kavendil:badInput",
                      "kavendil_%s: count must be a real numeric scalar, 0, 1 or 2", function);
  }
  const double value = mxGetScalar(count);
  if (!(value == 0.0 || value == 1.0 || value == 2.0)) {
    mexErrMsgIdAndTxt("kavendil:badInput",
                      "kavendil_%s: count = %g lies outside 0, 1, 2 (the number of components)",
                      function, value);
  }
  return static_cast<int64_t>(value);
}

const Function &function_named(const mxArray *name) {
  char text[32];
  if (mxIsChar(name) && mxGetString(name, text, sizeof text) == 0) {
    for (const Function &f : functions) {
      if (std::strcmp(f.name, text) == 0) {
        return f;
      }
    }
  }
  mexErrMsgIdAndTxt("kavendil:badInput",
                    "kavendil_mex: the first argument names the property: 'molar_mass', "
                    "'cp', 'cv', 'enthalpy' or 'viscosity'");
  return functions[0]; // not reached: mexErrMsgIdAndTxt does not return
}

} // namespace

// kavendil_mex(name, ...): see the .m wrappers for each function's help.
// kavendil_mex('module') returns the path of the loaded module ('' if none).
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs == 1 && mxIsChar(prhs[0]) && nlhs <= 1) {
    char text[8];
    if (mxGetString(prhs[0], text, sizeof text) == 0 && std::strcmp(text, "module") == 0) {
      plhs[0] = mxCreateString(module_path);
      return;
    }
  }
  if (nrhs < 1) {
    mexErrMsgIdAndTxt("kavendil:badInput", "kavendil_mex: the first argument names the property");
  }
  const Function &f = function_named(prhs[0]);
  const int given = nrhs - 1;
  if (given < f.inputs || given > f.inputs + (f.has_count ? 1 : 0)) {
    mexErrMsgIdAndTxt("kavendil:badInput", "kavendil_%s: %d input(s) given, %s expected", f.name,
                      given,
                      f.routine == molar_mass ? "z"
                      : f.has_count           ? "T, z and an optional count"
                                              : "T and z");
  }
  if (nlhs > 1) {
    mexErrMsgIdAndTxt("kavendil:badInput", "kavendil_%s: one output", f.name);
  }

  // Host vector X = (T, second state input, z1, z2); the result to Y(1).
  double X[4] = {0.0, 0.0, 0.0, 0.0};
  int64_t N = 2;
  const int64_t state[3] = {1, 2, 3}, first_fraction[1] = {3}, IOUT = 1;
  if (f.routine == molar_mass) {
    composition(f.name, prhs[1], &X[2]);
    load();
    double Y = 0.0;
    routines[molar_mass](X, &N, &Y, nullptr, first_fraction, &IOUT, nullptr);
    plhs[0] = mxCreateDoubleScalar(Y);
    return;
  }
  const mxArray *T = prhs[1];
  if (!is_real_double(T)) {
    mexErrMsgIdAndTxt("kavendil:badInput",
                      "kavendil_%s: T must be a real double array of temperatures in K", f.name);
  }
  composition(f.name, prhs[2], &X[2]);
  if (given == 3) {
    N = component_count(f.name, prhs[3]);
  }
  load();
  mxArray *result =
      mxCreateNumericArray(mxGetNumberOfDimensions(T), mxGetDimensions(T), mxDOUBLE_CLASS, mxREAL);
  const double *temperatures = mxGetPr(T);
  double *values = mxGetPr(result);
  const size_t count = mxGetNumberOfElements(T);
  for (size_t i = 0; i < count; ++i) {
    X[0] = temperatures[i];
    routines[f.routine](X, &N, &values[i], nullptr, state, &IOUT, nullptr);
  }
  plhs[0] = result;
}
