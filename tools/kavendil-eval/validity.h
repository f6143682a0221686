// Where each correlation holds: the one table of the evaluator's validity
// ranges, as docs/properties.md states them.
#ifndef KAVENDIL_EVAL_VALIDITY_H
#define KAVENDIL_EVAL_VALIDITY_H

#include <cstdint>
#include <optional>
#include <string>

namespace kavendil::eval {

struct Range {
  double low;  // K
  double high; // K
  [[nodiscard]] bool holds(double T) const { return T >= low && T <= high; }
};

// The temperatures where the correlation behind an export holds for the
// components that enter its result (non-zero fractions among those the
// count sums); none when its result does not depend on the temperature.
std::optional<Range> validity_range(const char *export_name, double z1, double z2,
                                    std::int64_t count);

// "cp 250 K to 1100 K (ideal gas)", for messages.
std::string describe_range(const char *export_name, const Range &range);

} // namespace kavendil::eval

#endif
