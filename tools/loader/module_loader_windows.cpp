/*
 * Asks Windows for the executable's path and keeps it through the last separator.
 */
#include "module_loader.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kavendil::host {

std::string executable_directory() {
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A length of MAX_PATH means a truncated path.
  if (length == 0 || length == MAX_PATH) {
    return {};
  }
  std::string path(buffer, length);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

} // namespace kavendil::host
