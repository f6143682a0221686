// A test's or benchmark's view of a module file: load it by path, look up
// names, unload it, through the host library's platform loader and without
// its checks of the file, so that partial stand-ins of the module load too.
// Hosts load the module with kvh_module_load.
#ifndef KAVENDIL_MODULE_LOADER_H
#define KAVENDIL_MODULE_LOADER_H

#include <string>

#include "kavendil_host.h"

namespace kavendil::host {

class Module {
public:
  // Loads the module at path; on failure valid() is false and error() says why.
  explicit Module(const std::string &path);
  ~Module();
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  [[nodiscard]] bool valid() const { return handle_ != nullptr; }
  [[nodiscard]] const std::string &path() const { return path_; }
  [[nodiscard]] const std::string &error() const { return error_; }

  // Address of an exported name, or nullptr.
  void *symbol(const char *name) const;

private:
  void *handle_ = nullptr;
  std::string path_;
  std::string error_;
};

// The module's file name on this platform: kavendil.so or kavendil.dll.
inline const char *module_file_name() { return kvh_module_file_name(); }

// Folder of the running executable, with a trailing separator; empty if unknown.
std::string executable_directory();

} // namespace kavendil::host

#endif
