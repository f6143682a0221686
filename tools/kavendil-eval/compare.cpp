/*
 * Calls two modules with the same grid of states, column by column, and measures how far apart
 * their results lie in ulps. Each result is booked under the column's export, at its position in
 * host::export_table, and the report is printed from there once all calls are done. The limit
 * max_ulps decides the verdict and the return value, while the table counts any difference above
 * zero.
 */
#include "compare.h"

#include "grid.h"
#include "text.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace kavendil::eval {
namespace {

// Distance in ulps along the ordered doubles, -0 and +0 one apart; a NaN
// against a number is infinitely far, two NaNs are equal.
double distance(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) ? 0.0 : std::numeric_limits<double>::infinity();
  }
  constexpr std::uint64_t sign = 0x8000000000000000ULL;
  const auto key = [](double v) {
    const std::uint64_t bits = bits_of(v);
    // Complementing the negative numbers turns their order round, so that the keys rise with the
    // value: -0 becomes 0x7fffffffffffffff and +0 becomes 0x8000000000000000. The smallest numbers
    // on either side of zero are thus 3 apart.
    return (bits & sign) != 0 ? ~bits : bits | sign; // +0 right above -0
  };
  const std::uint64_t ka = key(a);
  const std::uint64_t kb = key(b);
  // The keys are unsigned, so the smaller is taken from the larger; the other way round would
  // wrap.
  return static_cast<double>(ka > kb ? ka - kb : kb - ka);
}

// The members from state on have a meaning only once ulps is above 0.
struct Export {
  std::size_t states = 0;
  std::size_t differ = 0;
  double ulps = 0.0; // the largest difference, where it lies and the two results
  grid::State state{};
  std::int64_t count = 0;
  double mine = 0.0;
  double theirs = 0.0;
};

} // namespace

int run_compare(const host::Exports &module, const host::Exports &other,
                const std::string &other_path, std::uint64_t max_ulps) {
  const std::vector<grid::State> states = grid::states({});
  std::vector<Export> exports(host::export_table.size());
  std::size_t beyond = 0;
  for (const grid::Column &column : grid::columns()) {
    Export &e = exports[static_cast<std::size_t>(column.info - host::export_table.data())];
    for (const grid::State &state : states) {
      const double a = grid::call(module, column, state);
      const double b = grid::call(other, column, state);
      const double d = bits_of(a) == bits_of(b) ? 0.0 : distance(a, b);
      ++e.states;
      e.differ += d > 0.0 ? 1 : 0;
      // A NaN from one module alone gives infinity, which exceeds every max_ulps.
      beyond += d > static_cast<double>(max_ulps) ? 1 : 0;
      // The strict comparison keeps the first of equally large differences.
      if (d > e.ulps) {
        // The values stand in the order of the members. The two counters must be carried over, or
        // they would start again from 0.
        e = {e.states, e.differ, d, state, column.count, a, b};
      }
    }
  }
  std::printf("other module: %s\n", other_path.c_str());
  std::printf("%-18s %8s %8s  %s\n", "export", "states", "differ", "largest difference");
  for (std::size_t k = 0; k < exports.size(); ++k) {
    std::printf("%-18s %8zu %8zu  %s\n", host::export_table[k].name, exports[k].states,
                exports[k].differ, ulps_text(exports[k].ulps).c_str());
  }
  for (std::size_t k = 0; k < exports.size(); ++k) {
    const Export &e = exports[k];
    if (e.ulps > 0.0) {
      std::printf("largest difference of %s: T = %s, z = (%s, %s), count %lld:\n"
                  "  this module %s [%s], the other %s [%s]\n",
                  host::export_table[k].name, number(e.state.T).c_str(), number(e.state.z1).c_str(),
                  number(e.state.z2).c_str(), static_cast<long long>(e.count),
                  number(e.mine).c_str(), hex_bits(e.mine).c_str(), number(e.theirs).c_str(),
                  hex_bits(e.theirs).c_str());
    }
  }
  const std::string limit = ulps_text(static_cast<double>(max_ulps));
  if (beyond == 0) {
    std::printf("no difference exceeds %s\n", limit.c_str());
    return 0;
  }
  // beyond counts calls, so a state that is off in two columns adds 2.
  std::printf("%zu states differ by more than %s\n", beyond, limit.c_str());
  return 1;
}

} // namespace kavendil::eval
