// kavendil-eval's table: the five properties at each temperature, marked
// where a correlation does not hold, or the same as CSV.
#ifndef KAVENDIL_EVAL_TABLE_H
#define KAVENDIL_EVAL_TABLE_H

#include "exports.h"
#include "options.h"

#include <string>

namespace kavendil::eval {

// Evaluates every temperature of options, warns on stderr once per property
// with temperatures outside its range and prints the table or the CSV.
void print_properties(const host::Exports &exports, const Options &options,
                      const std::string &module_path);

} // namespace kavendil::eval

#endif
