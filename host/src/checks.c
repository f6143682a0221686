/* The checks of one state, in the order their messages are given: the
 * temperature, each fraction, then the sum of the two. */
#include "internal.h"

#include <math.h>
#include <string.h>

void kvh_problem_clear(kvh_problem *problem) {
  memset(problem, 0, sizeof *problem);
  problem->code = KVH_OK;
  problem->operand = KVH_OPERAND_NONE;
  problem->state = -1;
}

/* Returns the code so that a check can refuse in one statement; state, index and property are left
   to the caller. */
static int refuse(kvh_problem *p, int code, int operand, double value) {
  p->code = code;
  p->operand = operand;
  p->value = value;
  return code;
}

/* Stops at the first failure and leaves p untouched on a pass. */
int kvh_check_state(int property, double T, double z1, double z2, kvh_problem *p) {
  /* Here T carries an enthalpy, which may be zero or negative; the molar mass skips T altogether,
     so even NaN passes. */
  if (property == KVH_TEMPERATURE_FROM_ENTHALPY) {
    if (!kvh_is_finite(T)) {
      return refuse(p, KVH_H_NOT_FINITE, KVH_OPERAND_T, T);
    }
  } else if (property != KVH_MOLAR_MASS) {
    if (!kvh_is_finite(T)) {
      return refuse(p, KVH_T_NOT_FINITE, KVH_OPERAND_T, T);
    }
    if (!(T > 0.0)) {
      return refuse(p, KVH_T_NOT_ABOVE_ZERO, KVH_OPERAND_T, T);
    }
  }
  const double z[2] = {z1, z2};
  for (int k = 0; k < 2; ++k) {
    if (!kvh_is_finite(z[k])) {
      /* Adding k relies on the second fraction's operand code directly following the first's. */
      return refuse(p, KVH_Z_NOT_FINITE, KVH_OPERAND_Z1 + k, z[k]);
    }
    if (!(z[k] >= 0.0 && z[k] <= 1.0)) {
      return refuse(p, KVH_Z_OUTSIDE, KVH_OPERAND_Z1 + k, z[k]);
    }
  }
  const double off = (z1 + z2) - 1.0;
  if (off > KVH_SUM_TOLERANCE || off < -KVH_SUM_TOLERANCE) {
    /* The value reported is the sum, not z1, though the operand names z1. */
    return refuse(p, KVH_Z_SUM, KVH_OPERAND_Z1, z1 + z2);
  }
  return KVH_OK;
}
