// What the dense grids add to kavendil-eval --check: one export's digest
// over its 2^26 states (the calls and the hashing), and BLAKE2b alone.
#include "host_vectors.h"
#include "kavendil_host.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Loaded on the first call and kept until exit, so the benchmarks share one load and a failed load
// is reported by each.
const kavendil::bench::LoadedModules &modules() {
  static const kavendil::bench::LoadedModules loaded;
  return loaded;
}

void grid_digest(benchmark::State &state, int property) {
  if (!modules().ok()) {
    state.SkipWithError(modules().error().c_str());
    return;
  }
  // The host library's module is filled by hand from addresses already loaded. Entry k of the
  // table becomes routine k, so the table must keep the order of the KVH_ property numbers that
  // index routines.
  kvh_module module{};
  for (std::size_t k = 0; k < kavendil::host::export_table.size(); ++k) {
    module.routines[k] = modules().exports().*(kavendil::host::export_table[k].slot);
  }
  unsigned char digest[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(kvh_dense_grid_digest(&module, property, digest, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{KVH_GRID_STATES});
}
BENCHMARK_CAPTURE(grid_digest, molar_mass, KVH_MOLAR_MASS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(grid_digest, cp, KVH_CP)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(grid_digest, cv, KVH_CV)->Unit(benchmark::kMillisecond);

void blake2b_of_the_results(benchmark::State &state) {
  // 131072 results of 8 bytes make 1048576 bytes a pass, filled before the loop so that only
  // hashing is timed.
  const std::vector<unsigned char> bytes(8 * 131072, 0x5a); // one row of the cp grid
  for (auto _ : state) {
    // A new hash state each pass, so setup and finishing count in the time.
    kvh_blake2b hash;
    unsigned char digest[32];
    kvh_blake2b_init(&hash, 32);
    kvh_blake2b_update(&hash, bytes.data(), bytes.size());
    kvh_blake2b_final(&hash, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(blake2b_of_the_results);

} // namespace

BENCHMARK_MAIN();
