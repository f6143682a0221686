// Command line of kavendil-eval.
#ifndef KAVENDIL_EVAL_OPTIONS_H
#define KAVENDIL_EVAL_OPTIONS_H

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace kavendil::eval {

// Longest temperature range printed; guards against a step far too small.
inline constexpr std::int64_t max_rows = 1000000;

enum class Mode {
  table,   // the properties at the given states (the default)
  check,   // --check: the verification cases through the module
  compare, // --compare: the module against a second one on a grid of states
  version, // --version
  help,    // --help
};

// With no -T: the gas at temperatures where every gas correlation holds,
// and the liquid's viscosity in a block of its own, at its own.
inline constexpr double gas_temperatures[] = {250.0, 273.15, 300.0}; // K
inline constexpr double liquid_temperatures[] = {65.0, 70.0, 75.0};  // K

struct Options {
  Mode mode = Mode::table;
  bool default_temperatures = true; // no -T: the gas and the liquid blocks
  std::vector<double> temperatures{std::begin(gas_temperatures), std::end(gas_temperatures)};
  double z1 = 0.79; // nitrogen
  double z2 = 0.21; // oxygen
  std::int64_t count = 2;
  bool csv = false;
  bool mass = false;      // --basis mass: per kilogram instead of per mole
  int digits = 6;         // --digits N: significant digits in the table; 0: --exact
  std::string module;     // empty: the default search
  std::string cases_file; // --check FILE; empty: the data installed with the evaluator
  int jobs = 0;           // --jobs N: threads for --check's dense grids; 0: every core
  std::string other;      // --compare OTHER
  std::uint64_t ulps = 0; // --ulps K
  std::string help;       // the text of --help
};

// Parses argv; on bad input returns false with a one-line reason in error.
bool parse_options(int argc, char **argv, Options &options, std::string &error);

} // namespace kavendil::eval

#endif
