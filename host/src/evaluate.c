/* The loops over a call's states: the whole grid is checked first, so that
 * a refused call writes nothing; then each state is one raw call of the
 * export (and, on the mass basis, one of the molar mass). */
#include "internal.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KVH_AVX_PAIRS 1 /* chosen at run time, where the processor has AVX */
#endif

double kvh_raw_call(const kvh_module *module, int property, int64_t count, double T, double z1,
                    double z2) {
  const double X[4] = {T, 0.0, z1, z2};
  static const int64_t state_positions[3] = {1, 2, 3};
  static const int64_t composition_positions[1] = {3};
  const int64_t out_position = 1;
  double Y[1] = {0.0};
  const int64_t *positions =
      kvh_export(property)->state_layout ? state_positions : composition_positions;
  module->routines[property](X, &count, Y, NULL, positions, &out_position, NULL);
  return Y[0];
}

/* An input at a byte offset, which need not be aligned. */
static double load(const char *at) {
  double value;
  memcpy(&value, at, sizeof value);
  return value;
}

/* One row of the grid: its last axis, n states at the operands' strides. */
typedef struct {
  const char *T, *z1, *z2;
  char *out;
  ptrdiff_t T_stride, z1_stride, z2_stride, out_stride;
  int64_t n;
  int64_t first; /* flat index of the row's first state */
} row;

typedef struct context context;
typedef int (*row_visit)(context *c, const row *r, int64_t *index);

struct context {
  const kvh_module *module;
  const kvh_request *request;
  const kvh_grid *grid;
  kvh_report *report;
  double top;           /* the inverse's */
  const double zero;    /* the temperature the molar mass is called with */
  kvh_range_rule range; /* where the correlation holds, for this call */
};

/* The number of states, or -1 for a shape whose product overflows. */
static int64_t states_of(const kvh_grid *g) {
  int64_t n = 1;
  for (int k = 0; k < g->ndim; ++k) {
    if (g->shape[k] == 0) {
      return 0;
    }
    if (g->shape[k] < 0 || n > INT64_MAX / g->shape[k]) {
      n = -1;
    } else if (n > 0) {
      n *= g->shape[k];
    }
  }
  return n;
}

static const char *operand_at(const kvh_operand *op, const int64_t *index, int outer,
                              const double *fallback) {
  const char *at = op->data != NULL ? (const char *)op->data : (const char *)fallback;
  for (int k = 0; op->data != NULL && k < outer; ++k) {
    at += index[k] * op->strides[k];
  }
  return at;
}

/* Visits the grid row by row, in C order. index holds the grid index of
 * the row's first state. */
static int walk_rows(context *c, row_visit visit) {
  const kvh_grid *g = c->grid;
  const int nd = g->ndim;
  const int outer = nd > 0 ? nd - 1 : 0;
  int64_t index[KVH_MAX_DIMS] = {0};
  int64_t first = 0;
  if (states_of(g) <= 0) {
    return 0;
  }
  for (;;) {
    row r;
    r.T = operand_at(&g->T, index, outer, &c->zero);
    r.z1 = operand_at(&g->z1, index, outer, &c->zero);
    r.z2 = operand_at(&g->z2, index, outer, &c->zero);
    r.out = (char *)g->out;
    for (int k = 0; k < outer; ++k) {
      r.out += index[k] * g->out_strides[k];
    }
    const int last = nd - 1;
    r.n = nd > 0 ? g->shape[last] : 1;
    r.T_stride = nd > 0 && g->T.data != NULL ? g->T.strides[last] : 0;
    r.z1_stride = nd > 0 ? g->z1.strides[last] : 0;
    r.z2_stride = nd > 0 ? g->z2.strides[last] : 0;
    r.out_stride = nd > 0 ? g->out_strides[last] : 0;
    r.first = first;
    const int status = visit(c, &r, index);
    if (status != 0) {
      return status;
    }
    first += r.n;
    int k = outer - 1;
    for (; k >= 0; --k) {
      if (++index[k] < g->shape[k]) {
        break;
      }
      index[k] = 0;
    }
    if (k < 0) {
      return 0;
    }
  }
}

/* The location of state j of a row in the problem: the flat index and the
 * index of the operand the problem is about, its own last ndim axes. */
static void locate(const context *c, kvh_problem *p, const int64_t *row_index, int64_t j,
                   int64_t first) {
  const kvh_grid *g = c->grid;
  const kvh_operand *op = p->operand == KVH_OPERAND_T    ? &g->T
                          : p->operand == KVH_OPERAND_Z2 ? &g->z2
                                                         : &g->z1;
  int64_t full[KVH_MAX_DIMS];
  for (int k = 0; k < g->ndim; ++k) {
    full[k] = k == g->ndim - 1 ? j : row_index[k];
  }
  const int ndim = op->ndim < 0 ? 0 : op->ndim > g->ndim ? g->ndim : op->ndim;
  p->ndim = ndim;
  for (int k = 0; k < ndim; ++k) {
    p->index[k] = full[g->ndim - ndim + k];
  }
  p->state = first + j;
  p->property = c->request->property;
  p->basis = c->request->basis;
}

