#include "validity.h"

#include "exports.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kavendil::eval {
namespace {

struct Validity {
  const char *export_name;
  const char *phase; // what the correlation describes
  Range nitrogen;
  Range oxygen;
};

// The heat capacities agree with the ideal-gas tables within about 0.5 %
// over 250 K to 1100 K; the enthalpy (cp(T) times the distance from 273.15 K)
// within 0.01 kJ/mol over 250 K to 300 K; the viscosity is a liquid
// correlation, within about 7 % from the triple point to the normal boiling
// point. The molar mass holds for any state and is not listed. These are
// the ranges of the table in docs/properties.md.
constexpr std::array<Validity, 4> validity_table{{
    {"XT48IF_PUGHCAPM", "ideal gas", {250.0, 1100.0}, {250.0, 1100.0}},
    {"XT48IF_PUGHCAPMCV", "ideal gas", {250.0, 1100.0}, {250.0, 1100.0}},
    {"XT48IF_PUGENTHM", "ideal gas", {250.0, 300.0}, {250.0, 300.0}},
    {"XT48IF_PUGVISC", "liquid", {63.0, 80.0}, {55.0, 90.0}},
}};

const Validity *find(const char *export_name) {
  for (const Validity &v : validity_table) {
    if (std::string_view(v.export_name) == export_name) {
      return &v;
    }
  }
  return nullptr;
}

} // namespace

std::optional<Range> validity_range(const char *export_name, double z1, double z2,
                                    std::int64_t count) {
  const Validity *v = find(export_name);
  const host::ExportInfo *info = host::find_export(export_name);
  if (v == nullptr || info == nullptr) {
    return std::nullopt;
  }
  const std::int64_t summed = info->reads_count ? count : 2;
  std::optional<Range> range;
  const auto include = [&range](const Range &r) {
    range = range ? Range{std::max(range->low, r.low), std::min(range->high, r.high)} : r;
  };
  if (summed >= 1 && z1 != 0.0) {
    include(v->nitrogen);
  }
  if (summed >= 2 && z2 != 0.0) {
    include(v->oxygen);
  }
  return range;
}

std::string describe_range(const char *export_name, const Range &range) {
  const Validity *v = find(export_name);
  const host::ExportInfo *info = host::find_export(export_name);
  return std::string(info != nullptr ? info->property : export_name) + " " + number(range.low) +
         " K to " + number(range.high) + " K" +
         (v != nullptr ? std::string(" (") + v->phase + ")" : std::string());
}

} // namespace kavendil::eval
