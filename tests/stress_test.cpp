// Many threads calling all five exports at once give exactly the results of
// one thread calling them alone. At least as many threads as cores, each
// visiting the cases in its own shuffled order, many thousands of calls
// each. Half the threads read one shared read-only input vector, the others
// their own copy; half store into an output vector of their own, the others
// into one output vector shared by all of them, each thread owning every
// n-th cell, so the cells next to each store belong to other threads. Under
// ThreadSanitizer (the tsan build) any hidden shared state in the module, or
// a store beside Y(IOUT), is a reported race; in every build, a wrong or
// torn result is a mismatch.
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <latch>
#include <limits>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

using kavendil::test::bits;

struct Case {
  int routine; // index into the export table
  std::int64_t count;
  std::int64_t idx[3]; // positions in the input vector
};

std::vector<kavendil_routine> routines() {
  std::vector<kavendil_routine> out;
  for (const kavendil::host::ExportInfo &entry : kavendil::host::export_table) {
    out.push_back(kavendil::test::address_of(entry));
  }
  return out;
}

// Inputs: every export at several temperatures, compositions and counts,
// among them non-finite and out-of-range values.
void make_cases(std::vector<Case> &cases, std::vector<double> &input) {
  const double temperatures[] = {20.0,
                                 46.13999938964844,
                                 51.5,
                                 77.0,
                                 273.1499938964844,
                                 300.0,
                                 1374.0,
                                 2500.0,
                                 0.0,
                                 -20.0,
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
  const double compositions[][2] = {
      {0.79, 0.21}, {1.0, 0.0}, {0.0, 1.0}, {0.22, 0.78}, {-0.5, 2.5}};
  const std::int64_t counts[] = {std::numeric_limits<std::int64_t>::min(), 0, 1, 2, 3};
  for (int routine = 0; routine < static_cast<int>(kavendil::host::export_table.size());
       ++routine) {
    for (const double T : temperatures) {
      for (const auto &z : compositions) {
        for (const std::int64_t count : counts) {
          const auto base = static_cast<std::int64_t>(input.size());
          // T, the second state input, z1, z2.
          input.insert(input.end(), {T, -1.0, z[0], z[1]});
          Case c{routine, count, {base + 1, base + 2, base + 3}};
          if (kavendil::host::export_table[static_cast<std::size_t>(routine)].layout ==
              kavendil::host::Layout::composition) {
            c.idx[0] = base + 3; // the fractions' position only
          }
          cases.push_back(c);
        }
      }
    }
  }
}

TEST(Stress, ManyThreadsGiveTheSingleThreadedResults) {
  const std::vector<kavendil_routine> exports = routines();
  for (const kavendil_routine r : exports) {
    ASSERT_NE(r, nullptr);
  }
  std::vector<Case> cases;
  std::vector<double> shared_input;
  make_cases(cases, shared_input);
  const std::size_t n_cases = cases.size();

  // One thread alone.
  std::vector<std::uint64_t> expected(n_cases);
  {
    std::vector<double> Y(1, 0.0);
    const std::int64_t iout = 1;
    for (std::size_t j = 0; j < n_cases; ++j) {
      const Case &c = cases[j];
      exports[static_cast<std::size_t>(c.routine)](shared_input.data(), &c.count, Y.data(), nullptr,
                                                   c.idx, &iout, nullptr);
      expected[j] = bits(Y[0]);
    }
  }

  const unsigned threads = std::max(4u, std::thread::hardware_concurrency());
  constexpr int rounds = 250;
  std::vector<double> shared_output(n_cases * threads, 0.0);
  std::vector<std::size_t> mismatches(threads, 0);
  std::vector<std::size_t> calls(threads, 0);
  std::latch start(static_cast<std::ptrdiff_t>(threads));

  const auto work = [&](unsigned t) {
    const bool own_input = t % 2 == 1;
    const bool own_output = (t / 2) % 2 == 1;
    std::vector<double> private_input;
    if (own_input) {
      private_input = shared_input;
    }
    const double *X = own_input ? private_input.data() : shared_input.data();
    std::vector<double> private_output(n_cases, 0.0);
    std::vector<std::size_t> order(n_cases);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 shuffle(t + 1);
    start.arrive_and_wait();
    for (int round = 0; round < rounds; ++round) {
      std::shuffle(order.begin(), order.end(), shuffle);
      for (const std::size_t j : order) {
        const Case &c = cases[j];
        // In the shared output vector thread t owns cells t+1, t+1+threads, ...
        double *Y = own_output ? private_output.data() : shared_output.data();
        const auto iout = static_cast<std::int64_t>(own_output ? j + 1 : j * threads + t + 1);
        exports[static_cast<std::size_t>(c.routine)](X, &c.count, Y, nullptr, c.idx, &iout,
                                                     nullptr);
        if (bits(Y[iout - 1]) != expected[j]) {
          ++mismatches[t];
        }
        ++calls[t];
      }
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back(work, t);
  }
  for (std::thread &thread : pool) {
    thread.join();
  }
  for (unsigned t = 0; t < threads; ++t) {
    EXPECT_EQ(mismatches[t], 0u) << "thread " << t << " of " << threads;
    EXPECT_EQ(calls[t], n_cases * rounds);
  }
}

} // namespace
