/*
 * Wraps dlopen and its companions in Module, which owns the handle: addresses from symbol() must
 * not be used after the Module is destroyed.
 */
#include "module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace kavendil::host {

Module::Module(const std::string &path) : path_(path) {
  // RTLD_NOW makes an unresolved function fail here rather than at its first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears its message when read, so it is called once and kept.
    const char *why = dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
  }
}

Module::~Module() {
  if (handle_ != nullptr) {
    dlclose(handle_);
  }
}

void *Module::symbol(const char *name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

const char *module_file_name() { return "kavendil.so"; }

std::string executable_directory() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) {
    return {};
  }
  std::string path(buffer, static_cast<std::size_t>(length));
  // Keeps the slash: "/opt/a/tool" gives "/opt/a/".
  return path.substr(0, path.rfind('/') + 1);
}

} // namespace kavendil::host
