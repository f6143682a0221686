// A routine with the exports' seven arguments that does nothing, in a module
// of its own. Called through the address the loader finds, it costs exactly
// what a host pays for one call of an export, without the export's work.
#include "kavendil.h"

#if defined(_WIN32)
#define KAVENDIL_BENCH_EMPTY_API __declspec(dllexport)
#else
#define KAVENDIL_BENCH_EMPTY_API __attribute__((visibility("default")))
#endif

extern "C" KAVENDIL_BENCH_EMPTY_API void
kavendil_bench_empty_routine(const double * /*X*/, const int64_t * /*N*/, double * /*Y*/,
                             const void * /*ARG4*/, const int64_t * /*IDX*/,
                             const int64_t * /*IOUT*/, void * /*ARG7*/) {}
