/* What the host library's sources share and the front ends do not see. */
#ifndef KVH_INTERNAL_H
#define KVH_INTERNAL_H

#include "kavendil_host.h"

#include <stdint.h>
#include <string.h>

/* The classifications of a double, as functions of doubles: MinGW's
 * isfinite and isnan macros convert their argument to float on one branch,
 * which -Wconversion reports. */
static inline int kvh_is_nan(double x) { return x != x; }
static inline int kvh_is_finite(double x) { return x - x == 0.0; }
static inline int kvh_is_inf(double x) { return !kvh_is_finite(x) && !kvh_is_nan(x); }
static inline int kvh_sign_bit(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return (int)(bits >> 63);
}

/* A double's bits and back: a non-negative double's bits, read as an
 * integer, order the doubles (the inverse's search and the grids' draws). */
static inline uint64_t kvh_bits_of(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}
static inline double kvh_double_of(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

/* One raw call of an export at one state, as any host makes it: T, the
 * unread second input, then the two fractions, in one vector. */
double kvh_raw_call(const kvh_module *module, int property, int64_t count, double T, double z1,
                    double z2);

/* The first problem of one state (code KVH_OK for none): T (unless the
 * property does not read it), each fraction, then their sum. Fills code,
 * operand and value; the caller adds the location. */
int kvh_check_state(int property, double T, double z1, double z2, kvh_problem *problem);

/* The inverse at one state whose inputs passed kvh_check_state: 0 and the
 * temperature, or -1 with the problem (h not finite, or outside the
 * enthalpies of the rising range). top: kvh_enthalpy_top(module). */
int kvh_inverse_state(const kvh_module *module, int basis, double h, double z1, double z2,
                      double top, double *T, kvh_problem *problem);
/* The lower of the two components' enthalpy peaks, as the module computes
 * them: the top of the range where every mixture's enthalpy rises. */
double kvh_enthalpy_top(const kvh_module *module);

/* Where a call's states must lie for its correlation to hold: per
 * component, whether it enters the value and its range. Made once a call. */
typedef struct {
  int enters[2];
  double low[2], high[2];
} kvh_range_rule;

kvh_range_rule kvh_range_rule_of(int property, int64_t count);

/* Whether T lies outside the range of a component that enters with a
 * fraction other than 0 (NaN lies nowhere outside: it is refused first). */
static inline int kvh_rule_outside(const kvh_range_rule *rule, double T, double z1, double z2) {
  const double z[2] = {z1, z2};
  for (int k = 0; k < 2; ++k) {
    if (rule->enters[k] && z[k] != 0.0 && (T < rule->low[k] || T > rule->high[k])) {
      return 1;
    }
  }
  return 0;
}

/* A problem with no location yet. */
void kvh_problem_clear(kvh_problem *problem);

#endif
