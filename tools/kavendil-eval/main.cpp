// kavendil-eval: loads the kavendil module the way a host does, calls all
// five exports for each requested state and prints the results.
#include "exports.h"
#include "module_loader.h"
#include "options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using kavendil::eval::Options;
using kavendil::host::Exports;
using kavendil::host::Module;

constexpr const char *program = "kavendil-eval";

int fail(const std::string &message, int code) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return code;
}

struct Row {
  double T, molar_mass, cp, cv, enthalpy, viscosity;
};

// One state through all five exports, with the host's flat vectors:
// X = (T, second state input, z1, z2), positions 1-based as a host holds them.
Row evaluate(const Exports &exports, double T, const Options &options) {
  const double X[4] = {T, 0.0, options.z1, options.z2};
  double Y[5] = {};
  const std::int64_t state[3] = {1, 2, 3};
  const std::int64_t composition[1] = {3};
  const std::int64_t N = options.count;
  const std::int64_t out[5] = {1, 2, 3, 4, 5};
  exports.molar_mass(X, &N, Y, nullptr, composition, &out[0], nullptr);
  exports.heat_capacity(X, &N, Y, nullptr, state, &out[1], nullptr);
  exports.heat_capacity_cv(X, &N, Y, nullptr, state, &out[2], nullptr);
  exports.enthalpy(X, &N, Y, nullptr, state, &out[3], nullptr);
  exports.viscosity(X, &N, Y, nullptr, state, &out[4], nullptr);
  return {T, Y[0], Y[1], Y[2], Y[3], Y[4]};
}

// Shortest text that reads back as the same double (precision 0), or the
// given number of significant digits.
std::string number(double value, int precision = 0) {
  char text[64];
  const auto result = precision > 0 ? std::to_chars(text, text + sizeof text, value,
                                                    std::chars_format::general, precision)
                                    : std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

void print_csv(const std::vector<Row> &rows) {
  std::printf("T_K,M_g_per_mol,cp_kJ_per_mol_K,cv_kJ_per_mol_K,H_kJ_per_mol,mu_Pa_s\n");
  for (const Row &r : rows) {
    std::printf("%s,%s,%s,%s,%s,%s\n", number(r.T).c_str(), number(r.molar_mass).c_str(),
                number(r.cp).c_str(), number(r.cv).c_str(), number(r.enthalpy).c_str(),
                number(r.viscosity).c_str());
  }
}

void print_table(const std::vector<Row> &rows, const Options &options, const Module &module) {
  constexpr int digits = 10;
  std::printf("module: %s\n", module.path().c_str());
  std::printf("composition: z(N2) = %s, z(O2) = %s; count = %lld\n", number(options.z1).c_str(),
              number(options.z2).c_str(), static_cast<long long>(options.count));
  std::printf("%12s %16s %18s %18s %18s %18s\n", "T [K]", "M [g/mol]", "cp [kJ/(mol K)]",
              "cv [kJ/(mol K)]", "H [kJ/mol]", "mu [Pa s]");
  for (const Row &r : rows) {
    std::printf("%12s %16s %18s %18s %18s %18s\n", number(r.T).c_str(),
                number(r.molar_mass, digits).c_str(), number(r.cp, digits).c_str(),
                number(r.cv, digits).c_str(), number(r.enthalpy, digits).c_str(),
                number(r.viscosity, digits).c_str());
  }
  std::printf("cv is cp - 0.00813433 kJ/(mol K); H is relative to 273.15 K.\n");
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
    candidates.push_back(here + "../" KAVENDIL_INSTALL_LIBDIR "/" + name);
  }
  for (const std::string &path : candidates) {
    auto module = std::make_unique<Module>(path);
    if (module->valid()) {
      return module;
    }
    error += (error.empty() ? "cannot load the module: " : "; ") + module->error();
  }
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  std::string error;
  if (!kavendil::eval::parse_options(argc, argv, options, error)) {
    return fail(error, 2);
  }
  if (options.help) {
    std::fputs(kavendil::eval::usage(), stdout);
    return 0;
  }
  const std::unique_ptr<Module> module = load_module(options, error);
  if (!module) {
    return fail(error, 1);
  }
  Exports exports;
  if (!kavendil::host::resolve_exports(*module, exports, error)) {
    return fail(error, 1);
  }
  std::vector<Row> rows;
  rows.reserve(options.temperatures.size());
  for (const double T : options.temperatures) {
    rows.push_back(evaluate(exports, T, options));
  }
  if (options.csv) {
    print_csv(rows);
  } else {
    print_table(rows, options, *module);
  }
  return std::fflush(stdout) == 0 ? 0 : fail("cannot write the output", 1);
}
