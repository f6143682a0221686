/* The module loaded by path with LoadLibrary, after its headers have been
 * read. */
#include "kavendil_host.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

int kvh_module_load(kvh_module *module, const char *path, char *error, size_t size) {
  memset(module, 0, sizeof *module);
  if (kvh_module_check_file(path, error, size) != 0) {
    return -1;
  }
  HMODULE handle = LoadLibraryA(path);
  if (handle == NULL) {
    const DWORD code = GetLastError();
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, text,
                   sizeof text, NULL);
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) {
      text[--n] = '\0';
    }
    snprintf(error, size, "%s: %s (error %lu)", path, text, (unsigned long)code);
    return -1;
  }
  for (int k = 0; k < KVH_EXPORTS; ++k) {
    FARPROC address = GetProcAddress(handle, kvh_export(k)->name);
    if (address == NULL) {
      snprintf(error, size, "%s: no export %s", path, kvh_export(k)->name);
      FreeLibrary(handle);
      memset(module, 0, sizeof *module);
      return -1;
    }
    memcpy(&module->routines[k], &address, sizeof address);
  }
  module->handle = (void *)handle;
  return 0;
}

void kvh_module_unload(kvh_module *module) {
  if (module->handle != NULL) {
    FreeLibrary((HMODULE)module->handle);
  }
  memset(module, 0, sizeof *module);
}
