/* The module as a host holds it: loaded by path after its headers have been
 * read, or with exports the host resolved itself. */
#include "kavendil_host.h"

#include <stdio.h>
#include <string.h>

const char *kvh_module_file_name(void) {
#if defined(_WIN32)
  return "kavendil.dll";
#elif defined(__EMSCRIPTEN__)
  return "kavendil.wasm";
#else
  return "kavendil.so";
#endif
}

void kvh_module_from(kvh_module *module, const kavendil_routine routines[KVH_EXPORTS]) {
  memset(module, 0, sizeof *module);
  for (int k = 0; k < KVH_EXPORTS; ++k) {
    module->routines[k] = routines[k];
  }
}

#if !defined(__EMSCRIPTEN__)
int kvh_module_load(kvh_module *module, const char *path, char *error, size_t size) {
  memset(module, 0, sizeof *module);
  if (kvh_module_check_file(path, error, size) != 0) {
    return -1;
  }
  void *library = kvh_library_open(path, error, size);
  if (library == NULL) {
    return -1;
  }
  for (int k = 0; k < KVH_EXPORTS; ++k) {
    void *address = kvh_library_symbol(library, kvh_export(k)->name);
    if (address == NULL) {
      snprintf(error, size, "%s: no export %s", path, kvh_export(k)->name);
      kvh_library_close(library);
      memset(module, 0, sizeof *module);
      return -1;
    }
    /* An object pointer made a function pointer, as every dlsym host does. */
    memcpy(&module->routines[k], &address, sizeof address);
  }
  module->handle = library;
  return 0;
}

void kvh_module_unload(kvh_module *module) {
  kvh_library_close(module->handle);
  memset(module, 0, sizeof *module);
}
#endif