/* Whether every temperature of a contiguous run lies above 0 K and is
 * finite, and their least and greatest: comparisons and no branch, in SSE2
 * on x86-64 (compilers keep such a loop scalar without fast-math). NaN
 * fails both compares, so it cannot pass. */
static int temperatures_pass(const char *T, int64_t n, double *least, double *greatest) {
  int64_t j = 0;
  int ok = 1;
  double low = DBL_MAX, high = -DBL_MAX;
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd(), largest = _mm_set1_pd(DBL_MAX);
  __m128d pass = _mm_cmpeq_pd(zero, zero), lows = largest, highs = _mm_set1_pd(-DBL_MAX);
  for (; j + 4 <= n; j += 4) {
    const __m128d a = _mm_loadu_pd((const double *)(const void *)(T + j * 8));
    const __m128d b = _mm_loadu_pd((const double *)(const void *)(T + j * 8 + 16));
    pass = _mm_and_pd(pass, _mm_and_pd(_mm_cmpgt_pd(a, zero), _mm_cmple_pd(a, largest)));
    pass = _mm_and_pd(pass, _mm_and_pd(_mm_cmpgt_pd(b, zero), _mm_cmple_pd(b, largest)));
    lows = _mm_min_pd(lows, _mm_min_pd(a, b));
    highs = _mm_max_pd(highs, _mm_max_pd(a, b));
  }
  ok = _mm_movemask_pd(pass) == 3;
  double l[2], h[2];
  _mm_storeu_pd(l, lows);
  _mm_storeu_pd(h, highs);
  low = l[0] < l[1] ? l[0] : l[1];
  high = h[0] > h[1] ? h[0] : h[1];
#endif
  for (; j < n; ++j) {
    const double t = load(T + j * (int64_t)sizeof(double));
    ok &= (t > 0.0) & (t <= DBL_MAX);
    low = t < low ? t : low;
    high = t > high ? t : high;
  }
  *least = low;
  *greatest = high;
  return ok;
}

/* How many of a contiguous run of temperatures lie outside [low, high]:
 * two compares a pair of them in SSE2, their mask bits summed. */
static int64_t count_outside(const char *T, int64_t n, double low, double high) {
  int64_t outside = 0, j = 0;
#if defined(__SSE2__)
  static const int bits[4] = {0, 1, 1, 2};
  const __m128d lows = _mm_set1_pd(low), highs = _mm_set1_pd(high);
  for (; j + 2 <= n; j += 2) {
    const __m128d t = _mm_loadu_pd((const double *)(const void *)(T + j * 8));
    outside += bits[_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(t, lows), _mm_cmpgt_pd(t, highs)))];
  }
#endif
  for (; j < n; ++j) {
    const double t = load(T + j * (int64_t)sizeof(double));
    outside += (t < low) | (t > high);
  }
  return outside;
}

/* Whether T lies outside the range of a component that enters the value
 * with a fraction other than 0; no branch. */
static inline int outside_rule(const kvh_range_rule *rule, double T, double z1, double z2) {
  return (rule->enters[0] & (z1 != 0.0) & ((T < rule->low[0]) | (T > rule->high[0]))) |
         (rule->enters[1] & (z2 != 0.0) & ((T < rule->low[1]) | (T > rule->high[1])));
}

#if defined(__SSE2__)
/* How many states of a row of side-by-side pairs lie outside the range:
 * per state, T against the range of each component that enters with a
 * fraction other than 0. */
static int64_t pairs_outside(const row *r, const kvh_range_rule *rule) {
  const __m128d zero = _mm_setzero_pd();
  const __m128d lows = _mm_set_pd(rule->low[1], rule->low[0]);
  const __m128d highs = _mm_set_pd(rule->high[1], rule->high[0]);
  const __m128d enters =
      _mm_castsi128_pd(_mm_set_epi64x(rule->enters[1] ? -1 : 0, rule->enters[0] ? -1 : 0));
  int64_t out = 0;
  for (int64_t j = 0; j < r->n; ++j) {
    const __m128d z = _mm_loadu_pd((const double *)(const void *)(r->z1 + j * r->z1_stride));
    const __m128d T = _mm_set1_pd(load(r->T + j * r->T_stride));
    const __m128d away = _mm_or_pd(_mm_cmplt_pd(T, lows), _mm_cmpgt_pd(T, highs));
    const __m128d counts = _mm_andnot_pd(_mm_cmpeq_pd(z, zero), _mm_and_pd(away, enters));
    out += _mm_movemask_pd(counts) != 0;
  }
  return out;
}

#if defined(KVH_AVX_PAIRS)
/* The least and greatest values of pairs_pass over the first n states (a
 * multiple of 4) of contiguous pairs and temperatures, four states a step
 * in AVX: the two fractions of two states a load, their sums by one
 * horizontal add (z1 + z2, as in the scalar loop). A NaN fraction makes
 * its sum NaN, which the sums' unordered compare marks. */
