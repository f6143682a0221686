// kavendil-eval: loads the kavendil module the way a host does, calls all
// five exports for each requested state and prints the results; or checks
// the module against the verification data, or compares it with another.
#include "check.h"
#include "compare.h"
#include "exports.h"
#include "kavendil_version.h"
#include "module_loader.h"
#include "module_version.h"
#include "options.h"
#include "text.h"
#include "validity.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kavendil::eval::number;
using kavendil::eval::Options;
using kavendil::eval::Range;
using kavendil::host::Exports;
using kavendil::host::Module;

constexpr const char *program = "kavendil-eval";

// Exit statuses.
constexpr int exit_failed = 1; // a case failed, a difference beyond K, output lost
constexpr int exit_usage = 2;  // bad usage, bad data, a module that cannot be loaded

int fail(const std::string &message, int code) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return code;
}

int finish(int code) {
  return std::fflush(stdout) == 0 ? code : fail("cannot write the output", exit_failed);
}

// The table's property columns, in order, by the export behind each.
constexpr std::array<const char *, 5> columns{
    "XT48IF_PUAVMOLW", "XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV", "XT48IF_PUGENTHM", "XT48IF_PUGVISC"};

struct Row {
  double T;
  std::array<double, columns.size()> values; // in the order of columns
};

// One state through all five exports, with the host's flat vectors:
// X = (T, second state input, z1, z2), positions 1-based as a host holds them.
Row evaluate(const Exports &exports, double T, const Options &options) {
  const double X[4] = {T, 0.0, options.z1, options.z2};
  const std::int64_t state[3] = {1, 2, 3};
  const std::int64_t composition[1] = {3};
  const std::int64_t N = options.count;
  Row row{T, {}};
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const kavendil::host::ExportInfo *info = kavendil::host::find_export(columns[k]);
    double Y[1] = {0.0};
    const std::int64_t out = 1;
    (exports.*(info->slot))(X, &N, Y, nullptr,
                            info->layout == kavendil::host::Layout::state ? state : composition,
                            &out, nullptr);
    row.values[k] = Y[0];
  }
  return row;
}

// The range of each column for this composition and count (none for the
// molar mass); warns once per property with temperatures outside it.
std::array<std::optional<Range>, columns.size()> ranges_with_warnings(const std::vector<Row> &rows,
                                                                      const Options &options) {
  std::array<std::optional<Range>, columns.size()> ranges;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    ranges[k] = kavendil::eval::validity_range(columns[k], options.z1, options.z2, options.count);
    if (!ranges[k]) {
      continue;
    }
    std::size_t outside = 0;
    for (const Row &r : rows) {
      outside += ranges[k]->holds(r.T) ? 0 : 1;
    }
    if (outside > 0) {
      std::fprintf(stderr,
                   "%s: warning: %zu of %zu temperatures lie outside the range where the "
                   "correlation holds: %s\n",
                   program, outside, rows.size(),
                   kavendil::eval::describe_range(columns[k], *ranges[k]).c_str());
    }
  }
  return ranges;
}

void print_csv(const std::vector<Row> &rows) {
  std::printf("T_K,M_g_per_mol,cp_kJ_per_mol_K,cv_kJ_per_mol_K,H_kJ_per_mol,mu_Pa_s\n");
  for (const Row &r : rows) {
    std::printf("%s", number(r.T).c_str());
    for (const double v : r.values) {
      std::printf(",%s", number(v).c_str());
    }
    std::printf("\n");
  }
}

void print_table(const std::vector<Row> &rows, const Options &options, const Module &module,
                 const std::array<std::optional<Range>, columns.size()> &ranges) {
  constexpr int digits = 10;
  std::printf("module: %s\n", module.path().c_str());
  std::printf("composition: z(N2) = %s, z(O2) = %s; count = %lld\n", number(options.z1).c_str(),
              number(options.z2).c_str(), static_cast<long long>(options.count));
  std::printf("%12s %16s  %18s  %18s  %18s  %18s \n", "T [K]", "M [g/mol]", "cp [kJ/(mol K)]",
              "cv [kJ/(mol K)]", "H [kJ/mol]", "mu [Pa s]");
  std::array<bool, columns.size()> marked{};
  for (const Row &r : rows) {
    std::printf("%12s", number(r.T).c_str());
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const bool outside = ranges[k] && !ranges[k]->holds(r.T);
      marked[k] = marked[k] || outside;
      std::printf(k == 0 ? " %16s%c" : " %18s%c", number(r.values[k], digits).c_str(),
                  outside ? '*' : ' ');
    }
    std::printf("\n");
  }
  // The reference is 273.15 as a float, 273.1499938964844 K: at T = 273.15
  // the enthalpy is about 1.8e-7 kJ/mol, not 0, which the note says.
  std::printf("cv is cp - 0.00813433 kJ/(mol K); H is relative to 273.15 K held as a float,\n"
              "273.1499938964844 K, so H(273.15 K) is not exactly 0.\n");
  bool any = false;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (marked[k]) {
      if (!any) {
        std::printf("* outside the temperatures where the correlation holds:\n");
        any = true;
      }
      std::printf("  %s\n", kavendil::eval::describe_range(columns[k], *ranges[k]).c_str());
    }
  }
}

