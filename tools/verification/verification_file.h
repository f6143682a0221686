// Reads a verification file for the C++ tools (the evaluator, the grid dump,
// the tests), which hand its text to the host library's reader: a regular
// file of at most KVH_VERIFICATION_MAX_BYTES; anything else is refused
// before a byte is read.
#ifndef KAVENDIL_VERIFICATION_FILE_H
#define KAVENDIL_VERIFICATION_FILE_H

#include <string>

namespace kavendil::verification {

// false with a message naming the file.
bool read_file(const std::string &path, std::string &text, std::string &error);

} // namespace kavendil::verification

#endif
