// kavendil_bench: the time per call of each export, called through the
// address a host looks up, against what no call can undercut:
//   (a) the same formula compiled inline in the calling loop,
//   (b) one call of an empty routine with the same seven arguments, through
//       an address found the same way in a module of its own,
//   (c) for the viscosity, the power-function calls alone on the same
//       exponents.
// Next to each export's own loop, the same calls made as a simulator makes
// them: the host writes the state into its one vector just before each call.
// Then the same calls from 1, 2, 4, ... threads up to the number of cores,
// each thread with vectors of its own. A summary after the run prints the
// ratios, from medians when --benchmark_repetitions is given.
#include "call_loop.h"
#include "summary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavendil::bench;

// Each thread has states of its own, from a seed of its own.
std::uint32_t seed(const benchmark::State &st) {
  return 20260001u + static_cast<std::uint32_t>(st.thread_index());
}

// Calls per second, shown beside the times; summed over the threads.
void count_calls(benchmark::State &st, const HostVectors &v) {
  st.counters["calls"] =
      benchmark::Counter(static_cast<double>(st.iterations()) * static_cast<double>(v.size()),
                         benchmark::Counter::kIsRate);
}

// An export, or the empty routine, through its looked-up address.
void through_address(benchmark::State &st, kavendil_routine routine, bool state_layout,
                     std::int64_t count) {
  HostVectors v(count, seed(st));
  const std::int64_t *idx = v.positions(state_layout);
  for (auto _ : st) {
    pass(v, idx, routine);
  }
  count_calls(st, v);
}

// One 8-byte store, kept apart from its neighbours: the compiler may neither
// merge two of them into one wide store nor leave one out.
KAVENDIL_BENCH_INLINE void store_cell(double *cell, double value) {
  *static_cast<volatile double *>(cell) = value;
}

// One pass as a simulator calls: before each call the host writes the
// state's temperature and both fractions into its one input vector x, each
// with a store of its own, the composition changing from call to call; the
// export reads them back at once.
template <typename Routine>
KAVENDIL_BENCH_INLINE void pass_written_before_each_call(HostVectors &v, const std::int64_t *idx,
                                                         Routine &&routine, double *x) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double *state = v.x(i);
    store_cell(&x[0], state[0]);
    store_cell(&x[2], state[2]);
    store_cell(&x[3], state[3]);
    routine(x, v.count(), v.y(i), nullptr, idx, v.out(), nullptr);
    benchmark::DoNotOptimize(*v.y(i));
  }
  benchmark::ClobberMemory();
}

double median_ns(std::vector<double> &ns) {
  std::sort(ns.begin(), ns.end());
  return ns.empty() ? 0.0 : ns[ns.size() / 2];
}

// The state written before each call against the same states written once
// (through_address), in one run: every iteration times one pass of each, in
// turns, so that both meet the same machine. The counters are the medians of
// the passes, ns per call, and their ratio; the time is that of both passes.
template <typename Routine>
void written_before_each_call(benchmark::State &st, Routine routine, bool state_layout,
                              std::int64_t count) {
  using clock = std::chrono::steady_clock;
  HostVectors v(count, seed(st));
  const std::int64_t *idx = v.positions(state_layout);
  double x[HostVectors::values_per_state] = {0.0, 0.0, 0.0, 0.0};
  std::vector<double> once, before;
  bool once_first = true;
  for (auto _ : st) {
    const clock::time_point start = clock::now();
    if (once_first) {
      pass(v, idx, routine);
    } else {
      pass_written_before_each_call(v, idx, routine, x);
    }
    const clock::time_point middle = clock::now();
    if (once_first) {
      pass_written_before_each_call(v, idx, routine, x);
    } else {
      pass(v, idx, routine);
    }
    const clock::time_point end = clock::now();
    const double first = std::chrono::duration<double, std::nano>(middle - start).count();
    const double second = std::chrono::duration<double, std::nano>(end - middle).count();
    once.push_back(once_first ? first : second);
    before.push_back(once_first ? second : first);
    once_first = !once_first;
  }
  const double calls = static_cast<double>(v.size());
  const double once_ns = median_ns(once) / calls;
  const double before_ns = median_ns(before) / calls;
  st.counters[written_once_counter] = once_ns;
  st.counters[written_before_counter] = before_ns;
  st.counters["ratio"] = once_ns > 0.0 ? before_ns / once_ns : 0.0;
}

