/*
 * The loop of kavendil._vector over states: one export called once a value
 * with the host vectors of the scalar call, so every result has its bits;
 * the states' temperatures and compositions are floats (the same at every
 * state) or strided buffers of doubles of one shape, and each chunk of
 * states is checked after it is evaluated.
 */
#include "_vector.h"

#include <string.h>
/* SSE2 everywhere on x86-64, AVX2 chosen at run time (GCC and Clang). */
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAVENDIL_X86_VECTORS 1
#include <immintrin.h>
#else
#define KAVENDIL_X86_VECTORS 0
#endif

int is_double_buffer(const Py_buffer *view) {
  const char *format = view->format ? view->format : "B";
  if (view->itemsize != (Py_ssize_t)sizeof(double))
    return 0;
  if (format[0] == '<' || format[0] == '=' || format[0] == '@')
    format++;
  return strcmp(format, "d") == 0;
}
int input_of(PyObject *object, Input *input, int writable) {
  input->held = 0;
  if (!writable && PyFloat_Check(object)) {
    input->constant = PyFloat_AsDouble(object);
    return 0;
  }
  if (PyObject_GetBuffer(object, &input->view,
                         PyBUF_STRIDES | PyBUF_FORMAT | (writable ? PyBUF_WRITABLE : 0)) < 0)
    return -1;
  input->held = 1;
  if (!is_double_buffer(&input->view)) {
    PyErr_SetString(PyExc_TypeError,
                    "T, z1, z2 and results: floats or buffers of doubles expected");
    return -1;
  }
  return 0;
}

/* The temperatures where every range given holds (NaN bounds hold
 * everywhere), within the finite doubles. */
static void ranges_met(const double *ranges, double *low, double *high) {
  const double huge = 1.7976931348623157e308;
  *low = -huge;
  *high = huge;
  for (int k = 0; k < 2; ++k) {
    *low = ranges[2 * k] > *low ? ranges[2 * k] : *low;
    *high = ranges[2 * k + 1] < *high ? ranges[2 * k + 1] : *high;
  }
}

/* Whether any of n states (strides in doubles) may be refused or lie
 * outside the ranges, from the extremes over them: true for every chunk
 * that holds such a state, and for a chunk whose temperatures leave the
 * ranges of a component that is absent at those states (the caller then
 * looks state by state). Minima, maxima and sums, which compile to vector
 * code; a value not finite turns the sum of value * 0 into NaN. */
static inline int any_refused_or_outside(const double *t, const double *a, const double *b,
                                         Py_ssize_t st, Py_ssize_t sa, Py_ssize_t sb, Py_ssize_t n,
                                         const double *ranges) {
  const double huge = 1.7976931348623157e308;
  double low, high;
  ranges_met(ranges, &low, &high);
  double t_low = huge, t_high = -huge, a_low = 1.0, a_high = 0.0, b_low = 1.0, b_high = 0.0,
         off_high = 0.0;
  double finite = 0.0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    const double T = t[i * st], z1 = a[i * sa], z2 = b[i * sb];
    t_low = T < t_low ? T : t_low;
    t_high = T > t_high ? T : t_high;
    a_low = z1 < a_low ? z1 : a_low;
    a_high = z1 > a_high ? z1 : a_high;
    b_low = z2 < b_low ? z2 : b_low;
    b_high = z2 > b_high ? z2 : b_high;
    double off = (z1 + z2) - 1.0;
    off = off < 0.0 ? -off : off;
    off_high = off > off_high ? off : off_high;
    finite += (T * 0.0 + z1 * 0.0) + z2 * 0.0;
  }
  return !(finite == 0.0) | !(t_low >= low) | !(t_high <= high) | !(a_low >= 0.0) |
         !(a_high <= 1.0) | !(b_low >= 0.0) | !(b_high <= 1.0) | !(off_high <= 1e-6);
}

