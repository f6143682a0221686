/* The module as a host holds it, where the host resolved the exports. */
#include "kavendil_host.h"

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
