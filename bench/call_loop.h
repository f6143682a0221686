// The calling loop every measurement shares: each state of a host's vectors
// through one routine, one call and one kept result per state.
#ifndef KAVENDIL_BENCH_CALL_LOOP_H
#define KAVENDIL_BENCH_CALL_LOOP_H

#include "formulas.h"
#include "host_vectors.h"

#include <benchmark/benchmark.h>

namespace kavendil::bench {

// routine is an export's address or an inline formula; DoNotOptimize after
// every result keeps the compiler from merging or vectorising the calls.
template <typename Routine>
KAVENDIL_BENCH_INLINE void pass(HostVectors &v, const std::int64_t *idx, Routine &&routine) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    routine(v.x(i), v.count(), v.y(i), nullptr, idx, v.out(), nullptr);
    benchmark::DoNotOptimize(*v.y(i));
  }
  benchmark::ClobberMemory();
}

// A formula as something pass() calls inline.
template <typename Formula> struct Inline {
  template <typename... Args> KAVENDIL_BENCH_INLINE void operator()(Args... args) const {
    Formula::evaluate(args...);
  }
};

} // namespace kavendil::bench

#endif
