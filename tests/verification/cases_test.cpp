// The shipped verification data against this build's module: every case of
// ../share/kavendil/verification-cases.txt (the build's copy, beside the test
// programs' folder; $KAVENDIL_VERIFICATION_CASES overrides it) run through
// the export it names and judged by the data's one C++ judge, and every dense
// grid's digest recomputed. The data is thereby proven against the module
// that the project builds.
#include "blake2b.h"
#include "dense_grid.h"
#include "exports.h"
#include "module_loader.h"
#include "module_under_test.h"
#include "verification_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using kavendil::host::ExportInfo;
using kavendil::test::exports;
namespace verification = kavendil::verification;

std::string cases_path() {
  if (const char *env = std::getenv("KAVENDIL_VERIFICATION_CASES"); env && *env) {
    return env;
  }
  return kavendil::host::executable_directory() + "../share/kavendil/" + verification::file_name;
}

const verification::Data &data() {
  static const verification::Data all = [] {
    verification::Data out;
    std::string error;
    if (!verification::read(cases_path(), out, error)) {
      ADD_FAILURE() << error;
    }
    return out;
  }();
  return all;
}

class EveryCaseOf : public ::testing::TestWithParam<ExportInfo> {};

TEST_P(EveryCaseOf, PassesThroughTheModule) {
  std::size_t ran = 0, failed = 0;
  for (const verification::Case &c : data().cases) {
    if (std::strcmp(c.info->name, GetParam().name) != 0) {
      continue;
    }
    ++ran;
    const verification::Outcome outcome = verification::run(exports(), c);
    if (!outcome.passed && ++failed <= 10) {
      ADD_FAILURE() << "line " << c.line << ": "
                    << (outcome.changed_a_cell ? outcome.changed_cell + " changed"
                                               : "result bits " + std::to_string(outcome.result));
    }
  }
  EXPECT_GT(ran, 0u);
  EXPECT_EQ(failed, 0u) << "of " << ran << " cases";
}

INSTANTIATE_TEST_SUITE_P(Exports, EveryCaseOf, ::testing::ValuesIn(kavendil::host::export_table),
                         [](const auto &entry) { return std::string(entry.param.name); });

// Molar mass, cp and cv carry a digest, and the module meets each.
TEST(DenseGrids, EveryDigestMatchesTheModule) {
  std::size_t digests = 0;
  for (const ExportInfo &info : kavendil::host::export_table) {
    SCOPED_TRACE(info.name);
    for (const verification::Digest &d : data().digests) {
      if (d.info == &info) {
        ++digests;
        EXPECT_EQ(verification::grid_digest(exports(), info), d.blake2b) << "line " << d.line;
      }
    }
  }
  EXPECT_EQ(digests, 3u);
}

// Digests from Python's hashlib.blake2b(data, digest_size=32).
TEST(DenseGrids, Blake2bAgreesWithAnotherImplementation) {
  const struct {
    std::string input;
    const char *digest;
  } rows[] = {
      {"", "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"},
      {"abc", "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
      {[] {
         std::string s;
         for (int k = 0; k < 3 * 256; ++k) {
           s += static_cast<char>(k % 256);
         }
         return s;
       }(),
       "b8007121274217790e2923e0ad7027986e5a99d5531ef6ae7d294140fc81615d"},
  };
  for (const auto &row : rows) {
    verification::Blake2b hash;
    // In two pieces, so that a block boundary falls inside one update.
    const auto *bytes = reinterpret_cast<const unsigned char *>(row.input.data());
    hash.update(bytes, row.input.size() / 3);
    hash.update(bytes + row.input.size() / 3, row.input.size() - row.input.size() / 3);
    EXPECT_EQ(hash.hex_digest(), row.digest) << row.input.size() << " bytes";
  }
}

} // namespace
