/* The temperature from the enthalpy: the inverse of the module's enthalpy
 * (both components) where it rises with T.
 *
 * H(T) = S(T) 0.001 (T - 273.1499938964844 K), S the fraction-weighted cubic
 * of each component. It rises from 0 K up to its peak, near 1561 K for
 * oxygen and 1657 K for nitrogen; a mixture's H is the fraction-weighted sum
 * of the components', so it rises from 0 K up to the lower peak at least.
 * That range, [0 K, top] with top oxygen's peak as the module computes it,
 * is where the inverse is taken, for every composition; an h outside
 * [H(0 K), H(top)] is refused.
 *
 * The search is a bisection over the doubles themselves: a non-negative
 * double's bits, read as an integer, order the doubles, so 63 halvings of
 * [0, top] leave two neighbours lo < hi with H(lo) < h <= H(hi). The
 * module's H is not monotone at the level of single doubles everywhere
 * (rounding of S and of T - Tref), so the doubles within WINDOW steps of
 * that pair are compared too: the result is the double among them whose H
 * is nearest h, and of several equally near the lowest. On the mass basis H
 * is the enthalpy per kilogram, H * 1000 / M, which orders the doubles as H
 * does. */
#include "internal.h"

#include <math.h>
#include <string.h>

enum { WINDOW = 64 };


static double enthalpy(const kvh_module *module, double T, double z1, double z2) {
  return kvh_raw_call(module, KVH_ENTHALPY, 2, T, z1, z2);
}

double kvh_enthalpy_top(const kvh_module *module) {
  /* A golden-section search for each pure component's peak. */
  static const double pure[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
  double peaks[2];
  for (int k = 0; k < 2; ++k) {
    const double z1 = pure[k][0], z2 = pure[k][1];
    double a = 300.0, b = 5000.0;
    const double g = (sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 200; ++i) {
      const double c = b - g * (b - a);
      const double d = a + g * (b - a);
      if (enthalpy(module, c, z1, z2) < enthalpy(module, d, z1, z2)) {
        a = c;
      } else {
        b = d;
      }
    }
    peaks[k] = a;
  }
  return peaks[0] < peaks[1] ? peaks[0] : peaks[1];
}

typedef struct {
  const kvh_module *module;
  double z1, z2;
  double molar_mass; /* on the mass basis; 0 on the molar */
} curve;

static double H(const curve *c, int64_t bits) {
  const double value = enthalpy(c->module, kvh_double_of((uint64_t)bits), c->z1, c->z2);
  return c->molar_mass > 0.0 ? value * 1000.0 / c->molar_mass : value;
}

int kvh_inverse_state(const kvh_module *module, int basis, double h, double z1, double z2,
                      double top, double *T, kvh_problem *problem) {
  curve c = {module, z1, z2, 0.0};
  if (basis == KVH_MASS) {
    c.molar_mass = kvh_raw_call(module, KVH_MOLAR_MASS, 2, 0.0, z1, z2);
  }
  const int64_t top_bits = (int64_t)kvh_bits_of(top);
  const double low = H(&c, 0), high = H(&c, top_bits);
  if (!kvh_is_finite(h)) {
    problem->code = KVH_H_NOT_FINITE;
    problem->operand = KVH_OPERAND_T;
    problem->value = h;
    return -1;
  }
  if (!(low <= h && h <= high)) {
    problem->code = KVH_H_OUTSIDE;
    problem->operand = KVH_OPERAND_T;
    problem->value = h;
    problem->low = low;
    problem->high = high;
    problem->top = top;
    return -1;
  }
  if (T == NULL) {
    return 0;
  }
  int64_t lo = 0, hi = top_bits;
  if (H(&c, lo) >= h) {
    hi = lo;
  }
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (H(&c, mid) < h) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  int64_t best = hi;
  double best_off = fabs(H(&c, hi) - h);
  const int64_t from = lo - WINDOW > 0 ? lo - WINDOW : 0;
  const int64_t to = hi + WINDOW < top_bits ? hi + WINDOW : top_bits;
  for (int64_t bits = from; bits <= to; ++bits) {
    const double off = fabs(H(&c, bits) - h);
    if (off < best_off || (off == best_off && bits < best)) {
      best = bits;
      best_off = off;
    }
  }
  *T = kvh_double_of((uint64_t)best);
  return 0;
}
