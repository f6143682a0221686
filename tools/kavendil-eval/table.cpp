#include "table.h"

#include "grid.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace kavendil::eval {
namespace {

using host::ExportInfo;

struct Range {
  double low, high; // K
  [[nodiscard]] bool holds(double T) const { return T >= low && T <= high; }
};

struct Validity {
  const char *export_name;
  const char *phase; // what the correlation describes
  Range nitrogen, oxygen;
};

// tools/loader/validity.txt, the one table of where each correlation holds.
constexpr Validity validity_table[] = {
#include "validity_table.inc"
};

const Validity *validity_of(const ExportInfo &info) {
  for (const Validity &v : validity_table) {
    if (info.name == std::string_view(v.export_name)) {
      return &v;
    }
  }
  return nullptr;
}

// Where the correlation behind an export holds for the components that
// enter its result (non-zero fractions among those the count sums); none
// when its result does not depend on the temperature.
std::optional<Range> validity_range(const ExportInfo &info, const Options &options) {
  const Validity *v = validity_of(info);
  const std::int64_t summed = info.reads_count ? options.count : 2;
  const bool nitrogen = v != nullptr && summed >= 1 && options.z1 != 0.0;
  const bool oxygen = v != nullptr && summed >= 2 && options.z2 != 0.0;
  if (!nitrogen || !oxygen) {
    return nitrogen ? std::optional(v->nitrogen) : oxygen ? std::optional(v->oxygen) : std::nullopt;
  }
  return Range{std::max(v->nitrogen.low, v->oxygen.low),
               std::min(v->nitrogen.high, v->oxygen.high)};
}

// "cp 250 K to 1100 K (ideal gas)".
std::string describe(const ExportInfo &info, const Range &range) {
  return std::string(info.property) + " " + number(range.low) + " K to " + number(range.high) +
         " K (" + validity_of(info)->phase + ")";
}

// The columns in the order they are printed: an export each, with the
// symbol its header shows.
struct Column {
  const ExportInfo &info;
  const char *symbol;
};
const std::array<Column, 5> columns{{{host::export_of(&host::Exports::molar_mass), "M"},
                                     {host::export_of(&host::Exports::heat_capacity), "cp"},
                                     {host::export_of(&host::Exports::heat_capacity_cv), "cv"},
                                     {host::export_of(&host::Exports::enthalpy), "H"},
                                     {host::export_of(&host::Exports::viscosity), "mu"}}};

// A column's unit: per kilogram on the mass basis for the values in kJ per mole.
std::string unit(const Column &column, bool mass) {
  std::string text = column.info.unit;
  if (mass && text.starts_with("kJ/")) {
    text.replace(text.find("mol"), 3, "kg");
  }
  return text;
}

// "cp_kJ_per_mol_K" from "cp" and "kJ/(mol K)".
std::string csv_name(const Column &column, bool mass) {
  std::string name = std::string(column.symbol) + "_";
  for (const char c : unit(column, mass)) {
    name += c == '/' ? "_per_" : c == ' ' ? "_" : c == '(' || c == ')' ? "" : std::string(1, c);
  }
  return name;
}

using Row = std::array<double, columns.size()>;

// One state through all five exports as a host calls them. On the mass
// basis a value in kJ per mole times 1000 g/kg, divided by the module's own
// molar mass, is the value per kilogram.
Row evaluate(const host::Exports &exports, double T, const Options &options) {
  Row row{};
  for (std::size_t k = 0; k < columns.size(); ++k) {
    row[k] = grid::call(exports, {&columns[k].info, options.count}, {T, options.z1, options.z2});
  }
  for (std::size_t k = 0; k < columns.size(); ++k) {
    row[k] =
        unit(columns[k], options.mass) == columns[k].info.unit ? row[k] : row[k] * 1000.0 / row[0];
  }
  return row;
}

} // namespace

void print_properties(const host::Exports &exports, const Options &options,
                      const std::string &module_path) {
  const std::vector<double> &temperatures = options.temperatures;
  std::vector<Row> rows;
  rows.reserve(temperatures.size());
  for (const double T : temperatures) {
    rows.push_back(evaluate(exports, T, options));
  }
  std::array<std::optional<Range>, columns.size()> ranges;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    ranges[k] = validity_range(columns[k].info, options);
    const auto outside = std::count_if(temperatures.begin(), temperatures.end(),
                                       [&](double T) { return ranges[k] && !ranges[k]->holds(T); });
    if (outside > 0) {
      std::fprintf(stderr,
                   "kavendil-eval: warning: %zu of %zu temperatures lie outside the range where "
                   "the correlation holds: %s\n",
                   static_cast<std::size_t>(outside), temperatures.size(),
                   describe(columns[k].info, *ranges[k]).c_str());
    }
  }
  if (options.csv) {
    std::printf("T_K");
    for (const Column &column : columns) {
      std::printf(",%s", csv_name(column, options.mass).c_str());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::printf("\n%s", number(temperatures[i]).c_str());
      for (const double v : rows[i]) {
        std::printf(",%s", number(v).c_str());
      }
    }
    std::printf("\n");
    return;
  }

  std::printf("module: %s\ncomposition: z(N2) = %s, z(O2) = %s; count = %lld%s\n%12s",
              module_path.c_str(), number(options.z1).c_str(), number(options.z2).c_str(),
              static_cast<long long>(options.count), options.mass ? "; per kilogram" : "", "T [K]");
  for (const Column &column : columns) {
    const std::string head = std::string(column.symbol) + " [" + unit(column, options.mass) + "]";
    std::printf(&column == columns.data() ? " %16s " : " %18s ", head.c_str());
  }
  std::array<bool, columns.size()> marked{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::printf("\n%12s", number(temperatures[i]).c_str());
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const bool outside = ranges[k] && !ranges[k]->holds(temperatures[i]);
      marked[k] = marked[k] || outside;
      std::printf(k == 0 ? " %16s%c" : " %18s%c", number(rows[i][k], 10).c_str(),
                  outside ? '*' : ' ');
    }
  }
  // The reference is 273.15 as a float, 273.1499938964844 K: at T = 273.15
  // the enthalpy is about 1.8e-7 kJ/mol, not 0, which the note says.
  std::printf("\ncv is cp - 0.00813433 kJ/(mol K); H is relative to 273.15 K held as a float,\n"
              "273.1499938964844 K, so H(273.15 K) is not exactly 0.\n%s",
              options.mass ? "Per kilogram: a value in kJ per mole times 1000 g/kg, divided by M.\n"
                           : "");
  const char *heading = "* outside the temperatures where the correlation holds:\n";
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (marked[k]) {
      std::printf("%s  %s\n", heading, describe(columns[k].info, *ranges[k]).c_str());
      heading = "";
    }
  }
}

} // namespace kavendil::eval
