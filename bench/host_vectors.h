// What the benchmarks call the routines with: a host's flat vectors holding
// many varied states, and the modules loaded at run time as a host loads them.
#ifndef KAVENDIL_BENCH_HOST_VECTORS_H
#define KAVENDIL_BENCH_HOST_VECTORS_H

#include "exports.h"
#include "module_loader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavendil::bench {

// States per pass over the vectors: large enough that temperatures and
// compositions vary from call to call, small enough (80 KiB) to stay in the
// core's own caches so that memory does not set the pace.
constexpr std::size_t states_per_pass = 2048;

// One host's vectors. State i occupies four consecutive input values,
// (T, second state input, z1, z2), and one output value; every call passes
// the state's own slice of X and Y with the positions below, which are the
// same for every state.
class HostVectors {
public:
  // Temperatures spread over 60 to 2000 K, nitrogen fractions 0.77 to 0.81
  // with oxygen making up the rest; the same seed gives the same states.
  HostVectors(std::int64_t count, std::uint32_t seed, std::size_t states = states_per_pass);

  std::size_t size() const { return size_; }
  const double *x(std::size_t i) const { return X_.data() + values_per_state * i; }
  double *y(std::size_t i) { return Y_.data() + padding + i; }
  const double &result(std::size_t i) const { return Y_[padding + i]; }
  double temperature(std::size_t i) const { return x(i)[0]; }

  const std::int64_t *count() const { return &N_; }
  const std::int64_t *out() const { return &IOUT_; }
  const std::int64_t *state_positions() const { return state_IDX_; }
  const std::int64_t *composition_positions() const { return composition_IDX_; }
  const std::int64_t *positions(bool state_layout) const {
    return state_layout ? state_positions() : composition_positions();
  }

  static constexpr std::size_t values_per_state = 4;

private:
  // Y is padded by a cache line at both ends so that no two threads' output
  // vectors ever share a line.
  static constexpr std::size_t padding = 8;

  std::size_t size_;
  std::vector<double> X_;
  std::vector<double> Y_;
  std::int64_t N_;
  std::int64_t IOUT_ = 1;
  std::int64_t state_IDX_[3] = {1, 2, 3};
  std::int64_t composition_IDX_[1] = {3};
};

// The kavendil module and the empty routine's module, loaded from beside the
// running program ($KAVENDIL_MODULE overrides the path of the first).
class LoadedModules {
public:
  LoadedModules();
  LoadedModules(const LoadedModules &) = delete;
  LoadedModules &operator=(const LoadedModules &) = delete;

  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }
  const std::string &module_path() const { return kavendil_.path(); }

  const host::Exports &exports() const { return exports_; }
  kavendil_routine empty_routine() const { return empty_routine_; }

private:
  host::Module kavendil_;
  host::Module empty_;
  host::Exports exports_;
  kavendil_routine empty_routine_ = nullptr;
  std::string error_;
};

} // namespace kavendil::bench

#endif