/* The same for the common layout, T contiguous and z an (n, 2) array of
 * pairs. The loop above stays scalar (without fast-math the compiler may
 * not reorder minima and sums); here in SSE2, which every x86-64 has, or
 * AVX2 where the processor has it: one load gives the pairs (z1, z2) of one
 * or two states, one the temperatures of two or four. Minima and maxima of
 * T, of the fractions and of (z1 + z2) - 1, summed as refused() sums; a NaN
 * in T or in a sum (a fraction NaN, or an infinite one) marks the chunk
 * through an unordered compare. The lanes need not be the same states: only
 * the extremes over all of them count. Returns the states left over. */
#if KAVENDIL_X86_VECTORS
static Py_ssize_t pairs_sse2(const double *t, const double *z, Py_ssize_t n, double low,
                             double high, int *any) {
  const __m128d one = _mm_set1_pd(1.0);
  __m128d t_low = _mm_set1_pd(high), t_high = _mm_set1_pd(low);
  __m128d a_low = one, a_high = _mm_setzero_pd(), b_low = one, b_high = _mm_setzero_pd();
  __m128d off_low = _mm_setzero_pd(), off_high = _mm_setzero_pd(), nan = _mm_setzero_pd();
  Py_ssize_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d T = _mm_loadu_pd(t + i);
    const __m128d za = _mm_loadu_pd(z + 2 * i), zb = _mm_loadu_pd(z + 2 * i + 2);
    t_low = _mm_min_pd(t_low, T);
    t_high = _mm_max_pd(t_high, T);
    a_low = _mm_min_pd(a_low, za);
    a_high = _mm_max_pd(a_high, za);
    b_low = _mm_min_pd(b_low, zb);
    b_high = _mm_max_pd(b_high, zb);
    const __m128d off =
        _mm_sub_pd(_mm_add_pd(_mm_unpacklo_pd(za, zb), _mm_unpackhi_pd(za, zb)), one);
    off_low = _mm_min_pd(off_low, off);
    off_high = _mm_max_pd(off_high, off);
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(T, off));
  }
  __m128d bad = _mm_or_pd(nan, _mm_cmplt_pd(t_low, _mm_set1_pd(low)));
  bad = _mm_or_pd(bad, _mm_cmpgt_pd(t_high, _mm_set1_pd(high)));
  bad = _mm_or_pd(bad, _mm_cmplt_pd(_mm_min_pd(a_low, b_low), _mm_setzero_pd()));
  bad = _mm_or_pd(bad, _mm_cmpgt_pd(_mm_max_pd(a_high, b_high), one));
  bad = _mm_or_pd(bad, _mm_cmplt_pd(off_low, _mm_set1_pd(-1e-6)));
  bad = _mm_or_pd(bad, _mm_cmpgt_pd(off_high, _mm_set1_pd(1e-6)));
  *any = _mm_movemask_pd(bad) != 0;
  return i;
}

