/* The platform's loader on Windows: LoadLibrary. */
#include "kavendil_host.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

void *kvh_library_open(const char *path, char *error, size_t size) {
  HMODULE library = LoadLibraryA(path);
  if (library == NULL) {
    /* Read first, since the calls below may overwrite the thread's last error. */
    const DWORD code = GetLastError();
    /* Starts empty so that strlen still finds a terminator when FormatMessageA writes nothing. */
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, text,
                   sizeof text, NULL);
    size_t n = strlen(text);
    /* System messages end in "\r\n", which would split the error number onto its own line. */
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) {
      text[--n] = '\0';
    }
    snprintf(error, size, "%s: %s (error %lu)", path, text, (unsigned long)code);
  }
  return (void *)library;
}

void *kvh_library_symbol(void *library, const char *name) {
  if (library == NULL) {
    return NULL;
  }
  /* A function pointer made an object pointer, as dlsym hands them out. */
  FARPROC address = GetProcAddress((HMODULE)library, name);
  void *object = NULL;
  /* A missing export's null address stays NULL, which kvh_module_load tests for. */
  memcpy(&object, &address, sizeof object);
  return object;
}

/* NULL is accepted because a module from kvh_module_from has no handle to free. */
void kvh_library_close(void *library) {
  if (library != NULL) {
    FreeLibrary((HMODULE)library);
  }
}