// Whether an export reads the state layout of positions.
constexpr bool state_layout(kavendil_routine kavendil::host::Exports::*slot) {
  return kavendil::host::export_of(slot).layout == kavendil::host::Layout::state;
}

// Floor (a): the formula inline in the loop, one value at a time.
template <typename Formula> void inline_formula(benchmark::State &st, std::int64_t count) {
  HostVectors v(count, seed(st));
  const std::int64_t *idx = v.positions(state_layout(Formula::slot));
  for (auto _ : st) {
    pass(v, idx, Inline<Formula>{});
  }
  count_calls(st, v);
}

// Floor (c): 10^e for each exponent the viscosity forms, and nothing else.
void power_only(benchmark::State &st, std::int64_t count) {
  HostVectors v(count, seed(st));
  std::vector<double> exponents(2 * v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    exponents[2 * i] =
        reference::viscosity_exponent(reference::nitrogen_viscosity, v.temperature(i));
    exponents[2 * i + 1] =
        reference::viscosity_exponent(reference::oxygen_viscosity, v.temperature(i));
  }
  for (auto _ : st) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      for (std::int64_t k = 0; k < count; ++k) {
        double mu = std::pow(10.0, exponents[2 * i + static_cast<std::size_t>(k)]);
        benchmark::DoNotOptimize(mu);
      }
    }
    benchmark::ClobberMemory();
  }
  count_calls(st, v);
}

// What a core gives each thread while n run at once, with no memory and no
// library at all: a chain of dependent multiply-adds, as many steps per pass
// as a pass makes calls. Its time follows the core's clock and nothing else.
void clock_reference(benchmark::State &st) {
  std::uint64_t x = static_cast<std::uint64_t>(st.thread_index()) + 3;
  for (auto _ : st) {
    for (std::size_t i = 0; i < states_per_pass; ++i) {
      x = x * x + 1;
    }
    benchmark::DoNotOptimize(x);
  }
}

struct Property {
  const char *name;
  kavendil_routine kavendil::host::Exports::*slot;
  bool state_layout;
  bool reads_count;
  void (*formula)(benchmark::State &, std::int64_t);
  void (*formula_once)(const HostVectors &, std::size_t, double *);
  void (*formula_written_before)(benchmark::State &, std::int64_t);
};

template <typename Formula> void formula_once(const HostVectors &v, std::size_t i, double *out) {
  const std::int64_t one = 1;
  Formula::evaluate(v.x(i), v.count(), out, nullptr, v.positions(state_layout(Formula::slot)), &one,
                    nullptr);
}

// Floor (a) with the state written before each formula, as for the exports.
template <typename Formula> void formula_written_before(benchmark::State &st, std::int64_t count) {
  written_before_each_call(st, Inline<Formula>{}, state_layout(Formula::slot), count);
}

// The layout and whether the count is read come from the export table.
template <typename Formula> constexpr Property property() {
  return {Formula::name,
          Formula::slot,
          state_layout(Formula::slot),
          kavendil::host::export_of(Formula::slot).reads_count,
          &inline_formula<Formula>,
          &formula_once<Formula>,
          &formula_written_before<Formula>};
}

using kavendil::host::Exports;
const Property properties[] = {
    property<MolarMass>(),      property<Enthalpy>(),  property<HeatCapacity>(),
    property<HeatCapacityCv>(), property<Viscosity>(),
};

