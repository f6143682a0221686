/*
 * Fills a host's flat input vector with reproducible random states and loads the two modules whose
 * routines are called on them. Loading goes in steps and stops at the first failure. The message
 * left in error_ is what makes ok() false, so callers must test ok() before using an address.
 */
#include "host_vectors.h"

#include <cstdlib>
#include <random>

#ifndef KAVENDIL_BENCH_EMPTY_MODULE
#error "KAVENDIL_BENCH_EMPTY_MODULE must name the empty routine's module file"
#endif

namespace kavendil::bench {

// Y_ is padded on both sides: 2048 states take 2048 + 2 * 8 = 2064 values.
HostVectors::HostVectors(std::int64_t count, std::uint32_t seed, std::size_t states)
    : size_(states), X_(values_per_state * states), Y_(states + 2 * padding), N_(count) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> temperature(60.0, 2000.0);
  std::uniform_real_distribution<double> nitrogen(0.77, 0.81);
  std::uniform_real_distribution<double> second_input(0.5e5, 50.0e5);
  for (std::size_t i = 0; i < states; ++i) {
    double *state = X_.data() + values_per_state * i;
    // All draws share one generator, so their order matters: swapping two changes the states a
    // seed gives.
    state[0] = temperature(generator);
    state[1] = second_input(generator);
    state[2] = nitrogen(generator);
    state[3] = 1.0 - state[2];
  }
}

namespace {

std::string kavendil_path() {
  // A variable set to nothing counts as unset.
  if (const char *env = std::getenv("KAVENDIL_MODULE"); env != nullptr && *env != '\0') {
    return env;
  }
  return host::executable_directory() + host::module_file_name();
}

} // namespace

LoadedModules::LoadedModules()
    : kavendil_(kavendil_path()),
      empty_(host::executable_directory() + KAVENDIL_BENCH_EMPTY_MODULE) {
  if (!kavendil_.valid()) {
    error_ = kavendil_.error();
    return;
  }
  if (!host::resolve_exports(kavendil_, exports_, error_)) {
    return;
  }
  if (!empty_.valid()) {
    error_ = empty_.error();
    return;
  }
  void *address = empty_.symbol("kavendil_bench_empty_routine");
  if (address == nullptr) {
    error_ = empty_.path() + ": no export kavendil_bench_empty_routine";
    return;
  }
  empty_routine_ = reinterpret_cast<kavendil_routine>(address);
}

} // namespace kavendil::bench