__attribute__((target("avx2"))) static Py_ssize_t
pairs_avx2(const double *t, const double *z, Py_ssize_t n, double low, double high, int *any) {
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  __m256d t_low = _mm256_set1_pd(high), t_high = _mm256_set1_pd(low);
  __m256d a_low = one, a_high = zero, b_low = one, b_high = zero;
  __m256d off_low = zero, off_high = zero, nan = zero;
  Py_ssize_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d T = _mm256_loadu_pd(t + i);
    const __m256d za = _mm256_loadu_pd(z + 2 * i), zb = _mm256_loadu_pd(z + 2 * i + 4);
    t_low = _mm256_min_pd(t_low, T);
    t_high = _mm256_max_pd(t_high, T);
    a_low = _mm256_min_pd(a_low, za);
    a_high = _mm256_max_pd(a_high, za);
    b_low = _mm256_min_pd(b_low, zb);
    b_high = _mm256_max_pd(b_high, zb);
    const __m256d off =
        _mm256_sub_pd(_mm256_add_pd(_mm256_unpacklo_pd(za, zb), _mm256_unpackhi_pd(za, zb)), one);
    off_low = _mm256_min_pd(off_low, off);
    off_high = _mm256_max_pd(off_high, off);
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(T, off, _CMP_UNORD_Q));
  }
  __m256d bad = _mm256_or_pd(nan, _mm256_cmp_pd(t_low, _mm256_set1_pd(low), _CMP_LT_OQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(t_high, _mm256_set1_pd(high), _CMP_GT_OQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_min_pd(a_low, b_low), zero, _CMP_LT_OQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_max_pd(a_high, b_high), one, _CMP_GT_OQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(off_low, _mm256_set1_pd(-1e-6), _CMP_LT_OQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(off_high, _mm256_set1_pd(1e-6), _CMP_GT_OQ));
  *any = _mm256_movemask_pd(bad) != 0;
  return i;
}
#endif

__attribute__((noinline)) static int
any_refused_or_outside_pairs(const double *t, const double *z, Py_ssize_t n, const double *ranges) {
  Py_ssize_t done = 0;
  int any = 0;
#if KAVENDIL_X86_VECTORS
  double low, high;
  ranges_met(ranges, &low, &high);
  done = __builtin_cpu_supports("avx2") ? pairs_avx2(t, z, n, low, high, &any)
                                        : pairs_sse2(t, z, n, low, high, &any);
#endif
  return any || (done < n && any_refused_or_outside(t + done, z + 2 * done, z + 2 * done + 1, 1, 2,
                                                    2, n - done, ranges));
}

__attribute__((noinline)) static int
any_refused_or_outside_strided(const double *t, const double *a, const double *b, Py_ssize_t st,
                               Py_ssize_t sa, Py_ssize_t sb, Py_ssize_t n, const double *ranges) {
  return any_refused_or_outside(t, a, b, st, sa, sb, n, ranges);
}

/* Whether any of n contiguous temperatures lies outside [low, high] or is
 * NaN. The plain loop is scalar too (an ordered compare may trap on NaN, so
 * the compiler keeps it); in SSE2 or AVX2 a compare that is true for a
 * value below, above or unordered marks the chunk. */
static int any_outside_plain(const double *t, Py_ssize_t n, double low, double high) {
  int any = 0;
  for (Py_ssize_t i = 0; i < n; ++i)
    any |= !((t[i] >= low) & (t[i] <= high));
  return any;
}

#if KAVENDIL_X86_VECTORS
static Py_ssize_t outside_sse2(const double *t, Py_ssize_t n, double low, double high, int *any) {
  const __m128d lows = _mm_set1_pd(low), highs = _mm_set1_pd(high);
  __m128d bad = _mm_setzero_pd();
  Py_ssize_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d T = _mm_loadu_pd(t + i);
    bad = _mm_or_pd(bad, _mm_or_pd(_mm_cmpnge_pd(T, lows), _mm_cmpnle_pd(T, highs)));
  }
  *any = _mm_movemask_pd(bad) != 0;
  return i;
}

__attribute__((target("avx2"))) static Py_ssize_t outside_avx2(const double *t, Py_ssize_t n,
                                                               double low, double high, int *any) {
  const __m256d lows = _mm256_set1_pd(low), highs = _mm256_set1_pd(high);
  __m256d bad = _mm256_setzero_pd();
  Py_ssize_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d T = _mm256_loadu_pd(t + i);
    bad = _mm256_or_pd(bad, _mm256_or_pd(_mm256_cmp_pd(T, lows, _CMP_NGE_UQ),
                                         _mm256_cmp_pd(T, highs, _CMP_NLE_UQ)));
  }
  *any = _mm256_movemask_pd(bad) != 0;
  return i;
}
#endif

__attribute__((noinline)) static int any_outside_contiguous(const double *t, Py_ssize_t n,
                                                            double low, double high) {
  Py_ssize_t done = 0;
  int any = 0;
#if KAVENDIL_X86_VECTORS
  done = __builtin_cpu_supports("avx2") ? outside_avx2(t, n, low, high, &any)
                                        : outside_sse2(t, n, low, high, &any);
#endif
  return any || any_outside_plain(t + done, n - done, low, high);
}

