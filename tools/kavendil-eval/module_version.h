// The version a module file carries: on ELF systems the package-metadata
// note (.note.package, owner "FDO", a JSON object with a "version"), on
// Windows the VERSIONINFO resource. Read from the file on disk.
#ifndef KAVENDIL_EVAL_MODULE_VERSION_H
#define KAVENDIL_EVAL_MODULE_VERSION_H

#include <string>
#include <string_view>

namespace kavendil::eval {

// The version, or empty when the file carries none (why says what was
// missing or unreadable).
std::string module_file_version(const std::string &path, std::string &why);

// The "version" member of a flat JSON object such as the package note's
// {"type":"package","name":"kavendil","version":"1.1.0"}; empty if absent.
std::string json_version(std::string_view json);

} // namespace kavendil::eval

#endif
