/* The module loaded by path with dlopen, after its headers have been read.
 *
 * glibc: dlopen and its friends are bound at the oldest version the
 * architecture has (they moved from libdl into libc in 2.34, under a new
 * version), so that anything linking this library loads on every glibc
 * since 2.17, as manylinux2014 asks; libdl is linked explicitly for the
 * glibc versions that still keep them there. */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* open's O_CLOEXEC, in strict C11 */
#endif
#include "kavendil_host.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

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

int kvh_module_load(kvh_module *module, const char *path, char *error, size_t size) {
  memset(module, 0, sizeof *module);
  if (kvh_module_check_file(path, error, size) != 0) {
    return -1;
  }
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    const char *why = dlerror();
    snprintf(error, size, "%s", why != NULL ? why : "cannot load the module");
    return -1;
  }
  for (int k = 0; k < KVH_EXPORTS; ++k) {
    void *address = dlsym(handle, kvh_export(k)->name);
    if (address == NULL) {
      snprintf(error, size, "%s: no export %s", path, kvh_export(k)->name);
      dlclose(handle);
      memset(module, 0, sizeof *module);
      return -1;
    }
    /* An object pointer made a function pointer, as every dlsym host does. */
    memcpy(&module->routines[k], &address, sizeof address);
  }
  module->handle = handle;
  return 0;
}

void kvh_module_unload(kvh_module *module) {
  if (module->handle != NULL) {
    dlclose(module->handle);
  }
  memset(module, 0, sizeof *module);
}
