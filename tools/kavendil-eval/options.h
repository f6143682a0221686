// Command line of kavendil-eval.
#ifndef KAVENDIL_EVAL_OPTIONS_H
#define KAVENDIL_EVAL_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

namespace kavendil::eval {

// Longest temperature range printed; guards against a step far too small.
inline constexpr std::int64_t max_rows = 1000000;

// How far the mole fractions may sum from 1 without a warning.
inline constexpr double sum_tolerance = 1e-6;

enum class Mode {
  table,   // the properties at the given states (the default)
  check,   // --check: the verification cases through the module
  compare, // --compare: the module against a second one on a grid of states
  version, // --version
  help,    // --help
};

struct Options {
  Mode mode = Mode::table;
  std::vector<double> temperatures{200.0, 273.15, 300.0, 500.0, 1000.0}; // K
  double z1 = 0.79;                                                      // nitrogen
  double z2 = 0.21;                                                      // oxygen
  std::int64_t count = 2;
  bool csv = false;
  bool mass = false;      // --basis mass: per kilogram instead of per mole
  std::string module;     // empty: the default search
  std::string cases_file; // --check FILE; empty: the data installed with the evaluator
  std::string other;      // --compare OTHER
  std::uint64_t ulps = 0; // --ulps K
  std::string help;       // the text of --help
  std::string warning;    // about the composition, for stderr; empty if none
};

// Parses argv; on bad input returns false with a one-line reason in error.
bool parse_options(int argc, char **argv, Options &options, std::string &error);

} // namespace kavendil::eval

#endif
