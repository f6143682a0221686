#include "options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <string_view>

namespace kavendil::eval {
namespace {

std::string in_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '\'').append(text).append(1, '\'');
  return out;
}

// A finite double, or why the text is not one ("not a number", "infinite").
bool parse_number(std::string_view text, double &value, std::string &why) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc::result_out_of_range && ptr == end) {
    why = "beyond the range of a double";
    return false;
  }
  if (ec != std::errc() || ptr != end || std::isnan(value)) {
    why = "not a number";
    return false;
  }
  if (std::isinf(value)) {
    why = "infinite";
    return false;
  }
  return true;
}

bool parse_integer(std::string_view text, std::int64_t &value) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool parse_composition(const std::string &text, Options &options, std::string &error) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
    error = "composition " + in_quotes(text) + " is not two numbers z1,z2";
    return false;
  }
  const std::string_view view(text);
  const std::string_view parts[2] = {view.substr(0, comma), view.substr(comma + 1)};
  double *const values[2] = {&options.z1, &options.z2};
  for (int k = 0; k < 2; ++k) {
    std::string why;
    if (!parse_number(parts[k], *values[k], why)) {
      error = "composition " + in_quotes(text) + ": z" + std::to_string(k + 1) + " is " + why;
      return false;
    }
  }
  return true;
}

bool parse_count(const std::string &text, std::int64_t &count, std::string &error) {
  if (!parse_integer(text, count)) {
    error = "count " + in_quotes(text) + " is not a whole number";
    return false;
  }
  if (count < 0 || count > 2) {
    error = "count " + in_quotes(text) + " is outside 0 to 2";
    return false;
  }
  return true;
}

bool parse_ulps(const std::string &text, std::uint64_t &ulps, std::string &error) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, ulps);
  if (ec != std::errc() || ptr != end) {
    error = "ulps " + in_quotes(text) + " is not a whole number of 0 or more";
    return false;
  }
  return true;
}

// One option with a value, as given on the command line: CLI11 collects every
// occurrence so that a repeat and a missing value get messages of their own.
struct Valued {
  Valued(const char *names_, const char *shown_, const char *needs_, bool optional_ = false)
      : names(names_), shown(shown_), needs(needs_), value_optional(optional_) {}

  const char *names; // CLI11's "-T,--temperature"
  const char *shown; // as messages name it
  const char *needs; // "a value", "a path"
  bool value_optional;
  std::vector<std::string> values;
  CLI::Option *option = nullptr;

  [[nodiscard]] bool given() const { return option->count() > 0; }
};

// Whether text stands after "--" on the command line, an argument there
// whatever it looks like.
bool after_double_dash(int argc, char **argv, const std::string &text) {
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    if (ended && text == argv[i]) {
      return true;
    }
    ended = ended || std::string_view(argv[i]) == "--";
  }
  return false;
}

} // namespace

bool parse_temperatures(const std::string &text, std::vector<double> &out, std::string &error) {
  const std::size_t first = text.find(':');
  std::string why;
  if (first == std::string::npos) {
    double value = 0.0;
    if (!parse_number(text, value, why)) {
      error = "temperature " + in_quotes(text) + " is " + why;
      return false;
    }
    if (!(value > 0.0)) {
      error = "temperature " + in_quotes(text) + " is not above 0 K";
      return false;
    }
    out.assign(1, value);
    return true;
  }
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) {
    error = "temperature range " + in_quotes(text) + " is not START:STOP:STEP";
    return false;
  }
  double start = 0.0;
  double stop = 0.0;
  double step = 0.0;
  const std::string_view view(text);
  const std::string_view parts[3] = {
      view.substr(0, first), view.substr(first + 1, second - first - 1), view.substr(second + 1)};
  double *const values[3] = {&start, &stop, &step};
  const char *const names[3] = {"START", "STOP", "STEP"};
  for (int k = 0; k < 3; ++k) {
    if (!parse_number(parts[k], *values[k], why)) {
      error = "temperature range " + in_quotes(text) + ": " + names[k] + " is " + why;
      return false;
    }
  }
  if (step == 0.0) {
    error = "temperature range " + in_quotes(text) + " has a step of zero";
    return false;
  }
  const double steps = (stop - start) / step;
  if (steps < 0.0) {
    error = "temperature range " + in_quotes(text) + " is empty: the step points away from STOP";
    return false;
  }
  if (!(steps < static_cast<double>(max_rows))) {
    error = "temperature range " + in_quotes(text) + " has more than " + std::to_string(max_rows) +
            " rows";
    return false;
  }
  if (!(start > 0.0) || !(stop > 0.0)) {
    error = "temperature range " + in_quotes(text) + " reaches 0 K or below";
    return false;
  }
  // A step that lands on STOP within rounding includes it.
  const auto last = static_cast<std::int64_t>(std::floor(steps + 1e-9));
  out.clear();
  for (std::int64_t k = 0; k <= last; ++k) {
    out.push_back(k == last && std::fabs(steps - static_cast<double>(last)) <= 1e-9
                      ? stop
                      : start + static_cast<double>(k) * step);
  }
  return true;
}

