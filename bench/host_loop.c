/*
 * The host library's loop (kvh_evaluate over a one-dimensional grid, in
 * kavendil_host.so / kavendil_host.dll, the library the Python package calls
 * through ctypes) against a plain C loop that calls the export once a value,
 * as a C host does. For each export, with one composition for every value
 * (strides of 0) and with a composition per value.
 *
 *   kavendil_bench_host_loop MODULE [N [REPETITIONS [ROUNDS]]]
 *
 * Each round times the plain loop and the host loop alternately, each the
 * best of REPETITIONS passes over N temperatures from 250 K to 1100 K (where
 * every correlation but the viscosity's holds); the table gives the medians
 * of the rounds, the ratio's median and minimum, and every round's ratio.
 * The two loops must give the same bits: the program fails if they do not.
 * Then kvh_evaluate_one at one state against one raw call: the fixed cost
 * of a call of the host library, under every scalar call of the packages.
 */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 199309L
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kavendil_host.h"

#ifdef _WIN32
#include <windows.h>
static double now_ns(void) {
  static LARGE_INTEGER frequency;
  LARGE_INTEGER t;
  if (frequency.QuadPart == 0)
    QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&t);
  return (double)t.QuadPart * 1e9 / (double)frequency.QuadPart;
}
#else
#include <time.h>
static double now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}
#endif

enum { MAX_ROUNDS = 99 };

typedef struct {
  int64_t n;
  const double *T;
  const double *pairs; /* nitrogen, oxygen; per value, or the first pair for all */
  int per_value;
  double *out;
} states;

/* As a C host calls the export: the state written into X before each call. */
static void plain_loop(const kvh_module *module, int property, const states *s) {
  const kvh_export_info *info = kvh_export(property);
  kavendil_routine routine = module->routines[property];
  double X[4] = {0.0, 0.0, s->pairs[0], s->pairs[1]};
  const int64_t N = 2, IOUT = 1;
  const int64_t IDX_STATE[3] = {1, 2, 3}, IDX_FRACTIONS[1] = {3};
  const int64_t *IDX = info->state_layout ? IDX_STATE : IDX_FRACTIONS;
  for (int64_t i = 0; i < s->n; ++i) {
    X[0] = s->T[i];
    if (s->per_value) {
      X[2] = s->pairs[2 * i];
      X[3] = s->pairs[2 * i + 1];
    }
    routine(X, &N, s->out + i, NULL, IDX, &IOUT, NULL);
  }
}

static int host_loop(const kvh_module *module, int property, const states *s) {
  const kvh_request request = {property, 2, KVH_MOLAR, KVH_INVALID_RAISE};
  const ptrdiff_t pair_stride = s->per_value ? (ptrdiff_t)(2 * sizeof(double)) : 0;
  kvh_grid grid;
  kvh_report report;
  kvh_grid_1d(&grid, s->n, s->T, sizeof(double), s->pairs, pair_stride, s->pairs + 1, pair_stride,
              s->out, sizeof(double));
  return kvh_evaluate(module, &request, &grid, &report);
}

static double best_of(int repetitions, const kvh_module *module, int property, const states *s,
                      int host) {
  double best = 1e300;
  for (int r = 0; r < repetitions; ++r) {
    const double start = now_ns();
    if (host) {
      if (host_loop(module, property, s) != 0) {
        fprintf(stderr, "kvh_evaluate refused the grid\n");
        exit(2);
      }
    } else {
      plain_loop(module, property, s);
    }
    const double elapsed = now_ns() - start;
    if (elapsed < best)
      best = elapsed;
  }
  return best / (double)s->n;
}

