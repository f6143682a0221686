// The shipped verification data against this build's module: every case of
// ../share/kavendil/verification-cases.txt (the build's copy, beside the test
// programs' folder; $KAVENDIL_VERIFICATION_CASES overrides it) run through
// the host library's reader and judge, and every dense grid's digest
// recomputed, on threads and on one. The data is thereby proven against the
// module that the project builds.
#include "exports.h"
#include "kavendil_host.h"
#include "module_loader.h"
#include "module_under_test.h"
#include "verification_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string cases_path() {
  if (const char *env = std::getenv("KAVENDIL_VERIFICATION_CASES"); env && *env) {
    return env;
  }
  return kavendil::host::executable_directory() + "../share/kavendil/" + KVH_VERIFICATION_FILE_NAME;
}

const std::string &data() {
  static const std::string text = [] {
    std::string out, error;
    if (!kavendil::verification::read_file(cases_path(), out, error)) {
      ADD_FAILURE() << error;
    }
    return out;
  }();
  return text;
}

kvh_module module() {
  kvh_module m{};
  for (std::size_t k = 0; k < kavendil::host::export_table.size(); ++k) {
    m.routines[k] = kavendil::test::exports().*(kavendil::host::export_table[k].slot);
  }
  return m;
}

void keep_line(void *context, const char *line) {
  static_cast<std::vector<std::string> *>(context)->push_back(line);
}

struct Verdict {
  int status = -1;
  kvh_verification_report report{};
  std::vector<std::string> lines;
  std::string error;
};

Verdict verify(const std::string &text, int grids, int threads) {
  Verdict run;
  const kvh_module m = module();
  char error[512] = "";
  run.status = kvh_verify(&m, "cases.txt", text.data(), text.size(), grids, threads, &run.report,
                          keep_line, &run.lines, error, sizeof error);
  run.error = error;
  return run;
}

TEST(VerificationData, EveryCaseAndGridPassesOnThreadsAsOnOne) {
  const Verdict threads = verify(data(), 1, 3);
  const Verdict one = verify(data(), 1, 1);
  for (const Verdict *run : {&threads, &one}) {
    EXPECT_EQ(run->status, 0) << run->error;
    EXPECT_GT(run->report.cases, 0);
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
  const kvh_module m = module();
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
    EXPECT_NE(data().find(line + "\n"), std::string::npos) << line;
  }
  unsigned char digest[32];
  EXPECT_EQ(kvh_dense_grid_digest(&m, KVH_ENTHALPY, digest, nullptr), -1);
  EXPECT_EQ(kvh_dense_grid_digest(&m, KVH_VISCOSITY, digest, nullptr), -1);
}

// Digests from Python's hashlib.blake2b(data, digest_size=32), the input
// given in two pieces so that a block boundary falls inside one update.
TEST(Blake2b, AgreesWithAnotherImplementation) {
  const auto bytes = [](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) {
      s += static_cast<char>(k % 256);
    }
    return s;
  };
  const struct {
    std::string input;
    const char *digest;
  } rows[] = {
      {"", "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"},
      {"abc", "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
      {bytes(128), "c3582f71ebb2be66fa5dd750f80baae97554f3b015663c8be377cfcb2488c1d1"},
      {bytes(129), "f7f3c46ba2564ff4c4c162da1f5b605f9f1c4aa6a20652a9f9a337c1a2f5b9c9"},
      {bytes(256), "39a7eb9fedc19aabc83425c6755dd90e6f9d0c804964a1f4aaeea3b9fb599835"},
      {bytes(768), "b8007121274217790e2923e0ad7027986e5a99d5531ef6ae7d294140fc81615d"},
  };
  for (const auto &row : rows) {
    for (const std::size_t split : {std::size_t{0}, row.input.size() / 3, row.input.size()}) {
      SCOPED_TRACE(std::to_string(row.input.size()) + " bytes split at " + std::to_string(split));
      kvh_blake2b hash;
      kvh_blake2b_init(&hash, 32);
      kvh_blake2b_update(&hash, row.input.data(), split);
      kvh_blake2b_update(&hash, row.input.data() + split, row.input.size() - split);
      unsigned char digest[32];
      kvh_blake2b_final(&hash, digest);
      std::string hex;
      for (const unsigned char byte : digest) {
        static constexpr char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
      }
      EXPECT_EQ(hex, row.digest);
    }
  }
}

} // namespace