typedef struct {
  double z_least[2], z_greatest[2], T_least, T_greatest, sum_least, sum_greatest;
  int z_nan, T_nan;
} pairs_extremes;

__attribute__((target("avx"))) static void pairs_extremes_avx(const double *z, const double *T,
                                                              int64_t n, pairs_extremes *e) {
  __m256d zl = _mm256_set1_pd(DBL_MAX), zg = _mm256_set1_pd(-DBL_MAX);
  __m256d Tl = zl, Tg = zg, sl = zl, sg = zg;
  __m256d z_nan = _mm256_setzero_pd(), T_nan = _mm256_setzero_pd();
  for (int64_t j = 0; j < n; j += 4) {
    const __m256d a = _mm256_loadu_pd(z + 2 * j), b = _mm256_loadu_pd(z + 2 * j + 4);
    const __m256d t = _mm256_loadu_pd(T + j);
    const __m256d sums = _mm256_hadd_pd(a, b);
    zl = _mm256_min_pd(zl, _mm256_min_pd(a, b));
    zg = _mm256_max_pd(zg, _mm256_max_pd(a, b));
    Tl = _mm256_min_pd(Tl, t);
    Tg = _mm256_max_pd(Tg, t);
    sl = _mm256_min_pd(sl, sums);
    sg = _mm256_max_pd(sg, sums);
    z_nan = _mm256_or_pd(z_nan, _mm256_cmp_pd(sums, sums, _CMP_UNORD_Q));
    T_nan = _mm256_or_pd(T_nan, _mm256_cmp_pd(t, t, _CMP_UNORD_Q));
  }
  double lanes[6][4];
  const __m256d all[6] = {zl, zg, Tl, Tg, sl, sg};
  for (int k = 0; k < 6; ++k) {
    _mm256_storeu_pd(lanes[k], all[k]);
  }
  /* Lanes 0 and 2 hold z1, 1 and 3 z2; every lane of the others counts. */
  for (int k = 0; k < 2; ++k) {
    e->z_least[k] = lanes[0][k] < lanes[0][k + 2] ? lanes[0][k] : lanes[0][k + 2];
    e->z_greatest[k] = lanes[1][k] > lanes[1][k + 2] ? lanes[1][k] : lanes[1][k + 2];
  }
  e->T_least = e->sum_least = DBL_MAX;
  e->T_greatest = e->sum_greatest = -DBL_MAX;
  for (int k = 0; k < 4; ++k) {
    e->T_least = lanes[2][k] < e->T_least ? lanes[2][k] : e->T_least;
    e->T_greatest = lanes[3][k] > e->T_greatest ? lanes[3][k] : e->T_greatest;
    e->sum_least = lanes[4][k] < e->sum_least ? lanes[4][k] : e->sum_least;
    e->sum_greatest = lanes[5][k] > e->sum_greatest ? lanes[5][k] : e->sum_greatest;
  }
  e->z_nan = _mm256_movemask_pd(z_nan) != 0;
  e->T_nan = _mm256_movemask_pd(T_nan) != 0;
}
#endif

/* row_passes for a composition per state whose two fractions lie side by
 * side (an array of pairs, the usual layout): one pass of least and
 * greatest values, each pair one 16-byte load, and the checks once on
 * those. x - 1.0 rounds monotonically, so the least and greatest sums give
 * the least and greatest offsets from 1 that the states' own would; NaN,
 * which a least or greatest can drop, is watched on its own. The molar
 * mass reads no T: its T is not checked. The same verdicts as the scalar
 * loop; the range is counted state by state only where some T leaves the
 * ranges of every component that enters. */