static int by_value(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

static double median(const double *values, int n) {
  double sorted[MAX_ROUNDS];
  memcpy(sorted, values, (size_t)n * sizeof *values);
  qsort(sorted, (size_t)n, sizeof *sorted, by_value);
  return n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

int main(int argc, char **argv) {
  if (argc < 2 || argc > 5) {
    fprintf(stderr, "usage: %s MODULE [N [REPETITIONS [ROUNDS]]]\n", argv[0]);
    return 2;
  }
  const int64_t n = argc > 2 ? atoll(argv[2]) : 100000;
  const int repetitions = argc > 3 ? atoi(argv[3]) : 15;
  const int rounds = argc > 4 ? atoi(argv[4]) : 7;
  if (n < 1 || repetitions < 1 || rounds < 1 || rounds > MAX_ROUNDS) {
    fprintf(stderr, "N and REPETITIONS must be at least 1, ROUNDS 1 to %d\n", MAX_ROUNDS);
    return 2;
  }
  kvh_module module;
  char error[512];
  if (kvh_module_load(&module, argv[1], error, sizeof error) != 0) {
    fprintf(stderr, "%s\n", error);
    return 2;
  }
  double *T = malloc((size_t)n * sizeof *T);
  double *pairs = malloc((size_t)n * 2 * sizeof *pairs);
  double *plain_out = malloc((size_t)n * sizeof *plain_out);
  double *host_out = malloc((size_t)n * sizeof *host_out);
  if (!T || !pairs || !plain_out || !host_out) {
    fprintf(stderr, "out of memory\n");
    free(T);
    free(pairs);
    free(plain_out);
    free(host_out);
    kvh_module_unload(&module);
    return 2;
  }
  for (int64_t i = 0; i < n; ++i) {
    T[i] = 250.0 + 850.0 * (double)i / (double)n;
    /* Air and a mixture richer in oxygen, alternately: sums of exactly 1. */
    pairs[2 * i] = i % 2 ? 0.29 : 0.79;
    pairs[2 * i + 1] = 1.0 - pairs[2 * i];
  }

  printf("host library loop (kvh_evaluate) against a plain C loop calling the export, "
         "%lld temperatures from 250 K to 1100 K,\nbest of %d passes a round, %d rounds "
         "alternating; ns a value, medians of the rounds\n",
         (long long)n, repetitions, rounds);
  printf("%-10s %-12s %8s %12s %7s %7s  %s\n", "export", "composition", "C loop", "kvh_evaluate",
         "median", "min", "rounds (ratio)");
  int differ = 0;
  for (int property = 0; property < KVH_EXPORTS; ++property) {
    for (int per_value = 0; per_value < 2; ++per_value) {
      states plain = {n, T, pairs, per_value, plain_out};
      states host = {n, T, pairs, per_value, host_out};
      double plain_ns[MAX_ROUNDS], host_ns[MAX_ROUNDS], ratio[MAX_ROUNDS];
      for (int r = 0; r < rounds; ++r) {
        plain_ns[r] = best_of(repetitions, &module, property, &plain, 0);
        host_ns[r] = best_of(repetitions, &module, property, &host, 1);
        ratio[r] = host_ns[r] / plain_ns[r];
      }
      const int same = memcmp(plain_out, host_out, (size_t)n * sizeof *plain_out) == 0;
      differ |= !same;
      double lowest = ratio[0];
      for (int r = 1; r < rounds; ++r)
        lowest = ratio[r] < lowest ? ratio[r] : lowest;
      printf("%-10s %-12s %8.2f %12.2f %7.2f %7.2f  ", kvh_export(property)->property,
             per_value ? "per value" : "one", median(plain_ns, rounds), median(host_ns, rounds),
             median(ratio, rounds), lowest);
      for (int r = 0; r < rounds; ++r)
        printf("%s%.2f", r ? " " : "", ratio[r]);
      printf("%s\n", same ? "" : "  RESULTS DIFFER");
    }
  }
  /* One state a call, as the Python package's scalar calls make it: the
   * fixed cost of a call of the host library, against one raw call. */
  const int64_t calls = n * (int64_t)repetitions < 2000000 ? n * (int64_t)repetitions : 2000000;
  printf("\nkvh_evaluate_one at one state (300 K, air) against one raw call, %lld calls; "
         "ns a call, median of %d rounds\n",
         (long long)calls, rounds);
  printf("%-10s %8s %16s %7s\n", "export", "raw call", "kvh_evaluate_one", "ratio");
  for (int property = 0; property < KVH_EXPORTS; ++property) {
    const kvh_request request = {property, 2, KVH_MOLAR, KVH_INVALID_RAISE};
    const int64_t IDX_STATE[3] = {1, 2, 3}, IDX_FRACTIONS[1] = {3}, N = 2, IOUT = 1;
    const int64_t *IDX = kvh_export(property)->state_layout ? IDX_STATE : IDX_FRACTIONS;
    double raw_ns[MAX_ROUNDS], one_ns[MAX_ROUNDS], X[4] = {300.0, 0.0, 0.79, 0.21}, y = 0.0;
    for (int r = 0; r < rounds; ++r) {
      double start = now_ns();
      for (int64_t i = 0; i < calls; ++i)
        module.routines[property](X, &N, &y, NULL, IDX, &IOUT, NULL);
      raw_ns[r] = (now_ns() - start) / (double)calls;
      kvh_report report;
      start = now_ns();
      for (int64_t i = 0; i < calls; ++i)
        kvh_evaluate_one(&module, &request, 300.0, 0.79, 0.21, &y, &report);
      one_ns[r] = (now_ns() - start) / (double)calls;
    }
    printf("%-10s %8.2f %16.2f %7.2f\n", kvh_export(property)->property, median(raw_ns, rounds),
           median(one_ns, rounds), median(one_ns, rounds) / median(raw_ns, rounds));
  }

  free(T);
  free(pairs);
  free(plain_out);
  free(host_out);
  kvh_module_unload(&module);
  if (differ) {
    fprintf(stderr, "the host loop's results differ from the plain loop's\n");
    return 1;
  }
  return 0;
}
