// kavendil_bench_instructions PROPERTY VARIANT PASSES [COUNT]
//
// Makes PASSES passes over the benchmark's states (2048 per pass) and does
// nothing else, so that under callgrind the difference between two runs
// with different PASSES is the cost of the calls alone. bench/instructions.sh
// runs it. VARIANT is one of
//   export    the module's export, through the address the loader found
//   function  the formula compiled here as one function, through an address
//   empty     the empty routine's module, through the address the loader found
//   inline    the formula inline in the loop
//   bare      the same loop with no call and no formula
// The first three share one calling loop, so their differences are exactly
// the differences between the routines called. COUNT is the component
// count (default 2).
#include "call_loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace kavendil::bench;
using kavendil::host::Exports;

KAVENDIL_BENCH_NOINLINE void through_address(kavendil_routine routine, HostVectors &v,
                                             const std::int64_t *idx, long passes) {
  for (long p = 0; p < passes; ++p) {
    pass(v, idx, routine);
  }
}

template <typename Formula>
KAVENDIL_BENCH_NOINLINE void inline_loop(HostVectors &v, const std::int64_t *idx, long passes) {
  for (long p = 0; p < passes; ++p) {
    pass(v, idx, Inline<Formula>{});
  }
}

KAVENDIL_BENCH_NOINLINE void bare_loop(HostVectors &v, long passes) {
  for (long p = 0; p < passes; ++p) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      benchmark::DoNotOptimize(*v.y(i));
    }
    benchmark::ClobberMemory();
  }
}

template <typename Formula>
KAVENDIL_BENCH_NOINLINE void formula_function(const double *X, const std::int64_t *N, double *Y,
                                              const void *ARG4, const std::int64_t *IDX,
                                              const std::int64_t *IOUT, void *ARG7) {
  Formula::evaluate(X, N, Y, ARG4, IDX, IOUT, ARG7);
}

// Through a volatile, so that the compiler cannot call or inline it directly.
kavendil_routine launder(kavendil_routine routine) {
  kavendil_routine volatile address = routine;
  return address;
}

struct Property {
  const char *name;
  kavendil_routine Exports::*slot;
  bool state_layout;
  void (*inline_loop)(HostVectors &, const std::int64_t *, long);
  kavendil_routine function;
};

template <typename Formula> constexpr Property property() {
  return {Formula::name, Formula::slot,
          kavendil::host::export_of(Formula::slot).layout == kavendil::host::Layout::state,
          &inline_loop<Formula>, &formula_function<Formula>};
}

const Property properties[] = {
    property<MolarMass>(),      property<Enthalpy>(),  property<HeatCapacity>(),
    property<HeatCapacityCv>(), property<Viscosity>(),
};

int usage() {
  std::fprintf(stderr, "usage: kavendil_bench_instructions PROPERTY "
                       "export|function|empty|inline|bare PASSES [COUNT]\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 4 || argc > 5) {
    return usage();
  }
  const Property *property = nullptr;
  for (const Property &p : properties) {
    if (std::strcmp(argv[1], p.name) == 0) {
      property = &p;
    }
  }
  const std::string variant = argv[2];
  const long passes = std::strtol(argv[3], nullptr, 10);
  const std::int64_t count = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 2;
  if (property == nullptr || passes < 0) {
    return usage();
  }
  static const LoadedModules modules;
  if (!modules.ok()) {
    std::fprintf(stderr, "kavendil_bench_instructions: %s\n", modules.error().c_str());
    return 1;
  }
  HostVectors v(count, 20260001u);
  const std::int64_t *idx = v.positions(property->state_layout);
  if (variant == "export") {
    through_address(modules.exports().*property->slot, v, idx, passes);
  } else if (variant == "function") {
    through_address(launder(property->function), v, idx, passes);
  } else if (variant == "empty") {
    through_address(modules.empty_routine(), v, idx, passes);
  } else if (variant == "inline") {
    property->inline_loop(v, idx, passes);
  } else if (variant == "bare") {
    bare_loop(v, passes);
  } else {
    return usage();
  }
  return 0;
}