static int pairs_pass(const row *r, const kvh_range_rule *rule, int reads_T, int64_t *outside) {
  __m128d z_least = _mm_set1_pd(DBL_MAX), z_greatest = _mm_set1_pd(-DBL_MAX);
  __m128d T_least = _mm_set_sd(DBL_MAX), T_greatest = _mm_set_sd(-DBL_MAX);
  __m128d sum_least = _mm_set_sd(DBL_MAX), sum_greatest = _mm_set_sd(-DBL_MAX);
  __m128d z_nan = _mm_setzero_pd(), T_nan = _mm_setzero_pd();
  int64_t j = 0;
#if defined(KVH_AVX_PAIRS)
  if (r->z1_stride == 2 * (ptrdiff_t)sizeof(double) && r->T_stride == (ptrdiff_t)sizeof(double) &&
      r->n >= 4 && __builtin_cpu_supports("avx")) {
    pairs_extremes e;
    j = r->n & ~(int64_t)3;
    pairs_extremes_avx((const double *)(const void *)r->z1, (const double *)(const void *)r->T, j,
                       &e);
    z_least = _mm_loadu_pd(e.z_least);
    z_greatest = _mm_loadu_pd(e.z_greatest);
    T_least = _mm_set_sd(e.T_least);
    T_greatest = _mm_set_sd(e.T_greatest);
    sum_least = _mm_set_sd(e.sum_least);
    sum_greatest = _mm_set_sd(e.sum_greatest);
    /* A NaN seen: every bit set, as an unordered compare's true. */
    const __m128d seen = _mm_castsi128_pd(_mm_set1_epi32(-1));
    z_nan = e.z_nan ? seen : z_nan;
    T_nan = e.T_nan ? seen : T_nan;
  }
#endif
  /* Four states a step, their T and sums two to a register, reduced in a
   * tree: each running least and greatest takes one operation a step, not
   * one a state, so the loop is not held by their latency. */
  __m128d T_least2 = _mm_set1_pd(DBL_MAX), T_greatest2 = _mm_set1_pd(-DBL_MAX);
  __m128d sum_least2 = _mm_set1_pd(DBL_MAX), sum_greatest2 = _mm_set1_pd(-DBL_MAX);
  for (; j + 4 <= r->n; j += 4) {
    const char *const z = r->z1 + j * r->z1_stride;
    const char *const t = r->T + j * r->T_stride;
    const __m128d a = _mm_loadu_pd((const double *)(const void *)z);
    const __m128d b = _mm_loadu_pd((const double *)(const void *)(z + r->z1_stride));
    const __m128d c = _mm_loadu_pd((const double *)(const void *)(z + 2 * r->z1_stride));
    const __m128d d = _mm_loadu_pd((const double *)(const void *)(z + 3 * r->z1_stride));
    const __m128d Tab = _mm_loadh_pd(_mm_load_sd((const double *)(const void *)t),
                                     (const double *)(const void *)(t + r->T_stride));
    const __m128d Tcd =
        _mm_loadh_pd(_mm_load_sd((const double *)(const void *)(t + 2 * r->T_stride)),
                     (const double *)(const void *)(t + 3 * r->T_stride));
    const __m128d sab = _mm_add_pd(_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b));
    const __m128d scd = _mm_add_pd(_mm_unpacklo_pd(c, d), _mm_unpackhi_pd(c, d));
    z_least = _mm_min_pd(z_least, _mm_min_pd(_mm_min_pd(a, b), _mm_min_pd(c, d)));
    z_greatest = _mm_max_pd(z_greatest, _mm_max_pd(_mm_max_pd(a, b), _mm_max_pd(c, d)));
    T_least2 = _mm_min_pd(T_least2, _mm_min_pd(Tab, Tcd));
    T_greatest2 = _mm_max_pd(T_greatest2, _mm_max_pd(Tab, Tcd));
    sum_least2 = _mm_min_pd(sum_least2, _mm_min_pd(sab, scd));
    sum_greatest2 = _mm_max_pd(sum_greatest2, _mm_max_pd(sab, scd));
    z_nan = _mm_or_pd(z_nan, _mm_or_pd(_mm_cmpunord_pd(a, b), _mm_cmpunord_pd(c, d)));
    T_nan = _mm_or_pd(T_nan, _mm_cmpunord_pd(Tab, Tcd));
  }
  /* Both lanes of the pairs' accumulators into the low lane of the
   * others'; a NaN in either lane of T_nan is a NaN T. */
  T_least = _mm_min_sd(T_least, _mm_min_sd(T_least2, _mm_unpackhi_pd(T_least2, T_least2)));
  T_greatest =
      _mm_max_sd(T_greatest, _mm_max_sd(T_greatest2, _mm_unpackhi_pd(T_greatest2, T_greatest2)));
  sum_least =
      _mm_min_sd(sum_least, _mm_min_sd(sum_least2, _mm_unpackhi_pd(sum_least2, sum_least2)));
  sum_greatest = _mm_max_sd(
      sum_greatest, _mm_max_sd(sum_greatest2, _mm_unpackhi_pd(sum_greatest2, sum_greatest2)));
  T_nan = _mm_or_pd(T_nan, _mm_unpackhi_pd(T_nan, T_nan));
  for (; j < r->n; ++j) {
    const __m128d z = _mm_loadu_pd((const double *)(const void *)(r->z1 + j * r->z1_stride));
    const __m128d T = _mm_load_sd((const double *)(const void *)(r->T + j * r->T_stride));
    const __m128d sum = _mm_add_sd(z, _mm_unpackhi_pd(z, z));
    z_least = _mm_min_pd(z_least, z);
    z_greatest = _mm_max_pd(z_greatest, z);
    T_least = _mm_min_sd(T_least, T);
    T_greatest = _mm_max_sd(T_greatest, T);
    sum_least = _mm_min_sd(sum_least, sum);
    sum_greatest = _mm_max_sd(sum_greatest, sum);
    z_nan = _mm_or_pd(z_nan, _mm_cmpunord_pd(z, z));
    T_nan = _mm_or_pd(T_nan, _mm_cmpunord_sd(T, T));
  }
  double zl[2], zg[2];
  _mm_storeu_pd(zl, z_least);
  _mm_storeu_pd(zg, z_greatest);
  const double Tl = _mm_cvtsd_f64(T_least), Tg = _mm_cvtsd_f64(T_greatest);
  const double sl = _mm_cvtsd_f64(sum_least), sg = _mm_cvtsd_f64(sum_greatest);
  const int nan_free =
      _mm_movemask_pd(z_nan) == 0 && (!reads_T || (_mm_movemask_pd(T_nan) & 1) == 0);
  const int pass = nan_free && zl[0] >= 0.0 && zl[1] >= 0.0 && zg[0] <= 1.0 && zg[1] <= 1.0 &&
                   sl - 1.0 >= -KVH_SUM_TOLERANCE && sg - 1.0 <= KVH_SUM_TOLERANCE &&
                   (!reads_T || (Tl > 0.0 && Tg <= DBL_MAX));
  *outside = 0;
  if (!pass || r->n == 0) {
    return pass;
  }
  double low = -DBL_MAX, high = DBL_MAX;
  for (int k = 0; k < 2; ++k) {
    if (rule->enters[k]) {
      low = rule->low[k] > low ? rule->low[k] : low;
      high = rule->high[k] < high ? rule->high[k] : high;
    }
  }
  if (reads_T && (Tl < low || Tg > high)) {
    *outside = pairs_outside(r, rule);
  }
  return pass;
}
#endif

