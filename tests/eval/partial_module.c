/* A stand-in for the module that exports only four of the five names (no
 * XT48IF_PUGVISC), for checking that the evaluator refuses such a module
 * before printing anything. The routines leave their result cell alone. */
#include <stdint.h>

#if defined(_WIN32)
#define PARTIAL_EXPORT __declspec(dllexport)
#else
#define PARTIAL_EXPORT __attribute__((visibility("default")))
#endif

#define PARTIAL_ROUTINE(name)                                                                      \
  PARTIAL_EXPORT void name(const double *X, const int64_t *N, double *Y, const void *ARG4,         \
                           const int64_t *IDX, const int64_t *IOUT, void *ARG7) {                  \
    (void)X;                                                                                       \
    (void)N;                                                                                       \
    (void)Y;                                                                                       \
    (void)ARG4;                                                                                    \
    (void)IDX;                                                                                     \
    (void)IOUT;                                                                                    \
    (void)ARG7;                                                                                    \
  }

PARTIAL_ROUTINE(XT48IF_PUAVMOLW)
PARTIAL_ROUTINE(XT48IF_PUGENTHM)
PARTIAL_ROUTINE(XT48IF_PUGHCAPM)
PARTIAL_ROUTINE(XT48IF_PUGHCAPMCV)
