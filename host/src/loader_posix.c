/* The platform's loader on POSIX: dlopen.
 *
 * glibc: dlopen and its friends are bound at the oldest version the
 * architecture has (they moved from libdl into libc in 2.34, under a new
 * version), so that anything linking this library loads on every glibc
 * since 2.17, as manylinux2014 asks; libdl is linked explicitly for the
 * glibc versions that still keep them there. */
#include "kavendil_host.h"

#include <dlfcn.h>
#include <stdio.h>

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

void *kvh_library_open(const char *path, char *error, size_t size) {
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    const char *why = dlerror();
    snprintf(error, size, "%s", why != NULL ? why : "cannot load the module");
  }
  return library;
}

void *kvh_library_symbol(void *library, const char *name) {
  return library != NULL ? dlsym(library, name) : NULL;
}

void kvh_library_close(void *library) {
  if (library != NULL) {
    dlclose(library);
  }
}