/* Whether every state of a row passes, with no branch per state: where
 * every state does (the usual case), the row is not looked at again.
 * *outside: how many of a passing row's states lie outside the range. */
static int row_passes(const context *c, const row *r, int64_t *outside) {
  const int property = c->request->property;
  const int reads_T = property != KVH_MOLAR_MASS;
  const int positive = property != KVH_TEMPERATURE_FROM_ENTHALPY;
  const kvh_range_rule rule = c->range;
  *outside = 0;
  if (r->z1_stride == 0 && r->z2_stride == 0) {
    /* One composition for the whole row (an array of temperatures and one
     * mixture, the usual call): it is checked once, and the range is one
     * interval of T. */
    kvh_problem ignored;
    const double z1 = load(r->z1), z2 = load(r->z2);
    if (kvh_check_state(KVH_MOLAR_MASS, 0.0, z1, z2, &ignored) != KVH_OK) {
      return 0;
    }
    if (!reads_T) {
      return 1;
    }
    if (positive && r->T_stride == (ptrdiff_t)sizeof(double)) {
      double low = -DBL_MAX, high = DBL_MAX, least, greatest;
      for (int k = 0; k < 2; ++k) {
        if (rule.enters[k] && (k == 0 ? z1 : z2) != 0.0) {
          low = rule.low[k] > low ? rule.low[k] : low;
          high = rule.high[k] < high ? rule.high[k] : high;
        }
      }
      if (!temperatures_pass(r->T, r->n, &least, &greatest)) {
        return 0;
      }
      if (least < low || greatest > high) {
        *outside = count_outside(r->T, r->n, low, high);
      }
      return 1;
    }
  }
#if defined(__SSE2__)
  if (positive && r->z2 == r->z1 + sizeof(double) && r->z1_stride == r->z2_stride) {
    return pairs_pass(r, &rule, reads_T, outside);
  }
#endif
  int ok = 1;
  int64_t out = 0;
  for (int64_t j = 0; j < r->n; ++j) {
    const double T = load(r->T + j * r->T_stride);
    const double z1 = load(r->z1 + j * r->z1_stride);
    const double z2 = load(r->z2 + j * r->z2_stride);
    const double off = (z1 + z2) - 1.0;
    const int T_ok =
        !reads_T || (positive ? (T > 0.0) & (T <= DBL_MAX) : (T >= -DBL_MAX) & (T <= DBL_MAX));
    ok &= T_ok & (z1 >= 0.0) & (z1 <= 1.0) & (z2 >= 0.0) & (z2 <= 1.0) &
          (off <= KVH_SUM_TOLERANCE) & (off >= -KVH_SUM_TOLERANCE);
    out += outside_rule(&rule, T, z1, z2);
  }
  *outside = out;
  return ok;
}

/* Notes the first state outside the range and counts them all. */
static void note_outside(context *c, const row *r, int64_t *index, int64_t j, double at) {
  if (c->report->outside == 0) {
    kvh_problem *first = &c->report->first_outside;
    first->operand = KVH_OPERAND_T;
    first->value = at;
    locate(c, first, index, j, r->first);
  }
  c->report->outside += 1;
}

/* The first state of a passing row outside the range, noted (and counted). */
static void note_first_outside(context *c, const row *r, int64_t *index) {
  for (int64_t j = 0; j < r->n; ++j) {
    const double T = load(r->T + j * r->T_stride);
    if (outside_rule(&c->range, T, load(r->z1 + j * r->z1_stride),
                     load(r->z2 + j * r->z2_stride))) {
      note_outside(c, r, index, j, T);
      return;
    }
  }
}

