#include "options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kavendil::eval {
namespace {

// Longest temperature range printed; guards against a step far too small.
constexpr std::int64_t max_rows = 1000000;

bool parse_number(std::string_view text, double &value) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool parse_integer(std::string_view text, std::int64_t &value) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '\'').append(text).append(1, '\'');
  return out;
}

} // namespace

bool parse_temperatures(const std::string &text, std::vector<double> &out, std::string &error) {
  const std::size_t first = text.find(':');
  if (first == std::string::npos) {
    double value = 0.0;
    if (!parse_number(text, value)) {
      error = "temperature " + quoted(text) + " is not a number";
      return false;
    }
    out.assign(1, value);
    return true;
  }
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) {
    error = "temperature range " + quoted(text) + " is not START:STOP:STEP";
    return false;
  }
  double start = 0.0;
  double stop = 0.0;
  double step = 0.0;
  const std::string_view view(text);
  if (!parse_number(view.substr(0, first), start) ||
      !parse_number(view.substr(first + 1, second - first - 1), stop) ||
      !parse_number(view.substr(second + 1), step)) {
    error = "temperature range " + quoted(text) + " holds something that is not a number";
    return false;
  }
  if (step == 0.0) {
    error = "temperature range " + quoted(text) + " has a step of zero";
    return false;
  }
  const double steps = (stop - start) / step;
  if (steps < 0.0) {
    error = "temperature range " + quoted(text) + " is empty: the step points away from STOP";
    return false;
  }
  if (!(steps < static_cast<double>(max_rows))) {
    error = "temperature range " + quoted(text) + " has more than " + std::to_string(max_rows) +
            " rows";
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
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_inline_value = false;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg.resize(equals);
        has_inline_value = true;
      }
    }
    const auto take_value = [&](std::string &out) {
      if (has_inline_value) {
        out = value;
        return true;
      }
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };

    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "-T" || arg == "--temperature") {
      if (!take_value(value) || !parse_temperatures(value, options.temperatures, error)) {
        return false;
      }
    } else if (arg == "-z" || arg == "--composition") {
      if (!take_value(value)) {
        return false;
      }
      const std::size_t comma = value.find(',');
      const std::string_view view(value);
      if (comma == std::string::npos || !parse_number(view.substr(0, comma), options.z1) ||
          !parse_number(view.substr(comma + 1), options.z2)) {
        error = "composition " + quoted(value) + " is not two numbers z1,z2";
        return false;
      }
    } else if (arg == "--count") {
      if (!take_value(value)) {
        return false;
      }
      if (!parse_integer(value, options.count)) {
        error = "count " + quoted(value) + " is not a whole number";
        return false;
      }
      if (options.count < 0 || options.count > 2) {
        error = "count " + quoted(value) + " is outside 0 to 2";
        return false;
      }
    } else if (arg == "--module") {
      if (!take_value(options.module)) {
        return false;
      }
      if (options.module.empty()) {
        error = "option --module needs a path";
        return false;
      }
    } else {
      error = "unknown option " + quoted(arg) + " (try --help)";
      return false;
    }
  }
  return true;
}

const char *usage() {
  return "usage: kavendil-eval [options]\n"
         "Prints the properties of a nitrogen-oxygen mixture computed by the kavendil module.\n"
         "With no options: air (0.79 N2, 0.21 O2) at 200, 273.15, 300, 500 and 1000 K.\n"
         "\n"
         "  -T, --temperature T|START:STOP:STEP  temperature in K, or a range (STOP included\n"
         "                                       when a step lands on it)\n"
         "  -z, --composition z1,z2              mole fractions of N2 and O2\n"
         "      --count N                        components summed for H and mu (0 to 2,\n"
         "                                       default 2)\n"
         "      --csv                            one header line, then one row per temperature\n"
         "      --module PATH                    the module to load (default: $KAVENDIL_MODULE,\n"
         "                                       else beside this program, else the install\n"
         "                                       tree's library folder)\n"
         "  -h, --help                           this text\n";
}

} // namespace kavendil::eval
