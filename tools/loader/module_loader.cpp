/*
 * Holds a loaded library for the object's lifetime; addresses from symbol() end with it.
 */
#include "module_loader.h"

namespace kavendil::host {

Module::Module(const std::string &path) : path_(path) {
  char why[512] = "";
  handle_ = kvh_library_open(path.c_str(), why, sizeof why);
  if (handle_ == nullptr) {
    // An empty reason still yields a message.
    error_ = why[0] != '\0' ? why : "cannot load " + path;
  }
}

Module::~Module() { kvh_library_close(handle_); }

void *Module::symbol(const char *name) const { return kvh_library_symbol(handle_, name); }

} // namespace kavendil::host
