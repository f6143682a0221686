/*
 * The host library's own cost, without Python: kvh_evaluate over 10^6
 * temperatures (one composition, then one a value), best of 9, and
 * kvh_evaluate_one at one state, 2*10^6 calls; ns a value. The Python
 * package's figures (python_vector.py, python_calls.py) set against these
 * show what the package adds.
 *
 *   cc -O2 -Ihost/include -Iinclude -Ibuild/default/include bench/host_evaluate.c \
 *      build/default/host/libkavendil_host.a -ldl -lm -lpthread -o host_evaluate
 *   taskset -c 9 ./host_evaluate build/default/bin/kavendil.so
 */
#include "kavendil_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double elapsed_ns(const struct timespec *a, const struct timespec *b) {
  return (double)(b->tv_sec - a->tv_sec) * 1e9 + (double)(b->tv_nsec - a->tv_nsec);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s MODULE\n", argv[0]);
    return 2;
  }
  kvh_module module;
  char error[512];
  if (kvh_module_load(&module, argv[1], error, sizeof error) != 0) {
    fprintf(stderr, "%s\n", error);
    return 2;
  }
  enum { n = 1000000 };
  double *T = malloc(n * sizeof *T), *out = malloc(n * sizeof *out), *Z = malloc(2 * n * sizeof *Z);
  if (T == NULL || out == NULL || Z == NULL)
    return 2;
  for (int i = 0; i < n; ++i) {
    T[i] = 250.0 + 850.0 * i / n; /* where cp holds: no warning */
    Z[2 * i] = 0.79 - 0.5 * (i % 2);
    Z[2 * i + 1] = 1.0 - Z[2 * i];
  }
  const kvh_request request = {KVH_CP, 2, KVH_MOLAR, KVH_INVALID_RAISE};
  const double z1 = 0.79, z2 = 0.21;
  for (int pairs = 0; pairs < 2; ++pairs) {
    double best = 1e300;
    for (int round = 0; round < 9; ++round) {
      kvh_grid grid;
      kvh_report report;
      if (pairs)
        kvh_grid_1d(&grid, n, T, 8, Z, 16, Z + 1, 16, out, 8);
      else
        kvh_grid_1d(&grid, n, T, 8, &z1, 0, &z2, 0, out, 8);
      struct timespec a, b;
      clock_gettime(CLOCK_MONOTONIC, &a);
      if (kvh_evaluate(&module, &request, &grid, &report) != 0)
        return 1;
      clock_gettime(CLOCK_MONOTONIC, &b);
      const double t = elapsed_ns(&a, &b) / n;
      best = t < best ? t : best;
    }
    printf("kvh_evaluate, 10^6 values, %s: %.2f ns a value\n",
           pairs ? "a composition a value" : "one composition", best);
  }
  double sum = 0.0, value;
  kvh_report report;
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  for (int i = 0; i < 2 * n; ++i) {
    kvh_evaluate_one(&module, &request, 300.0, z1, z2, &value, &report);
    sum += value;
  }
  clock_gettime(CLOCK_MONOTONIC, &b);
  printf("kvh_evaluate_one at 300 K: %.1f ns a call (sum %g)\n", elapsed_ns(&a, &b) / (2 * n), sum);
  return 0;
}
