/*
 * Binds dlopen, dlsym, dlerror and dlclose at the oldest glibc versions the
 * architecture has, as the module binds pow (interface/c_runtime_pow.h).
 * glibc 2.34 moved them into libc.so.6 under GLIBC_2.34 and kept the old
 * versions there too; a binary linked here would otherwise need glibc 2.34
 * and break the wheel's manylinux2014 (glibc 2.17) tag. The extension also
 * names libdl.so.2 as needed, where glibc before 2.34 defines them.
 *
 * Force-included into the compiled loop (bindings/python/CMakeLists.txt).
 */
#ifndef KAVENDIL_OLDEST_DL_VERSIONS_H
#define KAVENDIL_OLDEST_DL_VERSIONS_H

#if defined(__linux__)
#include <features.h> /* defines __GLIBC__ on glibc */
#endif
#if defined(__GLIBC__)
#if defined(__x86_64__) && defined(__LP64__)
__asm__(".symver dlopen,dlopen@GLIBC_2.2.5");
__asm__(".symver dlsym,dlsym@GLIBC_2.2.5");
__asm__(".symver dlerror,dlerror@GLIBC_2.2.5");
__asm__(".symver dlclose,dlclose@GLIBC_2.2.5");
#elif defined(__aarch64__)
__asm__(".symver dlopen,dlopen@GLIBC_2.17");
__asm__(".symver dlsym,dlsym@GLIBC_2.17");
__asm__(".symver dlerror,dlerror@GLIBC_2.17");
__asm__(".symver dlclose,dlclose@GLIBC_2.17");
#endif
#endif

#endif
