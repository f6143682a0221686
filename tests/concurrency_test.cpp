// Many threads calling all five exports at once, each on its own vectors,
// get the same bits as one thread calling them alone.
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

namespace {

using kavendil::test::bits;
using kavendil::test::exports;

// Records the result bits of a fixed list of states on one thread, then has a pool of threads
// recompute them and count the differences from that record. One helper makes the five calls for a
// state and returns the results as integers, so a NaN matches a NaN with the same bits. The state
// list and the record are complete before the first thread starts and are only read afterwards, so
// they need no lock. The input and output vectors are local to each evaluation.
struct State {
  double T, z1, z2;
  std::int64_t count;
};

using Results = std::array<std::uint64_t, 5>; // bits of the five results

std::vector<State> states() {
  std::vector<State> out;
  const double temperatures[] = {0.0,
                                 20.0,
                                 46.13999938964844,
                                 51.5,
                                 77.35,
                                 150.0,
                                 273.1499938964844,
                                 300.0,
                                 1000.0,
                                 1374.0,
                                 2500.0,
                                 -50.0,
                                 std::numeric_limits<double>::quiet_NaN()};
  const double compositions[][2] = {{0.79, 0.21}, {1.0, 0.0}, {0.0, 1.0}, {0.5, 0.5}, {0.22, 0.78}};
  // 13 temperatures, 5 compositions and 3 counts give 195 states.
  for (const double T : temperatures) {
    for (const auto &z : compositions) {
      for (const std::int64_t count : {0, 1, 2}) {
        out.push_back({T, z[0], z[1], count});
      }
    }
  }
  return out;
}

// All five exports for one state, the inputs placed at an offset that varies
// from caller to caller so that the threads use different positions too.
Results evaluate(const State &s, std::int64_t offset) {
  const auto &e = exports();
  std::array<double, 16> X{};
  // Cells left unset, among them the second state input at t + 1, hold NaN, so a result computed
  // from one of them shows up as NaN.
  X.fill(std::numeric_limits<double>::quiet_NaN());
  const auto at = [&](std::int64_t position) -> double & {
    return X[static_cast<std::size_t>(position - 1)];
  };
  // Positions count from 1. The largest offset in use, 7, puts the inputs at 8, 10 and 11, inside
  // the 16 cells.
  const std::int64_t t = 1 + offset;
  const std::int64_t z = 3 + offset;
  at(t) = s.T;
  at(z) = s.z1;
  at(z + 1) = s.z2;
  const std::int64_t state[3] = {t, t + 1, z};
  const std::int64_t composition[1] = {z};
  std::array<double, 7> Y{};
  // The five cells stay distinct, so no result overwrites another. Offset 5 gives 5 % 3 = 2 and
  // cells 3 to 7, the last of Y.
  const std::int64_t out[5] = {1 + offset % 3, 2 + offset % 3, 3 + offset % 3, 4 + offset % 3,
                               5 + offset % 3};
  e.molar_mass(X.data(), &s.count, Y.data(), nullptr, composition, &out[0], nullptr);
  e.enthalpy(X.data(), &s.count, Y.data(), nullptr, state, &out[1], nullptr);
  e.heat_capacity(X.data(), &s.count, Y.data(), nullptr, state, &out[2], nullptr);
  e.heat_capacity_cv(X.data(), &s.count, Y.data(), nullptr, state, &out[3], nullptr);
  e.viscosity(X.data(), &s.count, Y.data(), nullptr, state, &out[4], nullptr);
  Results r{};
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = bits(Y[static_cast<std::size_t>(out[i] - 1)]);
  }
  return r;
}

TEST(Concurrency, ManyThreadsGetTheBitsOfOneThread) {
  const auto &e = exports();
  ASSERT_NE(e.viscosity, nullptr);
  const std::vector<State> all = states();
  std::vector<Results> alone;
  alone.reserve(all.size());
  for (const State &s : all) {
    alone.push_back(evaluate(s, 0));
  }

  // hardware_concurrency may return 0, hence the floor of 8.
  const unsigned threads = std::max(8u, 2 * std::thread::hardware_concurrency());
  constexpr int rounds = 2000;
  std::atomic<std::int64_t> mismatches{0};
  std::atomic<std::int64_t> calls{0};
  // Holds every thread until the last has arrived, so that the calls overlap. The latch count must
  // equal the number of threads started, or the wait never ends.
  std::latch start(static_cast<std::ptrdiff_t>(threads));
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned id = 0; id < threads; ++id) {
    pool.emplace_back([&, id] {
      start.arrive_and_wait();
      std::int64_t local_mismatches = 0;
      std::int64_t local_calls = 0;
      for (int round = 0; round < rounds; ++round) {
        // Each thread walks the states in its own order and at its own offset.
        for (std::size_t k = 0; k < all.size(); ++k) {
          // 7 shares no factor with 195, so each round visits every state once; thread 1 in round
          // 0 takes 13, 20, 27 and so on.
          const std::size_t i = (k * 7 + id * 13 + static_cast<std::size_t>(round)) % all.size();
          const auto offset = static_cast<std::int64_t>((id + k) % 8);
          if (evaluate(all[i], offset) != alone[i]) {
            ++local_mismatches;
          }
          local_calls += 5;
        }
      }
      // Added once per thread, so the shared counters cause no contention inside the loop.
      mismatches += local_mismatches;
      calls += local_calls;
    });
  }
  for (std::thread &t : pool) {
    t.join();
  }
  EXPECT_EQ(mismatches.load(), 0) << "of " << calls.load() << " calls on " << threads << " threads";
}

} // namespace
