// Command line of kavendil-eval.
#ifndef KAVENDIL_EVAL_OPTIONS_H
#define KAVENDIL_EVAL_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

namespace kavendil::eval {

struct Options {
  std::vector<double> temperatures{200.0, 273.15, 300.0, 500.0, 1000.0}; // K
  double z1 = 0.79;                                                      // nitrogen
  double z2 = 0.21;                                                      // oxygen
  std::int64_t count = 2;
  bool csv = false;
  bool help = false;
  std::string module; // empty: the default search
};

// Parses argv; on bad input returns false with a one-line reason in error.
bool parse_options(int argc, char **argv, Options &options, std::string &error);

// Temperatures from "T" or "START:STOP:STEP" (STOP included when a step lands
// on it); on bad input returns false with a reason.
bool parse_temperatures(const std::string &text, std::vector<double> &out, std::string &error);

const char *usage();

} // namespace kavendil::eval

#endif
