/* The dense grids of molar mass, cp and cv: every export whose result bits
 * the formulas fix. Each grid is a product of two short axes of doubles
 * drawn by SplitMix64 (docs/verification.md; tools/verification/generate.py
 * draws the same axes); the digest is BLAKE2b-256 over the little-endian
 * bits of every result, outer axis first, inner axis fastest. The grids are
 * independent, so each may run on a thread of its own. */
#if defined(__linux__) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE /* sched_getaffinity */
#endif
#include "dense_grid.h"
#include "internal.h"

#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define KVH_ONE_THREAD 1
#else
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
/* glibc 2.34 moved the threads from libpthread into libc, under GLIBC_2.34,
 * and kept the old versions there too. Bound at the oldest ones, as the
 * loader binds dl* (loader_posix.c), this library loads on every glibc
 * since 2.17 (manylinux2014); libpthread.so.0, where glibc before 2.34 has
 * them, stays a needed library (host/CMakeLists.txt). */
#if defined(__GLIBC__) && defined(__x86_64__) && defined(__LP64__)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.2.5");
#elif defined(__GLIBC__) && defined(__aarch64__)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.17");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.17");
#endif
#endif


static uint64_t splitmix64(uint64_t *state) {
  *state += 0x9e3779b97f4a7c15ULL;
  uint64_t z = *state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

typedef struct {
  double low, high;
  int n; /* negative: every other draw negated */
} segment;

/* Per segment: n doubles evenly over the bit patterns from low to high, or,
 * for [0, 1), evenly in [0, 1); one stream of draws for all the segments. */
static double *draw_axis(double *out, uint64_t seed, const segment *segments, int count) {
  uint64_t state = seed;
  for (int s = 0; s < count; ++s) {
    const uint64_t a = kvh_bits_of(segments[s].low), b = kvh_bits_of(segments[s].high);
    const int unit = segments[s].low == 0.0 && segments[s].high == 1.0;
    const int n = segments[s].n < 0 ? -segments[s].n : segments[s].n;
    for (int k = 0; k < n; ++k) {
      const uint64_t r = splitmix64(&state);
      const double value = unit ? (double)(r >> 11) * 0x1p-53 : kvh_double_of(a + r % (b - a + 1));
      *out++ = segments[s].n < 0 && k % 2 != 0 ? -value : value;
    }
  }
  return out;
}

enum {
  FRACTIONS = 8192,      /* each axis of the molar mass */
  COMPOSITIONS = 512,    /* the outer axis of cp and cv */
  TEMPERATURES = 131072, /* their inner axis */
  AXIS_CELLS = TEMPERATURES,
  OUTER_CELLS = FRACTIONS > 2 * COMPOSITIONS ? FRACTIONS : 2 * COMPOSITIONS
};

/* The molar mass's fractions: 0, 1, then 4094 in [0, 1) and 4096 of either
 * sign from 1e-30 to 1e30. */
static void fractions(double *out, uint64_t seed) {
  static const segment drawn[] = {{0.0, 1.0, 4094}, {1e-30, 1e30, -4096}};
  out[0] = 0.0;
  out[1] = 1.0;
  draw_axis(out + 2, seed, drawn, 2);
}

/* cp's and cv's temperatures: most where a coefficient's term decides the
 * last bits. Near 1638.5 K oxygen's d T + c cancels, so that b alone sets
 * the inner sum; near 2293.7 K nitrogen's does; near 2294.3 K and 2189.1 K
 * each cubic has its root. */
static void temperatures(double *out) {
  static const segment drawn[] = {{1638.3, 1638.7, 65536}, {200.0, 3000.0, 16384},
                                  {1e-3, 1e8, 16384},      {2293.46, 2293.86, 16384},
                                  {2294.2, 2294.4, 8192},  {2189.0, 2189.1, 8192}};
  draw_axis(out, 1, drawn, 6);
}

/* Pure, air, half and half, 254 pairs (u, 1 - u) and 254 pairs drawn apart,
 * each in [0, 1): z1 then z2 for each composition. */
static void compositions(double *z1, double *z2) {
  static const segment unit_254[] = {{0.0, 1.0, 254}};
  static const segment unit_508[] = {{0.0, 1.0, 508}};
  static const double fixed[4][2] = {{1.0, 0.0}, {0.0, 1.0}, {0.79, 0.21}, {0.5, 0.5}};
  double drawn[508];
  for (int k = 0; k < 4; ++k) {
    z1[k] = fixed[k][0];
    z2[k] = fixed[k][1];
  }
  draw_axis(drawn, 2, unit_254, 1);
  for (int k = 0; k < 254; ++k) {
    z1[4 + k] = drawn[k];
    z2[4 + k] = 1.0 - drawn[k];
  }
  draw_axis(drawn, 3, unit_508, 1);
  for (int k = 0; k < 254; ++k) {
    z1[258 + k] = drawn[2 * k];
    z2[258 + k] = drawn[2 * k + 1];
  }
}

static void hash_results(kvh_blake2b *hash, const double *results, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (size_t i = 0; i < n; ++i) {
    unsigned char bytes[8];
    const uint64_t bits = kvh_bits_of(results[i]);
    for (int k = 0; k < 8; ++k) {
      bytes[k] = (unsigned char)(bits >> (8 * k));
    }
    kvh_blake2b_update(hash, bytes, 8);
  }
#else
  kvh_blake2b_update(hash, results, n * sizeof *results);
#endif
}

int kvh_has_grid(int property) {
  return property == KVH_MOLAR_MASS || property == KVH_CP || property == KVH_CV;
}

/* One grid's digest, with memory of its own: 0, or -1 without memory. */
static int grid_digest(const kavendil_routine routine, int property, unsigned char digest[32]) {
  /* The inner axis, the outer axis (two cells a state) and the results of
   * one outer row. */
  double *const memory = malloc(sizeof(double) * (2 * AXIS_CELLS + OUTER_CELLS));
  if (memory == NULL) {
    return -1;
  }
  double *const inner = memory;
  double *const results = memory + AXIS_CELLS;
  double *const outer = memory + 2 * AXIS_CELLS;
  kvh_blake2b hash;
  kvh_blake2b_init(&hash, 32);
  const int64_t count = 2, iout = 1;
  if (property == KVH_MOLAR_MASS) {
    /* X = (z1, z2): the outer axis gives z1, the inner z2. */
    const int64_t idx[3] = {1, 1, 1};
    double *const z1 = outer;
    fractions(z1, 4);
    fractions(inner, 5);
    for (int row = 0; row < FRACTIONS; ++row) {
      for (int i = 0; i < FRACTIONS; ++i) {
        const double x[2] = {z1[row], inner[i]};
        routine(x, &count, &results[i], NULL, idx, &iout, NULL);
      }
      hash_results(&hash, results, FRACTIONS);
    }
  } else {
    /* X = (T, 0, z1, z2): the outer axis gives (z1, z2), the inner T. */
    const int64_t idx[3] = {1, 2, 3};
    double *const z1 = outer, *const z2 = outer + COMPOSITIONS;
    compositions(z1, z2);
    temperatures(inner);
    for (int row = 0; row < COMPOSITIONS; ++row) {
      double x[4] = {0.0, 0.0, z1[row], z2[row]};
      for (int i = 0; i < TEMPERATURES; ++i) {
        x[0] = inner[i];
        routine(x, &count, &results[i], NULL, idx, &iout, NULL);
      }
      hash_results(&hash, results, TEMPERATURES);
    }
  }
  kvh_blake2b_final(&hash, digest);
  free(memory);
  return 0;
}

int kvh_dense_grid_digest(const kvh_module *module, int property, unsigned char digest[32],
                          uint64_t *states) {
  if (!kvh_has_grid(property)) {
    return -1;
  }
  if (states != NULL) {
    *states = KVH_GRID_STATES;
  }
  return grid_digest(module->routines[property], property, digest);
}

/* ---- Threads: each worker computes the grids k, k + workers, ... */

typedef struct {
  const kvh_module *module;
  const int *properties;
  unsigned char (*digests)[32];
  int n, first, step;
  int status;
} worker;

static void run_worker(worker *w) {
  w->status = 0;
  for (int k = w->first; k < w->n; k += w->step) {
    if (grid_digest(w->module->routines[w->properties[k]], w->properties[k], w->digests[k]) != 0) {
      w->status = -1;
    }
  }
}

#if defined(_WIN32)
static DWORD WINAPI worker_entry(LPVOID argument) {
  run_worker(argument);
  return 0;
}

static int available_threads(void) {
  DWORD_PTR process = 0, system = 0;
  int n = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    for (; process != 0; process &= process - 1) {
      ++n;
    }
  }
  return n > 0 ? n : 1;
}
#elif !defined(KVH_ONE_THREAD)
static void *worker_entry(void *argument) {
  run_worker(argument);
  return NULL;
}

