/*
 * Cuts the link target of /proc/self/exe after its last slash.
 */
#include "module_loader.h"

#include <unistd.h>

#include <climits>

namespace kavendil::host {

std::string executable_directory() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) {
    return {};
  }
  // readlink writes no terminating null, so length bounds the string.
  std::string path(buffer, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

} // namespace kavendil::host
