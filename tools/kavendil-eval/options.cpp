/*
 * Turns the command line into an Options value or an error text. parse_options declares the
 * options to CLI11 with the rules on which may stand together, lets it split the arguments into
 * strings, then converts those strings one after another and stops at the first refusal. The host
 * library judges temperatures, composition and count, while parse_integer judges the other
 * numbers. What CLI11 itself refuses is reworded by in_own_words.
 */
#include "options.h"

#include "kavendil_host.h"
#include "text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kavendil::eval {
namespace {

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// A number as the host library's messages write it ("1e-06").
std::string number_text(double value) {
  char text[64];
  kvh_format_number(value, text, sizeof text);
  return text;
}

// The host library's message of a problem, after the option it came from.
std::string refusal(const char *option, const kvh_problem &problem) {
  char text[512];
  kvh_message(&problem, text, sizeof text);
  return std::string(option) + ": " + text;
}

// -T: the host library's syntax, one temperature or START:STOP:STEP.
bool parse_temperatures(const std::string &text, std::vector<double> &out, std::string &error) {
  kvh_temperatures range;
  char why[512];
  // max_rows goes into the parse so that the row count is bounded before reserve allocates for it.
  // The old contents of out are dropped only once the text is accepted.
  if (kvh_temperatures_parse(text.data(), text.size(), max_rows, &range, why, sizeof why) != 0) {
    error = std::string("-T: ") + why;
    return false;
  }
  out.clear();
  out.reserve(static_cast<std::size_t>(range.rows));
  for (std::int64_t row = 0; row < range.rows; ++row) {
    out.push_back(kvh_temperature_at(&range, row));
  }
  return true;
}

// -z: the host library's composition syntax, z1,z2, and its checks.
bool parse_composition(const std::string &text, Options &options, std::string &error) {
  char why[512];
  if (kvh_composition_parse(text.data(), text.size(), &options.z1, &options.z2, why, sizeof why) !=
      0) {
    error = why;
    return false;
  }
  return true;
}

// The whole text must be consumed: "12x" stops at the x and is refused. A number too large for
// Integer also counts as not whole, because from_chars reports an error for it, and so does "-1"
// for an unsigned type. Success empties error; a value outside low to high has already been stored
// when it is refused.
template <typename Integer>
bool parse_integer(const std::string &text, Integer &value, Integer low, Integer high,
                   const std::string &what, std::string &error) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  error = ec != std::errc() || ptr != end ? what + " " + in_quotes(text) + " is not a whole number"
          : value < low || value > high   ? what + " " + in_quotes(text) + " is outside " +
                                              std::to_string(low) + " to " + std::to_string(high)
                                        : "";
  return error.empty();
}

// CLI11's messages in this program's words, which the tests, the man page
// and scripts that read stderr rely on.
std::string in_own_words(const CLI::App &app, const CLI::Error &e) {
  std::string what = e.what();
  // CLI11 begins these messages with the option's name, ended by a colon or a space, and ends the
  // excludes and requires ones with the other name: "--temperature excludes --check" gives first =
  // --temperature and last = --check.
  const std::string first = what.substr(0, what.find_first_of(": "));
  const std::string last = what.substr(what.rfind(' ') + 1);
  // Gives all the names of an option, so --temperature becomes -T/--temperature; a name the app
  // does not know stays as it is.
  const auto shown = [&app](const std::string &name) {
    const CLI::Option *option = app.get_option_no_throw(name);
    std::string names = option != nullptr ? option->get_name(false, true) : name;
    std::replace(names.begin(), names.end(), ',', '/');
    return names;
  };
  const auto is_mode = [](const std::string &name) {
    return name == "--check" || name == "--compare" || name == "--version";
  };
  if (e.get_name() == "ExcludesError") {
    // Two modes are handled first, since the wording below expects at most one. There the mode
    // goes last whichever way round CLI11 named the pair; for --digits and --exact, neither a
    // mode, the order stays.
    if (is_mode(first) && is_mode(last)) {
      return "--check, --compare and --version exclude one another";
    }
    return "option " + shown(is_mode(first) ? last : first) + " has no meaning with " +
           (is_mode(first) ? first : last);
  }
  if (e.get_name() == "RequiresError") {
    return "option " + first + " needs " + last;
  }
  // This test and the next must come before the one on the error's class: CLI11 raises both as
  // ArgumentMismatch too, and a repeated option would be said to need a value.
  if (what.find("At Most") != std::string::npos) {
    return "option " + shown(first) + " is given more than once";
  }
  if (what.find("flag override") != std::string::npos) {
    return "option " + (first.starts_with("-") ? first : "--" + first) + " takes no value";
  }
  if (e.get_name() == "ArgumentMismatch" || e.get_name() == "ValidationError") {
    return "option " + shown(first) + " needs " +
           (first == "--module" || first == "--compare" ? "a path" : "a value");
  }
  return what;
}

