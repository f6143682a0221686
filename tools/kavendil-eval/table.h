// kavendil-eval's table: the five properties at each temperature, marked
// where a correlation does not hold, or the same as CSV.
#ifndef KAVENDIL_EVAL_TABLE_H
#define KAVENDIL_EVAL_TABLE_H

#include "kavendil_host.h"
#include "options.h"

#include <string>

namespace kavendil::eval {

// Evaluates every temperature of options through the host library, warns on
// stderr once per property with temperatures outside its range and prints
// the table or the CSV; false with the message when the host refuses.
bool print_properties(const kvh_module &module, const Options &options,
                      const std::string &module_path, std::string &error);

} // namespace kavendil::eval

#endif
