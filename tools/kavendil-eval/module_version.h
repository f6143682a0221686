// The version a loaded module carries, read from its image in memory: on
// ELF systems the package-metadata note (owner "FDO", a JSON object with a
// "version"), on Windows the VERSIONINFO resource.
#ifndef KAVENDIL_EVAL_MODULE_VERSION_H
#define KAVENDIL_EVAL_MODULE_VERSION_H

#include <string>

namespace kavendil::eval {

// The version of the loaded module that holds address (one of its exports),
// or empty when it carries none; why then says so, naming path.
std::string module_version(const void *address, const std::string &path, std::string &why);

} // namespace kavendil::eval

#endif
