#include "table.h"

#include "kavendil_host.h"
#include "text.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace kavendil::eval {
namespace {

// The columns in the order they are printed: a property each, with the
// symbol its header shows.
struct Column {
  int property; // enum kvh_property
  const char *symbol;
};
constexpr std::array<Column, 5> columns{{{KVH_MOLAR_MASS, "M"},
                                         {KVH_CP, "cp"},
                                         {KVH_CV, "cv"},
                                         {KVH_ENTHALPY, "H"},
                                         {KVH_VISCOSITY, "mu"}}};
constexpr std::size_t viscosity_column = 4;

// Per kilogram where the property has a mass basis and it was asked for;
// the molar mass and the viscosity are the same on both.
int basis_of(const Column &column, const Options &options) {
  return options.mass && kvh_export(column.property)->mass_unit != nullptr ? KVH_MASS : KVH_MOLAR;
}

std::string unit(const Column &column, const Options &options) {
  const kvh_export_info *info = kvh_export(column.property);
  return basis_of(column, options) == KVH_MASS ? info->mass_unit : info->unit;
}

// "cp_kJ_per_mol_K" from "cp" and "kJ/(mol K)".
std::string csv_name(const Column &column, const Options &options) {
  std::string name = std::string(column.symbol) + "_";
  for (const char c : unit(column, options)) {
    name += c == '/' ? "_per_" : c == ' ' ? "_" : c == '(' || c == ')' ? "" : std::string(1, c);
  }
  return name;
}

// One column over the temperatures, through the host library: the values
// and how many lie outside the range where the correlation holds.
struct Values {
  std::vector<double> values;
  std::int64_t outside = 0;
  double first_outside = 0.0;
};

bool evaluate(const kvh_module &module, const Column &column, const std::vector<double> &T,
              const Options &options, Values &out, std::string &error) {
  out.values.assign(T.size(), 0.0);
  const kvh_request request{column.property, options.count, basis_of(column, options),
                            KVH_INVALID_RAISE};
  kvh_grid grid;
  kvh_grid_1d(&grid, static_cast<std::int64_t>(T.size()), T.data(), sizeof(double), &options.z1, 0,
              &options.z2, 0, out.values.data(), sizeof(double));
  kvh_report report;
  if (kvh_evaluate(&module, &request, &grid, &report) != 0) {
    char text[512];
    kvh_message(&report.refusal, text, sizeof text);
    error = text;
    return false;
  }
  out.outside = report.outside;
  out.first_outside = report.first_outside.value;
  return true;
}

// "kavendil-eval: warning: cp: the correlation holds from 250 K to 1100 K
// (ideal gas); 2 of 5 temperatures lie outside it, the first 200 K".
void warn(const Column &column, const Values &v, std::size_t total) {
  std::fprintf(stderr,
               "kavendil-eval: warning: %s; %lld of %zu temperatures lie outside it, the first %s "
               "K\n",
               kvh_range_text(column.property), static_cast<long long>(v.outside), total,
               number(v.first_outside).c_str());
}

std::string shown(double value, const Options &options) { return number(value, options.digits); }

// One table of the given columns over the temperatures, the cells marked
// where the correlation does not hold; returns which columns were marked.
std::array<bool, columns.size()> print_table(const std::vector<std::size_t> &which,
                                             const std::vector<double> &T,
                                             const std::array<Values, columns.size()> &values,
                                             const Options &options) {
  std::printf("%12s", "T [K]");
  for (const std::size_t k : which) {
    const std::string head =
        std::string(columns[k].symbol) + " [" + unit(columns[k], options) + "]";
    std::printf(" %22s ", head.c_str());
  }
  std::array<bool, columns.size()> marked{};
  for (std::size_t i = 0; i < T.size() && std::ferror(stdout) == 0; ++i) {
    std::printf("\n%12s", number(T[i]).c_str());
    for (const std::size_t k : which) {
      const bool outside =
          kvh_outside_range(columns[k].property, options.count, T[i], options.z1, options.z2) != 0;
      marked[k] = marked[k] || outside;
      std::printf(" %22s%c", shown(values[k].values[i], options).c_str(), outside ? '*' : ' ');
    }
  }
  std::printf("\n");
  return marked;
}

} // namespace

bool print_properties(const kvh_module &module, const Options &options,
                      const std::string &module_path, std::string &error) {
  const std::vector<double> &T = options.temperatures;
  // With no -T the liquid's viscosity has a block of its own, at its own
  // temperatures; the gas table leaves it out.
  const bool liquid_block = options.default_temperatures && !options.csv;
  const std::vector<double> liquid(std::begin(liquid_temperatures), std::end(liquid_temperatures));
  std::array<Values, columns.size()> values;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::vector<double> &at = liquid_block && k == viscosity_column ? liquid : T;
    if (!evaluate(module, columns[k], at, options, values[k], error)) {
      return false;
    }
    if (values[k].outside > 0) {
      warn(columns[k], values[k], at.size());
    }
  }
  if (options.csv) {
    std::printf("T_K");
    for (const Column &column : columns) {
      std::printf(",%s", csv_name(column, options).c_str());
    }
    for (std::size_t i = 0; i < T.size() && std::ferror(stdout) == 0; ++i) {
      std::printf("\n%s", number(T[i]).c_str());
      for (const Values &v : values) {
        std::printf(",%s", number(v.values[i]).c_str());
      }
    }
    std::printf("\n");
    return true;
  }

  std::printf("module: %s\ncomposition: z(N2) = %s, z(O2) = %s; count = %lld%s\n",
              module_path.c_str(), number(options.z1).c_str(), number(options.z2).c_str(),
              static_cast<long long>(options.count), options.mass ? "; per kilogram" : "");
  std::vector<std::size_t> gas{0, 1, 2, 3};
  if (!liquid_block) {
    gas.push_back(viscosity_column);
  }
  std::array<bool, columns.size()> marked = print_table(gas, T, values, options);
  if (liquid_block) {
    std::printf("The liquid:\n");
    const std::array<bool, columns.size()> liquid_marked =
        print_table({viscosity_column}, liquid, values, options);
    marked[viscosity_column] = liquid_marked[viscosity_column];
  }
  // The reference is 273.15 as a float, 273.1499938964844 K: at T = 273.15
  // the enthalpy is about 1.8e-7 kJ/mol, not 0, which the note says.
  std::printf("cv is cp - 0.00813433 kJ/(mol K); H is relative to 273.15 K held as a float,\n"
              "273.1499938964844 K, so H(273.15 K) is not exactly 0.\n%s",
              options.mass ? "Per kilogram: a value in kJ per mole times 1000 g/kg, divided by M.\n"
                           : "");
  const char *heading = "* outside the temperatures where the correlation holds:\n";
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (marked[k]) {
      std::printf("%s  %s\n", heading, kvh_range_text(columns[k].property));
      heading = "";
    }
  }
  return true;
}

} // namespace kavendil::eval