// The module named by the user, else $KAVENDIL_MODULE, else the one beside
// this program, else the one in the install tree's library folder.
std::unique_ptr<Module> load_module(const Options &options, std::string &error) {
  std::vector<std::string> candidates;
  if (!options.module.empty()) {
    candidates.push_back(options.module);
  } else if (const char *env = std::getenv("KAVENDIL_MODULE"); env != nullptr && *env != '\0') {
    candidates.emplace_back(env);
  } else {
    const std::string here = kavendil::host::executable_directory();
    const std::string name = kavendil::host::module_file_name();
    candidates.push_back(here + name);
    // The library folder as installed: relative to the prefix, or an
    // absolute one a distribution chose.
    const std::string libdir = KAVENDIL_INSTALL_LIBDIR;
    const bool absolute = libdir.front() == '/';
    candidates.push_back((absolute ? libdir : here + "../" + libdir) + "/" + name);
  }
  for (const std::string &path : candidates) {
    // A bare name is a file in the working folder, as for any other
    // program; the platform's loader would search its library path instead.
    const std::string file = path.find_first_of("/\\") == std::string::npos ? "./" + path : path;
    auto module = std::make_unique<Module>(file);
    if (module->valid()) {
      return module;
    }
    error += error.empty() ? "cannot load the module: " : "; ";
    error += module->error();
  }
  return nullptr;
}

// FILE of --check, else the data installed with this program: beside it,
// then in ../share/kavendil/.
std::string cases_path(const Options &options, std::string &error) {
  if (!options.cases_file.empty()) {
    return options.cases_file;
  }
  const std::string here = kavendil::host::executable_directory();
  const std::string candidates[] = {here + kavendil::eval::cases_file_name,
                                    here + "../share/kavendil/" + kavendil::eval::cases_file_name};
  for (const std::string &path : candidates) {
    if (std::ifstream(path).good()) {
      return path;
    }
  }
  error = "no verification data: neither " + candidates[0] + " nor " + candidates[1] +
          " exists (give the file: --check FILE)";
  return {};
}

int print_version(const Options &options) {
  std::printf("%s %s\n", program, KAVENDIL_VERSION_STRING);
  std::string error;
  const std::unique_ptr<Module> module = load_module(options, error);
  if (!module) {
    std::fflush(stdout);
    return fail(error, exit_usage);
  }
  std::string why;
  const std::string version = kavendil::eval::module_file_version(module->path(), why);
  std::printf("module: %s\n", module->path().c_str());
  std::printf("module version: %s\n",
              version.empty() ? ("unknown (" + why + ")").c_str() : version.c_str());
  return finish(0);
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  std::string error;
  if (!kavendil::eval::parse_options(argc, argv, options, error)) {
    return fail(error, exit_usage);
  }
  if (options.mode == kavendil::eval::Mode::help) {
    std::fputs(kavendil::eval::usage(), stdout);
    return finish(0);
  }
  if (options.mode == kavendil::eval::Mode::version) {
    return print_version(options);
  }

  // The data is read before the module is loaded: a bad file is reported
  // on its own, and nothing runs.
  kavendil::eval::VerificationData cases;
  std::string data;
  if (options.mode == kavendil::eval::Mode::check) {
    data = cases_path(options, error);
    if (data.empty() || !kavendil::eval::read(data, cases, error)) {
      return fail(error, exit_usage);
    }
  }

  const std::unique_ptr<Module> module = load_module(options, error);
  if (!module) {
    return fail(error, exit_usage);
  }
  Exports exports;
  if (!kavendil::host::resolve_exports(*module, exports, error)) {
    return fail(error, exit_usage);
  }

  if (options.mode == kavendil::eval::Mode::check) {
    std::printf("module: %s\n", module->path().c_str());
    return finish(kavendil::eval::run_check(exports, cases, data));
  }
  if (options.mode == kavendil::eval::Mode::compare) {
    Options other_options;
    other_options.module = options.other;
    const std::unique_ptr<Module> other = load_module(other_options, error);
    Exports other_exports;
    if (!other || !kavendil::host::resolve_exports(*other, other_exports, error)) {
      return fail(error, exit_usage);
    }
    std::printf("module: %s\n", module->path().c_str());
    return finish(kavendil::eval::run_compare(exports, other_exports, other->path(), options.ulps));
  }

  std::vector<Row> rows;
  rows.reserve(options.temperatures.size());
  for (const double T : options.temperatures) {
    rows.push_back(evaluate(exports, T, options));
  }
  const auto ranges = ranges_with_warnings(rows, options);
  if (options.csv) {
    print_csv(rows);
  } else {
    print_table(rows, options, *module, ranges);
  }
  return finish(0);
}
