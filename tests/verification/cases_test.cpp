// The shipped verification data against this build's module: every case
// run through the host library's reader and judge, and every dense grid's
// digest recomputed, on threads and on one. The data is thereby proven
// against the module that the project builds.
#include "verification_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using kavendil::test::host_module;
using kavendil::test::Verdict;
using kavendil::test::verification_data;
using kavendil::test::verify;

// Three threads give each grid a thread of its own; one computes all three
// grids in turn on the caller's thread (a worker with several grids, the
// loop that also serves two threads).
TEST(VerificationData, EveryCaseAndGridPassesOnThreadsAsOnOne) {
  const Verdict threads = verify(verification_data(), 1, 3);
  const Verdict one = verify(verification_data(), 1, 1);
  for (const Verdict *run : {&threads, &one}) {
    EXPECT_EQ(run->status, 0) << run->error;
    EXPECT_GT(run->report.cases, 0);
    EXPECT_EQ(run->report.cases, run->report.expected_cases);
    EXPECT_EQ(run->report.failed, 0);
    for (int p = 0; p < KVH_EXPORTS; ++p) {
      SCOPED_TRACE(kvh_export(p)->name);
      EXPECT_GT(run->report.cases_of[p], 0);
      EXPECT_EQ(run->report.failed_of[p], 0);
    }
    EXPECT_EQ(run->report.grids_in_file, 3);
    EXPECT_EQ(run->report.grids_run, 3);
    EXPECT_EQ(run->report.grids_passed, 3);
  }
  // The same report, line for line.
  EXPECT_EQ(threads.lines, one.lines);
}

// Each grid alone gives the digest the data holds for it.
TEST(VerificationData, EachDigestAloneMatchesTheData) {
  const kvh_module m = host_module();
  for (const int p : {KVH_MOLAR_MASS, KVH_CP, KVH_CV}) {
    SCOPED_TRACE(kvh_export(p)->name);
    unsigned char digest[32];
    std::uint64_t states = 0;
    ASSERT_EQ(kvh_dense_grid_digest(&m, p, digest, &states), 0);
    EXPECT_EQ(states, std::uint64_t{KVH_GRID_STATES});
    std::string hex;
    for (const unsigned char byte : digest) {
      static constexpr char digits[] = "0123456789abcdef";
      hex += digits[byte >> 4];
      hex += digits[byte & 15];
    }
    const std::string line = std::string("digest ") + kvh_export(p)->name + " 67108864 " + hex;
    EXPECT_NE(verification_data().find(line + "\n"), std::string::npos) << line;
  }
  unsigned char digest[32];
  EXPECT_EQ(kvh_dense_grid_digest(&m, KVH_ENTHALPY, digest, nullptr), -1);
  EXPECT_EQ(kvh_dense_grid_digest(&m, KVH_VISCOSITY, digest, nullptr), -1);
}

} // namespace
