// The power function of the platform's C runtime, the one a host's own code
// calls and a module built with MSVC calls.
//
// MinGW-w64 links a pow of its own from libmingwex ahead of the C runtime
// DLL's, and that one misrounds simple cases (10^-2 comes out one unit in the
// last place high). The module links no MinGW library at all: its one import
// library, made from interface/c_runtime_imports.def, holds the import slot
// __imp_pow of msvcrt.dll, and the module calls pow through that slot.
// Elsewhere this is std::pow.
//
// glibc: the module binds pow at the oldest version the architecture has, so
// that it loads on every glibc since 2.17. pow@GLIBC_2.29 differs from it only
// in leaving out the wrapper that sets errno; the result is the same routine's.
// A new architecture without a line here binds the default version, which the
// symbol-table test then reports.
//
// WebAssembly: std::pow is musl's, from emscripten's libc, compiled into the
// module, which then imports nothing (cmake/WasmModule.cmake).
#ifndef KAVENDIL_C_RUNTIME_POW_H
#define KAVENDIL_C_RUNTIME_POW_H

#include <cmath>

#if defined(__MINGW32__)
// The import address table entry the loader fills with the C runtime's pow.
extern "C" double (*__imp_pow)(double, double);
#elif defined(__GLIBC__)
#if defined(__x86_64__) && defined(__LP64__)
__asm__(".symver pow,pow@GLIBC_2.2.5");
#elif defined(__aarch64__)
__asm__(".symver pow,pow@GLIBC_2.17");
#endif
#endif

namespace kavendil {

inline double c_runtime_pow(double x, double y) {
#if defined(__MINGW32__)
  return __imp_pow(x, y);
#else
  return std::pow(x, y);
#endif
}

} // namespace kavendil

#endif