// The usage lines first, then the description, options and footer.
class Help : public CLI::Formatter {
public:
  std::string make_help(const CLI::App *app, std::string /*name*/,
                        CLI::AppFormatMode mode) const override {
    return "usage: kavendil-eval [options]\n"
           "       kavendil-eval --check [FILE] [--module PATH]\n"
           "       kavendil-eval --compare OTHER [--ulps K] [--module PATH]\n" +
           app->get_description() + make_groups(app, mode) + "\n" + make_footer(app);
  }
  // The value's name only: which options exclude or need others the text says.
  std::string make_option_opts(const CLI::Option *option) const override {
    return option->get_option_text().empty() ? "" : " " + option->get_option_text();
  }
};

} // namespace

// On false, options may be partly filled and error holds the reason. --module, --compare, --check
// and --csv write straight into options during the parse; the other values wait in local strings.
bool parse_options(int argc, char **argv, Options &options, std::string &error) {
  CLI::App app("Prints the properties of a nitrogen-oxygen mixture computed by the kavendil\n"
               "module. With no options: air (0.79 N2, 0.21 O2) as a gas at 250, 273.15 and\n"
               "300 K, and the liquid's viscosity at 65, 70 and 75 K. Values outside the\n"
               "temperatures where a correlation holds are marked, with a warning on stderr.\n");
  app.formatter(std::make_shared<Help>());
  app.get_formatter()->column_width(38);
  app.footer("Exit status: 0 success; 1 a case failed (--check), a difference beyond K\n"
             "(--compare) or the output could not be written; 2 bad usage, bad data or a\n"
             "module that cannot be loaded.");
  // Values are read below in this program's words; an empty one is refused
  // here, and a value given twice is (CLI11's Throw policy).
  const CLI::Validator given([](std::string &v) { return v.empty() ? "empty" : ""; }, "");
  app.allow_extras(); // reported below, telling an unknown option from an argument
  // A path such as /tmp/x is an argument on Windows too, not an option /tmp.
  app.allow_windows_style_options(false);
  // For T, z, count, basis and digits an empty string after the parse means that the option was
  // absent, which holds because the validator refuses an empty value.
  std::string T;
  std::string z;
  std::string count;
  std::string basis;
  std::string ulps;
  std::string digits;
  std::string jobs;
  bool exact = false;
  // Declares an option with one text value; text is what the help shows after its names.
  const auto value = [&](const char *names, std::string &into, const char *text,
                         const std::string &help) {
    return app.add_option(names, into, help)
        ->option_text(text)
        ->check(given)
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  };
  // The order matters: entries are picked by index below, and each entry is barred from the other
  // modes.
  CLI::Option *const table[] = {
      value("-T,--temperature", T, "T|START:STOP:STEP",
            "temperature in K (above 0), or a range\n(STOP included when a step lands on it;\n"
            "at most " +
                std::to_string(max_rows) +
                " rows; default: 250,\n273.15 and 300 K, and the liquid's\n"
                "viscosity at 65, 70 and 75 K)"),
      value("-z,--composition", z, "z1,z2",
            "mole fractions of N2 and O2, each 0 to 1,\nthat sum to 1 within " +
                number_text(KVH_SUM_TOLERANCE)),
      value("--count", count, "N", "components summed for H and mu (0 to 2,\ndefault 2)"),
      value("--basis", basis, "molar|mass",
            "per mole (default), or per kilogram:\nkJ/kg and kJ/(kg K), from the module's\n"
            "molar mass"),
      app.add_flag("--csv", options.csv,
                   "one header line, then one row per\ntemperature, every number exact")
          ->disable_flag_override(),
      value("--digits", digits, "N", "significant digits in the table, 1 to 17\n(default 6)"),
      app.add_flag("--exact", exact,
                   "the table's numbers as the shortest text\nthat reads back as the same double")
          ->disable_flag_override(),
  };
  // Counted from 0, entry 4 is --csv, 5 is --digits and 6 is --exact, so at most one of the three
  // is accepted. An entry inserted before them shifts these numbers.
  table[5]->excludes(table[6]);
  table[4]->excludes(table[5])->excludes(table[6]);
  value("--module", options.module, "PATH",
        "the module to load (default:\n$KAVENDIL_MODULE, else beside this\nprogram, else the "
        "install tree's library\nfolder)");
  // FILE may be left out, so the validator against empty values is not attached, and the mode is
  // told by check->count(), not by cases_file. An empty cases_file makes main look for the
  // installed data.
  CLI::Option *const check =
      app.add_option("--check", options.cases_file,
                     "run the verification cases of FILE\n(default: the data installed with this\n"
                     "program) through the module and report\nper export")
          ->option_text("[FILE]")
          ->expected(0, 1)
          ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  CLI::Option *const jobs_option =
      value("--jobs", jobs, "N",
            "with --check, compute the dense grids on\nup to N threads (default: every core\n"
            "this program may run on)")
          ->needs(check);
  CLI::Option *const compare = value("--compare", options.other, "OTHER",
                                     "run a grid of states through the module\nand the module "
                                     "OTHER and report the\ndifferences");
  CLI::Option *const ulps_option = value("--ulps", ulps, "K",
                                         "with --compare, accept differences of up\nto K units in "
                                         "the last place (default 0)")
                                       ->needs(compare);
  bool version_asked = false;
  CLI::Option *const version =
      app.add_flag("--version", version_asked, "this program's version and the module's")
          ->disable_flag_override();
  app.set_help_flag("-h,--help", "this text")->disable_flag_override();
  // One mode at most; the table's options belong to the table.
  check->excludes(compare)->excludes(version);
  // With the line above, this covers all three pairs of modes, as CLI11 applies an exclusion both
  // ways. --module is not in table and so goes with each mode.
  compare->excludes(version);
  for (CLI::Option *mode : {check, compare, version}) {
    for (CLI::Option *option : table) {
      mode->excludes(option);
    }
  }
  // CallForHelp derives from ParseError, so its handler must stand first or --help would be
  // reported as an error. The help text is copied into options because app ends with this
  // function.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    options.mode = Mode::help;
    options.help = app.help();
    return true;
  } catch (const CLI::ParseError &e) {
    error = in_own_words(app, e);
    return false;
  }
  // "--" ends the options; what follows it is an argument, and this program takes none.
  std::vector<std::string> extras = app.remaining();
  // After "--" a leading dash no longer makes an option: "-- -x" reports an unexpected argument,
  // "-x" alone an unknown option. A bare "--" leaves nothing here and is accepted, and a single
  // "-" counts as an argument.
  const bool ended = !extras.empty() && extras.front() == "--";
  if (ended) {
    extras.erase(extras.begin());
  }
  if (!extras.empty()) {
    const std::string &first = extras.front();
    error = (!ended && first.size() > 1 && first[0] == '-' ? "unknown option "
                                                           : "unexpected argument ") +
            in_quotes(first) + " (try --help)";
    return false;
  }

  // The exclusions above let at most one of these tests be true, so their order decides nothing.
  options.mode = check->count() > 0     ? Mode::check
                 : compare->count() > 0 ? Mode::compare
                 : version_asked        ? Mode::version
                                        : Mode::table;
  options.default_temperatures = T.empty();
  if (!T.empty() && !parse_temperatures(T, options.temperatures, error)) {
    return false;
  }
  if (!z.empty() && !parse_composition(z, options, error)) {
    return false;
  }
  if (!count.empty()) {
    // Any 64-bit number passes here, because the limits are the host library's to apply. The check
    // below uses a fixed state, air at 300 K, so that only the count varies and a problem can be
    // reported under --count.
    if (!parse_integer<std::int64_t>(count, options.count, INT64_MIN, INT64_MAX, "count", error)) {
      return false;
    }
    const kvh_request request{KVH_ENTHALPY, options.count, KVH_MOLAR, KVH_INVALID_RAISE};
    kvh_problem problem;
    if (kvh_check(&request, 300.0, 0.79, 0.21, &problem) != 0) {
      error = refusal("--count", problem);
      return false;
    }
  }
  if (!digits.empty() && !parse_integer<int>(digits, options.digits, 1, 17, "digits", error)) {
    return false;
  }
  // 0 lies outside the 1 to 17 that --digits accepts, so it can stand for the shortest exact text.
  // No given number is overwritten, as the two options exclude one another.
  if (exact) {
    options.digits = 0;
  }
  if (!basis.empty() && basis != "molar" && basis != "mass") {
    error = "basis " + in_quotes(basis) + " is not molar or mass";
    return false;
  }
  // Without --basis the string is empty and the molar basis holds.
  options.mass = basis == "mass";
  // "--jobs 0" is refused, although run_check takes 0 as every available core; leaving the option
  // out keeps the value options came with.
  if (jobs_option->count() > 0 && !parse_integer<int>(jobs, options.jobs, 1, 1024, "jobs", error)) {
    return false;
  }
  // The limits span the whole type, so only the text itself can be refused here, such as "-1" or a
  // number above UINT64_MAX.
  return ulps_option->count() == 0 ||
         parse_integer<std::uint64_t>(ulps, options.ulps, 0, UINT64_MAX, "ulps", error);
}

} // namespace kavendil::eval
