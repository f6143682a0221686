// The host library's reader of the verification data and what it shares:
// the shipped data cut short or changed is refused, BLAKE2b agrees with
// Python's, and the report writes numbers as std::to_chars does. Nothing
// here runs a dense grid.
#include "verification_run.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include "verification_text.h"
}

namespace {

using kavendil::test::Verdict;
using kavendil::test::verification_data;
using kavendil::test::verify;

// The data cut at each kind of place is refused as incomplete or malformed,
// and nothing runs.
TEST(VerificationData, ATruncatedFileIsRefused) {
  const std::string &text = verification_data();
  const std::size_t header = text.find("kavendil-verification 1\n");
  const std::size_t first_case = text.find("\nXT48IF_") + 1;
  const std::size_t digests = text.find("\ndigest ") + 1;
  const std::size_t closing = text.rfind("\nend ") + 1;
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(digests, 0u);
  ASSERT_NE(closing, 0u);
  const std::size_t between_cases = text.find("\nXT48IF_", first_case + 1000) + 1;
  const struct {
    const char *where;
    std::size_t length;
    const char *message;
  } rows[] = {
      {"nothing", 0, "cases.txt: not a verification file"},
      {"inside the opening comments", header / 2, "cases.txt: not a verification file"},
      {"inside the header", header + 10, "cases.txt:"},
      {"after the header", header + 24, "cases.txt: truncated: it ends after "},
      {"inside the first case", first_case + 40, "cases.txt:"},
      {"inside a case's comment", text.find(" # ", first_case) + 5,
       "cases.txt: truncated: it ends after "},
      {"between cases", between_cases, "cases.txt: truncated: it ends after "},
      {"before the digests", digests, "cases.txt: truncated: it ends after "},
      {"inside a digest", digests + 50, "cases.txt:"},
      {"after the digests", closing, "cases.txt: truncated: it ends after "},
      {"inside the closing line's count", closing + 6, "cases.txt:"},
      {"inside the closing line's digest", closing + 40, "cases.txt:"},
      {"before the closing line's last digit", text.size() - 2, "cases.txt:"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.where);
    ASSERT_LE(row.length, text.size());
    const Verdict run = verify(text.substr(0, row.length), 1, 1);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error.rfind(row.message, 0), 0u) << run.error;
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.report.passed, 0);
  }
  // Without its last LF the file is whole.
  EXPECT_EQ(verify(text.substr(0, text.size() - 1), 0, 1).status, 0);
}

// A case taken out, or one changed, with the closing line left as it was.
TEST(VerificationData, AFileChangedUnderItsClosingLineIsRefused) {
  const std::string &text = verification_data();
  const std::size_t first_case = text.find("\nXT48IF_") + 1;
  const std::size_t next = text.find('\n', first_case) + 1;
  std::string without = text;
  without.erase(first_case, next - first_case);
  const Verdict shorter = verify(without, 0, 1);
  EXPECT_EQ(shorter.status, 2);
  EXPECT_NE(shorter.error.find("truncated: "), std::string::npos) << shorter.error;
  EXPECT_NE(shorter.error.find(" of "), std::string::npos) << shorter.error;

  std::string changed = text;
  changed[text.find(" # ", first_case) + 3] ^= 1; // a comment's byte
  const Verdict altered = verify(changed, 0, 1);
  EXPECT_EQ(altered.status, 2);
  EXPECT_NE(altered.error.find("do not give its BLAKE2B"), std::string::npos) << altered.error;

  const Verdict appended = verify(text + "# more\n", 0, 1);
  EXPECT_EQ(appended.status, 2);
  EXPECT_NE(appended.error.find("nothing may follow the closing line"), std::string::npos)
      << appended.error;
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

// The report prints doubles as the messages do: the shortest decimal that
// reads back, in std::to_chars' form (a whole number past 2^53 may end in
// zeros where std::to_chars writes its exact digits: both read back alike).
TEST(ReportText, NumbersReadBackAsStdToCharsWritesThem) {
  std::vector<double> values{0.0,
                             -0.0,
                             300.0,
                             1e20,
                             1e21,
                             0.001,
                             1e-5,
                             5e-324,
                             0.1,
                             1.5e-7,
                             12.5,
                             1e15,
                             1e16,
                             123456,
                             0.79,
                             1.7976931348623157e308,
                             2.2250738585072014e-308};
  std::uint64_t state = 20270102;
  for (int k = 0; k < 20000; ++k) { // bit patterns drawn evenly, NaN and infinity left out
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double value = kvh_text_double_of(state);
    if (value - value == 0.0) {
      values.push_back(value);
    }
  }
  for (const double value : values) {
    char expected[64];
    const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    char found[64];
    kvh_format_number(value, found, sizeof found);
    EXPECT_EQ(kvh_text_bits_of(std::strtod(found, nullptr)), kvh_text_bits_of(value)) << found;
    const bool whole_past_2_53 = std::fabs(value) >= 0x1p53 && value == std::floor(value);
    if (!whole_past_2_53) {
      EXPECT_EQ(std::string(found), std::string(expected, end)) << std::hexfloat << value;
    }
  }
  char text[64];
  kvh_format_number(std::numeric_limits<double>::quiet_NaN(), text, sizeof text);
  EXPECT_STREQ(text, "nan");
  kvh_format_number(-std::numeric_limits<double>::infinity(), text, sizeof text);
  EXPECT_STREQ(text, "-inf");
}

} // namespace
