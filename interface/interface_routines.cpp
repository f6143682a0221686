// The five exports. Each turns the host's 1-based positions into addresses in
// the host's vectors and hands them to its property routine, with the host's
// N and ARG7 unchanged; ARG4 is not passed on. No position, count or address
// is checked: keeping positions inside the vectors is the host's duty.
#include "kavendil.h"
#include "properties.h"

#include <cstdint>

namespace {

// Address of element p (1-based) of a host vector.
template <typename Value> Value *element(Value *vector, std::int64_t p) { return vector + (p - 1); }

#if defined(KAVENDIL_STANDALONE_WASM)
// The end of kavendil.wasm's static data, placed by the linker. That data
// shares the one writable linear memory with the host's vectors.
extern "C" char __data_end;
#endif

// Address of the result cell p of Y. In kavendil.wasm a cell that begins
// below the end of the module's static data traps instead of overwriting it,
// as a store there faults in a native process (address 0 onwards unmapped,
// the constants read-only): no call can change the results of later calls.
// (Where the module's code is linked into a larger WebAssembly program, that
// program's static data is its own to write.)
inline double *result_cell(double *Y, std::int64_t p) {
  double *const cell = element(Y, p);
#if defined(KAVENDIL_STANDALONE_WASM)
  if (reinterpret_cast<std::uintptr_t>(cell) < reinterpret_cast<std::uintptr_t>(&__data_end)) {
    __builtin_trap();
  }
#endif
  return cell;
}

// Position-vector entries of the state layout.
constexpr int temperature_entry = 0;
constexpr int second_state_entry = 1;
constexpr int composition_entry = 2;

using StateRoutine = void (*)(const double *, const double *, const double *, const std::int64_t *,
                              double *, void *);

// All four state-layout exports share this mapping; it inlines into each.
inline void call_state(StateRoutine routine, const double *X, const std::int64_t *N, double *Y,
                       const std::int64_t *IDX, const std::int64_t *IOUT, void *ARG7) {
  routine(element(X, IDX[temperature_entry]), element(X, IDX[second_state_entry]),
          element(X, IDX[composition_entry]), N, result_cell(Y, *IOUT), ARG7);
}

} // namespace

extern "C" {

void XT48IF_PUAVMOLW(const double *X, const int64_t *N, double *Y, const void * /*ARG4*/,
                     const int64_t *IDX, const int64_t *IOUT, void *ARG7) {
  // Composition-only layout: IDX(1) names the first mole fraction.
  kavendil::PUAVMOLW(element(X, IDX[0]), N, result_cell(Y, *IOUT), ARG7);
}

void XT48IF_PUGENTHM(const double *X, const int64_t *N, double *Y, const void * /*ARG4*/,
                     const int64_t *IDX, const int64_t *IOUT, void *ARG7) {
  call_state(kavendil::PUGENTHM, X, N, Y, IDX, IOUT, ARG7);
}

void XT48IF_PUGHCAPM(const double *X, const int64_t *N, double *Y, const void * /*ARG4*/,
                     const int64_t *IDX, const int64_t *IOUT, void *ARG7) {
  call_state(kavendil::PUGHCAPM, X, N, Y, IDX, IOUT, ARG7);
}

void XT48IF_PUGHCAPMCV(const double *X, const int64_t *N, double *Y, const void * /*ARG4*/,
                       const int64_t *IDX, const int64_t *IOUT, void *ARG7) {
  call_state(kavendil::PUGHCAPMCV, X, N, Y, IDX, IOUT, ARG7);
}

void XT48IF_PUGVISC(const double *X, const int64_t *N, double *Y, const void * /*ARG4*/,
                    const int64_t *IDX, const int64_t *IOUT, void *ARG7) {
  call_state(kavendil::PUGVISC, X, N, Y, IDX, IOUT, ARG7);
}

} // extern "C"