/* Checks the states of a row; the inverse's bounds of h need calls of the
 * module, so its rows are always looked at state by state. */
static int check_row(context *c, const row *r, int64_t *index) {
  const int inverse = c->request->property == KVH_TEMPERATURE_FROM_ENTHALPY;
  int64_t outside = 0;
  if (!inverse && row_passes(c, r, &outside)) {
    if (outside > 0) {
      note_first_outside(c, r, index);
      c->report->outside += outside - 1; /* the first is counted there */
    }
    return 0;
  }
  for (int64_t j = 0; j < r->n; ++j) {
    kvh_problem p;
    const double T = load(r->T + j * r->T_stride);
    const double z1 = load(r->z1 + j * r->z1_stride);
    const double z2 = load(r->z2 + j * r->z2_stride);
    kvh_problem_clear(&p);
    int code = kvh_check_state(c->request->property, T, z1, z2, &p);
    if (code == KVH_OK && inverse) {
      /* Only the bounds (T NULL): the search runs once, when computing. */
      code = kvh_inverse_state(c->module, c->request->basis, T, z1, z2, c->top, NULL, &p) != 0
                 ? p.code
                 : KVH_OK;
    }
    if (code == KVH_OK) {
      continue;
    }
    locate(c, &p, index, j, r->first);
    if (c->report->invalid == 0) {
      c->report->refusal = p;
    }
    c->report->invalid += 1;
    if (c->request->invalid != KVH_INVALID_NAN) {
      return -1;
    }
  }
  return 0;
}

/* The usual row: every state checked and passed (the check counted the
 * range too), an export of the module (not the inverse). The host vector is that of
 * kavendil_raw_call, held across the row, so each value has the bits of one raw call; with one
 * composition for the row only T changes from call to call, and an aligned
 * result cell is written by the module itself, as a host's own loop does. */
static void compute_plain_row(const context *c, const row *r) {
  static const int64_t state_positions[3] = {1, 2, 3};
  static const int64_t composition_positions[1] = {3};
  const kvh_request *q = c->request;
  const kavendil_routine routine = c->module->routines[q->property];
  const kavendil_routine molar_mass = c->module->routines[KVH_MOLAR_MASS];
  const int64_t *positions =
      kvh_export(q->property)->state_layout ? state_positions : composition_positions;
  const int mass = q->basis == KVH_MASS;
  const int64_t count = q->count, out_position = 1;
  /* The row's fields in locals: the calls below could, for all the
   * compiler knows, change anything behind a pointer. */
  const char *const T_at = r->T, *const z1_at = r->z1, *const z2_at = r->z2;
  char *const out_at = r->out;
  const ptrdiff_t T_stride = r->T_stride, z1_stride = r->z1_stride, z2_stride = r->z2_stride,
                  out_stride = r->out_stride;
  const int64_t n = r->n;
  double X[4] = {0.0, 0.0, load(z1_at), load(z2_at)};
  double Y[1] = {0.0};
  const int aligned =
      ((uintptr_t)out_at % sizeof(double)) == 0 && (out_stride % (ptrdiff_t)sizeof(double)) == 0;
  const int contiguous = aligned && T_stride == (ptrdiff_t)sizeof(double) &&
                         out_stride == (ptrdiff_t)sizeof(double) &&
                         (uintptr_t)T_at % sizeof(double) == 0;
  /* Contiguous T and results, the usual arrays: indexed as arrays, so that
   * few values live across the calls. */
  if (z1_stride == 0 && z2_stride == 0 && !mass && contiguous) {
    const double *const t = (const double *)(const void *)T_at;
    double *const y = (double *)(void *)out_at;
    for (int64_t j = 0; j < n; ++j) {
      X[0] = t[j];
      routine(X, &count, y + j, NULL, positions, &out_position, NULL);
    }
    return;
  }
  if (z1_stride == 0 && z2_stride == 0 && !mass) {
    for (int64_t j = 0; j < n; ++j) {
      X[0] = load(T_at + j * T_stride);
      if (aligned) {
        routine(X, &count, (double *)(void *)(out_at + j * out_stride), NULL, positions,
                &out_position, NULL);
      } else {
        routine(X, &count, Y, NULL, positions, &out_position, NULL);
        memcpy(out_at + j * out_stride, Y, sizeof Y[0]);
      }
    }
    return;
  }
  if (!mass && contiguous && z1_stride == 2 * (ptrdiff_t)sizeof(double) &&
      z2_at == z1_at + sizeof(double) && (uintptr_t)z1_at % sizeof(double) == 0) {
    const double *const t = (const double *)(const void *)T_at;
    const double *const z = (const double *)(const void *)z1_at;
    double *const y = (double *)(void *)out_at;
    for (int64_t j = 0; j < n; ++j) {
      X[0] = t[j];
      X[2] = z[2 * j];
      X[3] = z[2 * j + 1];
      routine(X, &count, y + j, NULL, positions, &out_position, NULL);
    }
    return;
  }
  if (!mass && aligned) {
    for (int64_t j = 0; j < n; ++j) {
      X[0] = load(T_at + j * T_stride);
      X[2] = load(z1_at + j * z1_stride);
      X[3] = load(z2_at + j * z2_stride);
      routine(X, &count, (double *)(void *)(out_at + j * out_stride), NULL, positions,
              &out_position, NULL);
    }
    return;
  }
  for (int64_t j = 0; j < n; ++j) {
    X[0] = load(T_at + j * T_stride);
    X[2] = load(z1_at + j * z1_stride);
    X[3] = load(z2_at + j * z2_stride);
    routine(X, &count, Y, NULL, positions, &out_position, NULL);
    double value = Y[0];
    if (mass) {
      X[0] = 0.0;
      molar_mass(X, &count, Y, NULL, composition_positions, &out_position, NULL);
      value = value * 1000.0 / Y[0];
    }
    memcpy(out_at + j * out_stride, &value, sizeof value);
  }
}

