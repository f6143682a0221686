// What the dense grids add to kavendil-eval --check: one export's digest
// over its 2^26 states (the calls and the hashing), and BLAKE2b alone.
#include "blake2b.h"
#include "dense_grid.h"
#include "host_vectors.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Loading happens on the first call and the result is kept for the process, so the grid benchmarks
// share one load; a failed load is not retried.
const kavendil::bench::LoadedModules &modules() {
  static const kavendil::bench::LoadedModules loaded;
  return loaded;
}

void grid_digest(benchmark::State &state, kavendil_routine kavendil::host::Exports::*slot) {
  if (!modules().ok()) {
    // Returning before the loop keeps the digest from calling through exports that were never
    // resolved; the loader's message is reported instead.
    state.SkipWithError(modules().error().c_str());
    return;
  }
  const kavendil::host::ExportInfo &info = kavendil::host::export_of(slot);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kavendil::verification::grid_digest(modules().exports(), info));
  }
  // One iteration walks the whole grid, so the rate shown is states per second, not digests per
  // second.
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(kavendil::verification::grid_states));
}
BENCHMARK_CAPTURE(grid_digest, molar_mass, &kavendil::host::Exports::molar_mass)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(grid_digest, cp, &kavendil::host::Exports::heat_capacity)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(grid_digest, cv, &kavendil::host::Exports::heat_capacity_cv)
    ->Unit(benchmark::kMillisecond);

void blake2b_of_the_results(benchmark::State &state) {
  const std::vector<unsigned char> bytes(8 * 131072, 0x5a); // one row of the cp grid
  for (auto _ : state) {
    // A new hash each time, so its set-up and final digest are timed along with the 8 * 131072 =
    // 1048576 bytes.
    kavendil::verification::Blake2b hash;
    hash.update(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(hash.hex_digest());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(blake2b_of_the_results);

} // namespace

BENCHMARK_MAIN();
