/*
 * The C side of bench/python_vector.py: one export called once a value over
 * n temperatures, the way a C host loops, timed. Prints the best time of the
 * repetitions in ns per value, the sum of the last results (so that no loop
 * is optimised away) and the median time of the repetitions. With `pairs`,
 * a composition per value (read from an array beside the temperatures),
 * else air for all.
 *
 *   python_c_loop MODULE EXPORT N REPETITIONS [pairs]
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*routine_t)(const double *, const int64_t *, double *, const void *, const int64_t *,
                          const int64_t *, void *);

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int by_value(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  if (argc != 5 && argc != 6) {
    fprintf(stderr, "usage: %s MODULE EXPORT N REPETITIONS [pairs]\n", argv[0]);
    return 2;
  }
  void *module = dlopen(argv[1], RTLD_NOW);
  routine_t routine = module ? (routine_t)dlsym(module, argv[2]) : NULL;
  if (!routine) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  long n = atol(argv[3]);
  int repetitions = atoi(argv[4]);
  double *temperatures = malloc((size_t)n * sizeof *temperatures);
  double *results = malloc((size_t)n * sizeof *results);
  double *pairs = malloc((size_t)n * 2 * sizeof *pairs);
  const int per_value = argc == 6;
  for (long i = 0; i < n; ++i) {
    temperatures[i] = 250.0 + 850.0 * (double)i / (double)n;
    pairs[2 * i] = 0.79 - 0.5 * (double)(i % 2);
    pairs[2 * i + 1] = 1.0 - pairs[2 * i];
  }
  double X[4] = {0.0, 0.0, 0.79, 0.21};
  const int64_t N = 2, IDX[3] = {1, 2, 3}, IOUT = 1;
  double best = 1e300, check = 0.0;
  double *times = malloc((size_t)repetitions * sizeof *times);
  for (int r = 0; r < repetitions; ++r) {
    double start = now();
    if (per_value) {
      for (long i = 0; i < n; ++i) {
        X[0] = temperatures[i];
        X[2] = pairs[2 * i];
        X[3] = pairs[2 * i + 1];
        routine(X, &N, results + i, NULL, IDX, &IOUT, NULL);
      }
    } else {
      for (long i = 0; i < n; ++i) {
        X[0] = temperatures[i];
        routine(X, &N, results + i, NULL, IDX, &IOUT, NULL);
      }
    }
    double elapsed = now() - start;
    times[r] = elapsed;
    check += results[n - 1];
    if (elapsed < best)
      best = elapsed;
  }
  qsort(times, (size_t)repetitions, sizeof *times, by_value);
  const double median = repetitions % 2
                            ? times[repetitions / 2]
                            : 0.5 * (times[repetitions / 2 - 1] + times[repetitions / 2]);
  printf("%.3f %.17g %.3f\n", best / (double)n, check, median / (double)n);
  return 0;
}