// The floor is only a floor if it computes the same thing: every state, at
// every count used, must give the export's bits.
bool formulas_match(const Exports &exports) {
  for (const Property &p : properties) {
    for (std::int64_t count = 1; count <= 2; ++count) {
      HostVectors v(count, 1);
      const kavendil_routine routine = exports.*p.slot;
      for (std::size_t i = 0; i < v.size(); ++i) {
        routine(v.x(i), v.count(), v.y(i), nullptr, v.positions(p.state_layout), v.out(), nullptr);
        double expected = 0.0;
        p.formula_once(v, i, &expected);
        if (std::memcmp(&expected, v.y(i), sizeof expected) != 0) {
          std::fprintf(stderr,
                       "kavendil_bench: %s at T = %.17g, count %lld: the export gives %a, the "
                       "formula written here %a\n",
                       p.name, v.temperature(i), static_cast<long long>(count), *v.y(i), expected);
          return false;
        }
      }
    }
  }
  return true;
}

std::vector<int> thread_counts() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<int> counts;
  for (int n = 1; n < cores; n *= 2) {
    counts.push_back(n);
  }
  counts.push_back(cores > 0 ? cores : 1);
  return counts;
}

void register_benchmarks(const LoadedModules &modules) {
  const Exports &exports = modules.exports();
  for (const Property &p : properties) {
    for (std::int64_t count = p.reads_count ? 1 : 2; count <= 2; ++count) {
      const std::string suffix = "/count:" + std::to_string(count);
      benchmark::RegisterBenchmark((std::string(p.name) + "/export" + suffix).c_str(),
                                   through_address, exports.*p.slot, p.state_layout, count);
      benchmark::RegisterBenchmark((std::string(p.name) + "/formula" + suffix).c_str(), p.formula,
                                   count);
      benchmark::RegisterBenchmark(
          (std::string(p.name) + "/" + written_before_call_name + suffix).c_str(),
          written_before_each_call<kavendil_routine>, exports.*p.slot, p.state_layout, count);
      benchmark::RegisterBenchmark(
          (std::string(p.name) + "/formula/" + written_before_call_name + suffix).c_str(),
          p.formula_written_before, count);
    }
  }
  benchmark::RegisterBenchmark(empty_call_name, through_address, modules.empty_routine(), true,
                               std::int64_t{2});
  // What writing the state costs the host itself, with a call that reads none of it.
  benchmark::RegisterBenchmark(
      (std::string(empty_call_name) + "/" + written_before_call_name + "/count:2").c_str(),
      written_before_each_call<kavendil_routine>, modules.empty_routine(), true, std::int64_t{2});
  for (std::int64_t count = 1; count <= 2; ++count) {
    benchmark::RegisterBenchmark(("viscosity/pow/count:" + std::to_string(count)).c_str(),
                                 power_only, count);
  }
  // The inline formula from as many threads shows what the machine itself
  // allows: it shares nothing with the module.
  const std::vector<int> threads = thread_counts();
  for (const Property &p : properties) {
    const std::string family = std::string(threads_prefix) + p.name;
    benchmark::internal::Benchmark *runs[] = {
        benchmark::RegisterBenchmark((family + "/export").c_str(), through_address, exports.*p.slot,
                                     p.state_layout, std::int64_t{2}),
        benchmark::RegisterBenchmark((family + "/formula").c_str(), p.formula, std::int64_t{2}),
    };
    for (benchmark::internal::Benchmark *b : runs) {
      for (int n : threads) {
        b->Threads(n);
      }
      b->UseRealTime();
    }
  }
  auto *clock = benchmark::RegisterBenchmark(clock_reference_name, clock_reference);
  for (int n : threads) {
    clock->Threads(n);
  }
  clock->UseRealTime();
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  static const LoadedModules modules;
  if (!modules.ok()) {
    std::fprintf(stderr, "kavendil_bench: %s\n", modules.error().c_str());
    return 1;
  }
  if (!formulas_match(modules.exports())) {
    return 1;
  }
  register_benchmarks(modules);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary(modules.module_path());
  benchmark::Shutdown();
  return 0;
}