static int compute_row(context *c, const row *r, int64_t *index) {
  const kvh_request *q = c->request;
  const int inverse = q->property == KVH_TEMPERATURE_FROM_ENTHALPY;
  const int nan_mode = q->invalid == KVH_INVALID_NAN && c->report->invalid > 0;
  if (!inverse && !nan_mode) {
    compute_plain_row(c, r);
    return 0;
  }
  for (int64_t j = 0; j < r->n; ++j) {
    const double T = load(r->T + j * r->T_stride);
    const double z1 = load(r->z1 + j * r->z1_stride);
    const double z2 = load(r->z2 + j * r->z2_stride);
    double value = NAN;
    kvh_problem p; /* only its code is read */
    if (nan_mode && kvh_check_state(q->property, T, z1, z2, &p) != KVH_OK) {
      /* NaN, counted by the check. */
    } else if (inverse) {
      if (kvh_inverse_state(c->module, q->basis, T, z1, z2, c->top, &value, &p) != 0) {
        value = NAN;
      }
    } else {
      value = kvh_raw_call(c->module, q->property, q->count, T, z1, z2);
      if (q->basis == KVH_MASS) {
        value = value * 1000.0 / kvh_raw_call(c->module, KVH_MOLAR_MASS, q->count, 0.0, z1, z2);
      }
    }
    /* The range is that of the temperature: the inverse's result. */
    const double at = inverse ? value : T;
    if (!kvh_is_nan(value) && kvh_rule_outside(&c->range, at, z1, z2)) {
      note_outside(c, r, index, j, at);
    }
    memcpy(r->out + j * r->out_stride, &value, sizeof value);
  }
  return 0;
}

static int refuse(kvh_report *report, int code) {
  report->refusal.code = code;
  return -1;
}

static int bad_call(const kvh_module *module, const kvh_request *q, const kvh_grid *g) {
  if (module == NULL || q == NULL || g == NULL || q->property < 0 ||
      q->property > KVH_TEMPERATURE_FROM_ENTHALPY ||
      (q->basis != KVH_MOLAR && q->basis != KVH_MASS) ||
      (q->invalid != KVH_INVALID_RAISE && q->invalid != KVH_INVALID_NAN) || g->ndim < 0 ||
      g->ndim > KVH_MAX_DIMS) {
    return 1;
  }
  if (states_of(g) < 0) {
    return 1; /* a negative extent, or more states than an int64_t counts */
  }
  const int routine = q->property == KVH_TEMPERATURE_FROM_ENTHALPY ? KVH_ENTHALPY : q->property;
  const int needs_mass = q->basis == KVH_MASS || q->property == KVH_TEMPERATURE_FROM_ENTHALPY;
  if (module->routines[routine] == NULL ||
      (needs_mass && module->routines[KVH_MOLAR_MASS] == NULL)) {
    return 1;
  }
  return states_of(g) > 0 && (g->out == NULL || g->z1.data == NULL || g->z2.data == NULL ||
                              (q->property != KVH_MOLAR_MASS && g->T.data == NULL));
}

/* The request's own problem: its count, or a basis the property has not. */
static int request_problem(const kvh_request *request, kvh_problem *p) {
  p->property = request->property;
  p->basis = request->basis;
  if (request->count < 0 || request->count > 2) {
    p->index[0] = request->count;
    p->code = KVH_COUNT;
  } else if (request->basis == KVH_MASS && kvh_export(request->property) != NULL &&
             kvh_export(request->property)->mass_unit == NULL) {
    p->code = KVH_NO_MASS_BASIS;
  }
  return p->code;
}

int kvh_check(const kvh_request *request, double T, double z1, double z2, kvh_problem *problem) {
  kvh_problem_clear(problem);
  if (request == NULL || request->property < 0 ||
      request->property > KVH_TEMPERATURE_FROM_ENTHALPY) {
    problem->code = KVH_BAD_CALL;
    return -1;
  }
  if (request_problem(request, problem) != KVH_OK ||
      kvh_check_state(request->property, T, z1, z2, problem) != KVH_OK) {
    return -1;
  }
  return 0;
}

