/*
 * Runs one module routine on guarded vectors and returns its result cell. Data is placed in
 * dependency order: X first, since its positions become the entries of IDX, and Y before IOUT,
 * which holds the result's position. Inputs that the call is described as not reading get closed
 * positions or addresses instead of data.
 */
#include "guarded_call.h"

#include "module_under_test.h"

#include <array>

namespace kavendil::test {

// One letter per edge, in the order temperature, fractions, positions, result: start, end, end,
// start gives "SEES".
std::string edges(const Placement &placement) {
  std::string out;
  for (const Edge edge :
       {placement.temperature, placement.fractions, placement.positions, placement.result}) {
    out += edge == Edge::start ? 'S' : 'E';
  }
  return out;
}

// A null routine returns the sentinel, the same value a routine that stores nothing leaves in the
// cell.
double perform(const GuardedCall &call, const Placement &placement, double sentinel) {
  const kavendil_routine routine = address_of(*call.routine);
  if (routine == nullptr) {
    return sentinel;
  }

  // Temperature on page 1, fractions on page 3 of the input vector.
  GuardedVector<double> X;
  const std::int64_t composition =
      call.fractions.empty()
          ? X.closed_position()
          : X.place(3, placement.fractions, std::span<const double>(call.fractions));
  GuardedVector<std::int64_t> IDX;
  std::int64_t first_entry = 0;
  if (call.routine->layout == host::Layout::composition) {
    const std::array<std::int64_t, 1> entries = {composition};
    first_entry = IDX.place(1, placement.positions, std::span<const std::int64_t>(entries));
  } else {
    const std::array<double, 1> temperature = {call.temperature};
    const std::int64_t temperature_position = call.reads_temperature
                                                  ? X.place(1, placement.temperature, temperature)
                                                  : X.closed_position();
    // The middle entry, the second state input, is closed for every call with this layout.
    const std::array<std::int64_t, 3> entries = {temperature_position, X.closed_position(),
                                                 composition};
    first_entry = IDX.place(1, placement.positions, std::span<const std::int64_t>(entries));
  }
  X.seal();
  IDX.seal();

  GuardedVector<std::int64_t> N;
  const std::array<std::int64_t, 1> count = {call.count};
  // The count sits at the end edge whatever the placement says.
  const std::int64_t *count_address =
      call.reads_count ? &N.at(N.place(1, Edge::end, std::span<const std::int64_t>(count)))
                       : static_cast<const std::int64_t *>(N.closed_address());
  N.seal();

  GuardedVector<double> Y;
  const std::array<double, 1> before = {sentinel};
  const std::array<std::int64_t, 1> result_position = {Y.place(1, placement.result, before)};
  GuardedVector<std::int64_t> IOUT;
  const std::int64_t iout_position =
      IOUT.place(3, placement.positions, std::span<const std::int64_t>(result_position));
  IOUT.seal();

  // ARG4 and ARG7 share this closed address in Y.
  void *const unreferenced = const_cast<void *>(Y.closed_address());
  routine(X.data(), count_address, Y.data(), unreferenced, &IDX.at(first_entry),
          &IOUT.at(iout_position), unreferenced);
  return Y.at(result_position[0]);
}

} // namespace kavendil::test