/* results = the export at every state of the inputs (inputs[3] the
 * results), shaped as `shape_of`; checked against `ranges` unless NULL.
 * Runs without the interpreter lock. */
void run(kavendil_routine routine, int which, int64_t N, Input inputs[4], const Py_buffer *shape_of,
         const double *ranges, Tally *tally) {
  tally->refused = -1;
  tally->outside = 0;
  tally->first_outside = -1;
  const int ndim = shape_of->ndim;
  Py_ssize_t total = 1;
  for (int d = 0; d < ndim; ++d)
    total *= shape_of->shape[d];
  if (total == 0)
    return;
  const Py_ssize_t inner = ndim > 0 ? shape_of->shape[ndim - 1] : 1;
  Py_ssize_t step[4];
  for (int k = 0; k < 4; ++k)
    step[k] = inputs[k].held && ndim > 0 ? inputs[k].view.strides[ndim - 1] : 0;
  Py_ssize_t index[max_dims] = {0};
  const int64_t *idx = which == 0 ? state_idx + 2 : state_idx;
  double X[4] = {0.0, 0.0, inputs[1].constant, inputs[2].constant};
  /* One composition for all: a state is refused or outside only if its T
   * lies outside [low, high] (the ranges met, within the finite doubles). */
  const int one_pair = !inputs[1].held && !inputs[2].held && !refused(0.0, X[2], X[3]);
  double low = -1.7976931348623157e308, high = 1.7976931348623157e308;
  if (ranges != NULL && one_pair) {
    for (int k = 0; k < 2; ++k) {
      if (X[2 + k] != 0.0 && ranges[2 * k] > low)
        low = ranges[2 * k];
      if (X[2 + k] != 0.0 && ranges[2 * k + 1] < high)
        high = ranges[2 * k + 1];
    }
  }
  enum { chunk = 512 };
  const int contiguous = !inputs[1].held && !inputs[2].held &&
                         step[0] == (Py_ssize_t)sizeof(double) &&
                         step[3] == (Py_ssize_t)sizeof(double);
  /* Doubles on their natural alignment (numpy's always are) are read as
   * doubles; any other buffer cell by cell through memcpy. */
  int aligned = 1;
  for (int k = 0; k < 3; ++k) {
    aligned &= step[k] % (Py_ssize_t)sizeof(double) == 0;
    if (inputs[k].held) {
      aligned &= (uintptr_t)inputs[k].view.buf % sizeof(double) == 0;
      for (int d = 0; d < ndim; ++d)
        aligned &= inputs[k].view.strides[d] % (Py_ssize_t)sizeof(double) == 0;
    }
  }
  /* T and the results contiguous, z an (n, 2) array of pairs. */
  const int pairs = aligned && inputs[1].held && inputs[2].held && step[0] == 8 && step[1] == 16 &&
                    step[2] == 16 && step[3] == 8 &&
                    (char *)inputs[2].view.buf == (char *)inputs[1].view.buf + 8 &&
                    (uintptr_t)inputs[3].view.buf % sizeof(double) == 0;
  Py_ssize_t flat = 0;
  for (;;) {
    char *at[4];
    for (int k = 0; k < 4; ++k) {
      at[k] = inputs[k].held ? (char *)inputs[k].view.buf : (char *)&inputs[k].constant;
      for (int d = 0; inputs[k].held && d + 1 < ndim; ++d)
        at[k] += index[d] * inputs[k].view.strides[d];
    }
    /* In chunks: the exports first, then the checks over the chunk in one
     * pass without branches (cheap, and in cache), then, only if the chunk
     * holds a state refused or outside, that state's details. */
    for (Py_ssize_t start = 0; start < inner; start += chunk) {
      const Py_ssize_t end = inner - start < chunk ? inner : start + chunk;
      if (contiguous) {
        const double *t = (const double *)at[0];
        double *y = (double *)at[3];
        for (Py_ssize_t i = start; i < end; ++i) {
          X[0] = t[i];
          routine(X, &N, y + i, NULL, idx, &result_position, NULL);
        }
      } else if (pairs) {
        const double *t = (const double *)at[0], *z = (const double *)at[1];
        double *y = (double *)at[3];
        for (Py_ssize_t i = start; i < end; ++i) {
          X[0] = t[i];
          X[2] = z[2 * i];
          X[3] = z[2 * i + 1];
          routine(X, &N, y + i, NULL, idx, &result_position, NULL);
        }
      } else {
        for (Py_ssize_t i = start; i < end; ++i) {
          memcpy(&X[0], at[0] + i * step[0], sizeof(double));
          memcpy(&X[2], at[1] + i * step[1], sizeof(double));
          memcpy(&X[3], at[2] + i * step[2], sizeof(double));
          double Y;
          routine(X, &N, &Y, NULL, idx, &result_position, NULL);
          memcpy(at[3] + i * step[3], &Y, sizeof(double));
        }
      }
      if (ranges == NULL)
        continue;
      int any = 0;
      if (one_pair && contiguous) {
        any = any_outside_contiguous((const double *)at[0] + start, end - start, low, high);
      } else if (one_pair) {
        for (Py_ssize_t i = start; i < end; ++i) {
          double T;
          memcpy(&T, at[0] + i * step[0], sizeof T);
          any |= !((T >= low) & (T <= high));
        }
      } else if (pairs) {
        any = any_refused_or_outside_pairs((const double *)at[0] + start,
                                           (const double *)at[1] + 2 * start, end - start, ranges);
      } else if (aligned) {
        any = any_refused_or_outside_strided((const double *)at[0] + start * (step[0] / 8),
                                             (const double *)at[1] + start * (step[1] / 8),
                                             (const double *)at[2] + start * (step[2] / 8),
                                             step[0] / 8, step[1] / 8, step[2] / 8, end - start,
                                             ranges);
      } else {
        for (Py_ssize_t i = start; i < end; ++i) {
          double T, z1, z2;
          memcpy(&T, at[0] + i * step[0], sizeof T);
          memcpy(&z1, at[1] + i * step[1], sizeof z1);
          memcpy(&z2, at[2] + i * step[2], sizeof z2);
          any |= refused(T, z1, z2) | ((z1 != 0.0) & !within(T, ranges[0], ranges[1])) |
                 ((z2 != 0.0) & !within(T, ranges[2], ranges[3]));
        }
      }
      if (__builtin_expect(!any, 1))
        continue;
      for (Py_ssize_t i = start; i < end; ++i) {
        double T, z1, z2;
        memcpy(&T, at[0] + i * step[0], sizeof T);
        memcpy(&z1, at[1] + i * step[1], sizeof z1);
        memcpy(&z2, at[2] + i * step[2], sizeof z2);
        const int bad = refused(T, z1, z2);
        const int out = ((z1 != 0.0) & !within(T, ranges[0], ranges[1])) |
                        ((z2 != 0.0) & !within(T, ranges[2], ranges[3]));
        if (bad && tally->refused < 0)
          tally->refused = flat + i;
        if (out && tally->outside++ == 0)
          tally->first_outside = flat + i;
      }
    }
    flat += inner;
    int d = ndim - 2;
    for (; d >= 0; --d) {
      if (++index[d] < shape_of->shape[d])
        break;
      index[d] = 0;
    }
    if (d < 0)
      break;
  }
}

/* Whether every held input has the shape of `shape_of`; else ValueError. */
int same_shapes(Input inputs[4], const Py_buffer *shape_of) {
  if (shape_of->ndim > max_dims) {
    PyErr_SetString(PyExc_ValueError, "too many dimensions");
    return 0;
  }
  for (int k = 0; k < 4; ++k) {
    if (!inputs[k].held)
      continue;
    int same = inputs[k].view.ndim == shape_of->ndim;
    for (int d = 0; same && d < shape_of->ndim; ++d)
      same = inputs[k].view.shape[d] == shape_of->shape[d];
    if (!same) {
      PyErr_SetString(PyExc_ValueError, "T, z1, z2 and results: one shape expected");
      return 0;
    }
  }
  return 1;
}