static int available_threads(void) {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  }
#endif
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? (int)(n < 1024 ? n : 1024) : 1;
}
#else
static int available_threads(void) { return 1; }
#endif

int kvh_dense_grid_digests(const kvh_module *module, const int *properties, int n, int threads,
                           unsigned char (*digests)[32]) {
  worker workers[KVH_GRIDS];
  if (threads < 1) {
    threads = available_threads();
  }
  if (n > KVH_GRIDS) {
    n = KVH_GRIDS;
  }
  const int count = n < threads ? n : threads;
  if (count <= 0) {
    return 0;
  }
  for (int k = 0; k < count; ++k) {
    workers[k] = (worker){module, properties, digests, n, k, count, 0};
  }
  /* Workers 1 and up on threads of their own, worker 0 on this one; a
   * thread that cannot start runs its work here. */
#if defined(_WIN32)
  HANDLE handles[KVH_GRIDS] = {0};
  for (int k = 1; k < count; ++k) {
    handles[k] = CreateThread(NULL, 0, worker_entry, &workers[k], 0, NULL);
  }
  run_worker(&workers[0]);
  for (int k = 1; k < count; ++k) {
    if (handles[k] != NULL) {
      WaitForSingleObject(handles[k], INFINITE);
      CloseHandle(handles[k]);
    } else {
      run_worker(&workers[k]);
    }
  }
#elif !defined(KVH_ONE_THREAD)
  pthread_t handles[KVH_GRIDS];
  int started[KVH_GRIDS] = {0};
  for (int k = 1; k < count; ++k) {
    started[k] = pthread_create(&handles[k], NULL, worker_entry, &workers[k]) == 0;
  }
  run_worker(&workers[0]);
  for (int k = 1; k < count; ++k) {
    if (started[k]) {
      pthread_join(handles[k], NULL);
    } else {
      run_worker(&workers[k]);
    }
  }
#else
  for (int k = 0; k < count; ++k) {
    run_worker(&workers[k]);
  }
#endif
  for (int k = 0; k < count; ++k) {
    if (workers[k].status != 0) {
      return -1;
    }
  }
  return 0;
}