int kvh_evaluate(const kvh_module *module, const kvh_request *request, const kvh_grid *grid,
                 kvh_report *report) {
  kvh_report ignored;
  report = report != NULL ? report : &ignored;
  memset(report, 0, sizeof *report);
  kvh_problem_clear(&report->refusal);
  kvh_problem_clear(&report->first_outside);
  if (bad_call(module, request, grid)) {
    return refuse(report, KVH_BAD_CALL);
  }
  if (request_problem(request, &report->refusal) != KVH_OK) {
    return -1;
  }
  context c = {module,
               request,
               grid,
               report,
               0.0,
               0.0,
               kvh_range_rule_of(request->property, request->count)};
  if (request->property == KVH_TEMPERATURE_FROM_ENTHALPY && states_of(grid) > 0) {
    c.top = kvh_enthalpy_top(module);
  }
  if (walk_rows(&c, check_row) != 0) {
    report->invalid = 0; /* refused: no state was given NaN */
    return -1;
  }
  if (request->invalid == KVH_INVALID_NAN && report->invalid > 0) {
    /* The rows are computed state by state, and counted there again. */
    report->outside = 0;
    kvh_problem_clear(&report->first_outside);
  }
  walk_rows(&c, compute_row);
  return 0;
}

void kvh_grid_1d(kvh_grid *grid, int64_t n, const double *T, ptrdiff_t T_stride, const double *z1,
                 ptrdiff_t z1_stride, const double *z2, ptrdiff_t z2_stride, double *out,
                 ptrdiff_t out_stride) {
  memset(grid, 0, sizeof *grid);
  grid->ndim = 1;
  grid->shape[0] = n;
  const kvh_operand operands[3] = {{T, T_stride != 0, {T_stride}},
                                   {z1, z1_stride != 0, {z1_stride}},
                                   {z2, z2_stride != 0, {z2_stride}}};
  grid->T = operands[0];
  grid->z1 = operands[1];
  grid->z2 = operands[2];
  grid->out = out;
  grid->out_strides[0] = out_stride;
}

/* One state of an export that passes its checks: the value and the range
 * without a grid. Anything else (a refusal, the inverse, a bad call) takes
 * kvh_evaluate, which writes the whole report. */
static int evaluate_one_plain(const kvh_module *module, const kvh_request *q, double T, double z1,
                              double z2, double *out, kvh_report *report) {
  kvh_problem unused; /* written only on a refusal, which is not taken here */
  if (module == NULL || q == NULL || out == NULL || q->property < 0 ||
      q->property >= KVH_TEMPERATURE_FROM_ENTHALPY || q->count < 0 || q->count > 2 ||
      (q->basis != KVH_MOLAR && q->basis != KVH_MASS) ||
      (q->basis == KVH_MASS && kvh_export(q->property)->mass_unit == NULL) ||
      (q->invalid != KVH_INVALID_RAISE && q->invalid != KVH_INVALID_NAN) ||
      module->routines[q->property] == NULL || module->routines[KVH_MOLAR_MASS] == NULL ||
      kvh_check_state(q->property, T, z1, z2, &unused) != KVH_OK) {
    return 0;
  }
  const double at = q->property == KVH_MOLAR_MASS ? 0.0 : T;
  double value = kvh_raw_call(module, q->property, q->count, at, z1, z2);
  if (q->basis == KVH_MASS) {
    value = value * 1000.0 / kvh_raw_call(module, KVH_MOLAR_MASS, q->count, 0.0, z1, z2);
  }
  const kvh_range_rule rule = kvh_range_rule_of(q->property, q->count);
  const int outside = outside_rule(&rule, T, z1, z2);
  *out = value;
  if (report != NULL) {
    /* The fields a report of one passed state has; the index arrays of a
     * scalar's problems are empty (ndim 0). */
    report->invalid = 0;
    report->outside = outside;
    report->refusal.code = KVH_OK;
    report->refusal.operand = KVH_OPERAND_NONE;
    report->refusal.ndim = 0;
    report->refusal.state = -1;
    report->first_outside.code = KVH_OK;
    report->first_outside.operand = outside ? KVH_OPERAND_T : KVH_OPERAND_NONE;
    report->first_outside.ndim = 0;
    report->first_outside.state = outside ? 0 : -1;
    report->first_outside.value = outside ? T : 0.0;
    report->first_outside.property = q->property;
    report->first_outside.basis = q->basis;
  }
  return 1;
}

int kvh_evaluate_one(const kvh_module *module, const kvh_request *request, double T, double z1,
                     double z2, double *out, kvh_report *report) {
  if (evaluate_one_plain(module, request, T, z1, z2, out, report)) {
    return 0;
  }
  kvh_grid grid;
  memset(&grid, 0, sizeof grid);
  grid.T.data = &T;
  grid.z1.data = &z1;
  grid.z2.data = &z2;
  grid.out = out;
  return kvh_evaluate(module, request, &grid, report);
}