bool parse_options(int argc, char **argv, Options &options, std::string &error) {
  CLI::App app;
  app.set_help_flag();
  app.allow_extras(); // reported below in this program's own words
  // A path such as /tmp/x is an argument on Windows too, not an option /tmp.
  app.allow_windows_style_options(false);
  Valued temperature{"-T,--temperature", "-T/--temperature", "a value"};
  Valued composition{"-z,--composition", "-z/--composition", "a value"};
  Valued count{"--count", "--count", "a value"};
  Valued module{"--module", "--module", "a path"};
  Valued check{"--check", "--check", "a file", true};
  Valued compare{"--compare", "--compare", "the path of a second module"};
  Valued ulps{"--ulps", "--ulps", "a value"};
  Valued *const valued[] = {&temperature, &composition, &count, &module, &check, &compare, &ulps};
  for (Valued *v : valued) {
    v->option = app.add_option(v->names, v->values)
                    ->expected(0, 1)
                    ->allow_extra_args(false)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  bool help = false;
  bool version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--csv", options.csv);
  // CLI11 would take --csv=no as a value for the flag; GNU programs refuse it.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    for (const std::string_view flag : {"--csv=", "--help=", "--version="}) {
      if (std::string_view(argv[i]).starts_with(flag)) {
        error = "option " + std::string(flag.substr(0, flag.size() - 1)) + " takes no value";
        return false;
      }
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    error = e.what();
    return false;
  }

  std::vector<std::string> extras = app.remaining();
  // "--" ends the options; what follows it is an argument, and this program takes none.
  std::erase(extras, "--");
  if (!extras.empty()) {
    const std::string &first = extras.front();
    error = first.size() > 1 && first[0] == '-' && !after_double_dash(argc, argv, first)
                ? "unknown option " + in_quotes(first) + " (try --help)"
                : "unexpected argument " + in_quotes(first) + " (try --help)";
    return false;
  }
  for (const Valued *v : valued) {
    if (v->values.size() > 1) {
      error = "option " + std::string(v->shown) + " is given more than once";
      return false;
    }
    if (v->given() && v->values.front().empty() && !v->value_optional) {
      error = "option " + std::string(v->shown) + " needs " + v->needs;
      return false;
    }
  }

  if (help) {
    options.mode = Mode::help;
    return true;
  }
  if (temperature.given() &&
      !parse_temperatures(temperature.values.front(), options.temperatures, error)) {
    return false;
  }
  if (composition.given() && !parse_composition(composition.values.front(), options, error)) {
    return false;
  }
  if (count.given() && !parse_count(count.values.front(), options.count, error)) {
    return false;
  }
  if (ulps.given() && !parse_ulps(ulps.values.front(), options.ulps, error)) {
    return false;
  }
  if (module.given()) {
    options.module = module.values.front();
  }

  // At most one mode; the table's options belong to the table.
  const char *mode_name = nullptr;
  int modes = 0;
  if (check.given()) {
    options.mode = Mode::check;
    options.cases_file = check.values.front();
    mode_name = "--check";
    ++modes;
  }
  if (compare.given()) {
    options.mode = Mode::compare;
    options.other = compare.values.front();
    mode_name = "--compare";
    ++modes;
  }
  if (version) {
    options.mode = Mode::version;
    mode_name = "--version";
    ++modes;
  }
  if (modes > 1) {
    error = "--check, --compare and --version exclude one another";
    return false;
  }
  if (ulps.given() && options.mode != Mode::compare) {
    error = "option --ulps needs --compare";
    return false;
  }
  if (mode_name != nullptr) {
    const Valued *const table_options[] = {&temperature, &composition, &count};
    for (const Valued *v : table_options) {
      if (v->given()) {
        error = "option " + std::string(v->shown) + " has no meaning with " + mode_name;
        return false;
      }
    }
    if (options.csv) {
      error = std::string("option --csv has no meaning with ") + mode_name;
      return false;
    }
  }
  return true;
}

const char *usage() {
  return "usage: kavendil-eval [options]\n"
         "       kavendil-eval --check [FILE] [--module PATH]\n"
         "       kavendil-eval --compare OTHER [--ulps K] [--module PATH]\n"
         "Prints the properties of a nitrogen-oxygen mixture computed by the kavendil module.\n"
         "With no options: air (0.79 N2, 0.21 O2) at 200, 273.15, 300, 500 and 1000 K.\n"
         "Values outside the temperatures where a correlation holds are marked, with a\n"
         "warning on stderr.\n"
         "\n"
         "  -T, --temperature T|START:STOP:STEP  temperature in K (above 0), or a range (STOP\n"
         "                                       included when a step lands on it; at most\n"
         "                                       1000000 rows)\n"
         "  -z, --composition z1,z2              mole fractions of N2 and O2\n"
         "      --count N                        components summed for H and mu (0 to 2,\n"
         "                                       default 2)\n"
         "      --csv                            one header line, then one row per temperature\n"
         "      --module PATH                    the module to load (default: $KAVENDIL_MODULE,\n"
         "                                       else beside this program, else the install\n"
         "                                       tree's library folder)\n"
         "      --check [FILE]                   run the verification cases of FILE (default:\n"
         "                                       the data installed with this program) through\n"
         "                                       the module and report per export\n"
         "      --compare OTHER                  run a grid of states through the module and the\n"
         "                                       module OTHER and report the differences\n"
         "      --ulps K                         with --compare, accept differences of up to K\n"
         "                                       units in the last place (default 0)\n"
         "      --version                        this program's version and the module's\n"
         "  -h, --help                           this text\n"
         "\n"
         "Exit status: 0 success; 1 a case failed (--check), a difference beyond K\n"
         "(--compare) or the output could not be written; 2 bad usage, bad data or a\n"
         "module that cannot be loaded.\n";
}

} // namespace kavendil::eval
