// The module under the Windows loader's whole lifecycle: loaded, called,
// unloaded and loaded again many times, and threads started and ended while
// it is loaded, which makes the loader call its entry point for every
// attach and detach. The entry point does nothing; these tests show that
// nothing is needed: every call gives the exact result, and after the last
// FreeLibrary the module is gone from the process.
#include "module_loader.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

using kavendil::host::Module;
using kavendil::test::bits;
using kavendil::test::module_path;

bool module_is_mapped() { return GetModuleHandleA("kavendil.dll") != nullptr; }

// Two calls whose results are exact: pure nitrogen's molar mass, 28.013;
// its viscosity at T0, where the exponent is zero, 0.001.
bool exact_results(const Module &module) {
  const auto molar_mass = reinterpret_cast<kavendil_routine>(module.symbol("XT48IF_PUAVMOLW"));
  const auto viscosity = reinterpret_cast<kavendil_routine>(module.symbol("XT48IF_PUGVISC"));
  if (molar_mass == nullptr || viscosity == nullptr) {
    return false;
  }
  const double X[4] = {46.13999938964844, 0.0, 1.0, 0.0};
  const std::int64_t N = 1;
  const std::int64_t composition[1] = {3};
  const std::int64_t state[3] = {1, 2, 3};
  const std::int64_t IOUT = 1;
  double Y[2] = {-1.0, -1.0};
  molar_mass(X, nullptr, Y, nullptr, composition, &IOUT, nullptr);
  const bool molar_mass_ok = bits(Y[0]) == bits(28.013);
  viscosity(X, &N, Y, nullptr, state, &IOUT, nullptr);
  return molar_mass_ok && bits(Y[0]) == bits(0.001) && bits(Y[1]) == bits(-1.0);
}

TEST(ModuleLifecycle, LoadsUnloadsAndReloads) {
  ASSERT_FALSE(module_is_mapped()) << "the module is loaded before the test loads it";
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(testing::Message() << "load " << round + 1);
    {
      const Module module(module_path());
      ASSERT_TRUE(module.valid()) << module.error();
      ASSERT_TRUE(exact_results(module));
    }
    ASSERT_FALSE(module_is_mapped()) << "FreeLibrary left the module in the process";
  }
}

// Threads started and ended while the module is loaded, each calling it.
TEST(ModuleLifecycle, ThreadsAttachAndDetachWhileLoaded) {
  const Module module(module_path());
  ASSERT_TRUE(module.valid()) << module.error();
  std::atomic<int> failures{0};
  for (int wave = 0; wave < 8; ++wave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
      threads.emplace_back([&] {
        for (int call = 0; call < 100; ++call) {
          if (!exact_results(module)) {
            ++failures;
          }
        }
      });
    }
    for (auto &thread : threads) {
      thread.join();
    }
  }
  EXPECT_EQ(failures.load(), 0);
}

// Many threads loading, calling and unloading the module at the same time.
TEST(ModuleLifecycle, ThreadsLoadAndUnloadConcurrently) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        const Module module(module_path());
        if (!module.valid() || !exact_results(module)) {
          ++failures;
        }
      }
    });
  }
  for (auto &thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(module_is_mapped()) << "the module stays in the process after the last unload";
}

} // namespace
