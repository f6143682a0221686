// The host library's rules, through its C interface: the messages, the
// numbers in them and in the user's text, the -z and -T syntax and its row limit, and the loops
// over grids against raw calls of the module written out here.
#include "kavendil_host.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string message_of(const kvh_problem &p) {
  char text[512];
  kvh_message(&p, text, sizeof text);
  return text;
}

// Builds a report by hand, so that the wording is tested without an evaluation. An empty index
// leaves ndim at 0 and the name without brackets; {2, 1} gives z_N2[2, 1]. The index must not be
// longer than the array in kvh_problem.
kvh_problem problem(int code, int property, int operand, double value,
                    std::vector<std::int64_t> index = {}) {
  // Zeroing first matters for the fields not set below: a basis left at zero is worded as molar,
  // as the row in kJ/mol shows.
  kvh_problem p{};
  p.code = code;
  p.property = property;
  p.operand = operand;
  p.value = value;
  p.state = -1;
  p.ndim = static_cast<int>(index.size());
  for (std::size_t k = 0; k < index.size(); ++k) {
    p.index[k] = index[k];
  }
  return p;
}

TEST(HostMessages, OneTableInTheUsersTerms) {
  struct Row {
    kvh_problem problem;
    const char *expected;
  };
  kvh_problem count = problem(KVH_COUNT, KVH_ENTHALPY, KVH_OPERAND_NONE, 0.0);
  // The refused count travels in index[0] as an integer, while ndim stays 0. A double could not
  // hold every 64-bit count, and the user should see exactly the number given.
  count.index[0] = 3;
  kvh_problem huge_count = count;
  // The most negative count has no positive counterpart in 64 bits, so code that negated it to
  // print the digits would overflow.
  huge_count.index[0] = INT64_MIN;
  kvh_problem outside = problem(KVH_H_OUTSIDE, KVH_TEMPERATURE_FROM_ENTHALPY, KVH_OPERAND_T, 99.0);
  outside.low = -7.5;
  outside.high = 50.25;
  // More digits than the message shows: the top is rounded to 1561.23 for reading, while h and its
  // bounds are written so that they read back.
  outside.top = 1561.2345678;
  // Copied after the bounds are filled in, so the two rows differ only in the basis, and the texts
  // only in kJ/mol against kJ/kg.
  kvh_problem outside_mass = outside;
  outside_mass.basis = KVH_MASS;
  // The sign of -0 is kept in the message, and 0.30000000000000004 is given in full, because a
  // rounded 0.3 would not be the sum that was tested. An index on a sum is put on both fractions.
  const Row rows[] = {
      {problem(KVH_T_NOT_ABOVE_ZERO, KVH_CP, KVH_OPERAND_T, -5.0),
       "T = -5 K: a temperature must lie above 0 K"},
      {problem(KVH_T_NOT_ABOVE_ZERO, KVH_CP, KVH_OPERAND_T, -0.0),
       "T = -0 K: a temperature must lie above 0 K"},
      {problem(KVH_T_NOT_FINITE, KVH_CP, KVH_OPERAND_T, nan, {3}),
       "T[3] = nan: not a finite number"},
      {problem(KVH_T_NOT_FINITE, KVH_CP, KVH_OPERAND_T, -inf), "T = -inf: not a finite number"},
      {problem(KVH_Z_OUTSIDE, KVH_CV, KVH_OPERAND_Z1, 1.5, {2, 1}),
       "z_N2[2, 1] = 1.5: a mole fraction must lie between 0 and 1"},
      {problem(KVH_Z_OUTSIDE, KVH_CV, KVH_OPERAND_Z2, -0.1),
       "z_O2 = -0.1: a mole fraction must lie between 0 and 1"},
      {problem(KVH_Z_NOT_FINITE, KVH_CV, KVH_OPERAND_Z2, inf, {0}),
       "z_O2[0] = inf: not a finite number"},
      {problem(KVH_Z_SUM, KVH_CP, KVH_OPERAND_Z1, 0.9),
       "z_N2 + z_O2 = 0.9: the mole fractions must sum to 1 within 1e-06"},
      {problem(KVH_Z_SUM, KVH_CP, KVH_OPERAND_Z1, 0.30000000000000004, {4}),
       "z_N2[4] + z_O2[4] = 0.30000000000000004: the mole fractions must sum to 1 within 1e-06"},
      {count, "count = 3: the count must be 0, 1 or 2"},
      {huge_count, "count = -9223372036854775808: the count must be 0, 1 or 2"},
      {problem(KVH_NO_MASS_BASIS, KVH_VISCOSITY, KVH_OPERAND_NONE, 0.0),
       "basis = mass: the viscosity has no mass basis"},
      {problem(KVH_NO_MASS_BASIS, KVH_MOLAR_MASS, KVH_OPERAND_NONE, 0.0),
       "basis = mass: the molar mass has no mass basis"},
      {problem(KVH_H_NOT_FINITE, KVH_TEMPERATURE_FROM_ENTHALPY, KVH_OPERAND_T, inf, {1}),
       "h[1] = inf: not a finite number"},
      {outside,
       "h = 99 kJ/mol lies outside -7.5 to 50.25 kJ/mol, the enthalpies from 0 K to 1561.23 "
       "K where the enthalpy rises with T"},
      {outside_mass, "h = 99 kJ/kg lies outside -7.5 to 50.25 kJ/kg, the enthalpies from 0 K to "
                     "1561.23 K where the enthalpy rises with T"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(message_of(row.problem), row.expected);
  }
}

TEST(HostMessages, CutToTheBufferAndSizedLikeSnprintf) {
  const kvh_problem p = problem(KVH_T_NOT_ABOVE_ZERO, KVH_CP, KVH_OPERAND_T, -5.0);
  const std::string full = "T = -5 K: a temperature must lie above 0 K";
  char small[8];
  // Filled with a visible character, so that a missing terminator would make the string comparison
  // below fail.
  std::memset(small, 'x', sizeof small);
  // The return value is the length of the whole message without its terminator, whatever the
  // buffer holds. Eight bytes take seven characters and the NUL, here "T = -5 " with its trailing
  // space.
  EXPECT_EQ(kvh_message(&p, small, sizeof small), full.size());
  EXPECT_STREQ(small, full.substr(0, 7).c_str());
  // A null buffer of size 0 only asks for the length, which lets a caller allocate and call again.
  EXPECT_EQ(kvh_message(&p, nullptr, 0), full.size());
}

TEST(HostNumbers, ShortestDecimalThatReadsBack) {
  struct Row {
    double value;
    const char *text;
  };
  // Of the plain and the exponent form the shorter is used: 0.0001 has six characters against five
  // for 1e-04, while 0.001 has five against five and stays plain. The exponent has at least two
  // digits. A NaN loses its sign; a zero keeps it.
  const Row rows[] = {
      {0.1, "0.1"},
      {1e-6, "1e-06"},
      {1.00001, "1.00001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "-0"},
      {300.0, "300"},
      {1e20, "1e+20"},
      {123456789012.0, "123456789012"},
      {0.0001, "1e-04"},
      {0.001, "0.001"},
      {-2.5e-7, "-2.5e-07"},
      {1234.5, "1234.5"},
      {273.1499938964844, "273.1499938964844"},
      {1e308, "1e+308"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {inf, "inf"},
      {-inf, "-inf"},
      {nan, "nan"},
      {-nan, "nan"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    // Enough for the longest case, a negative number with 17 digits and a three-digit exponent,
    // which takes 24 characters and the terminator.
    char text[40];
    EXPECT_EQ(kvh_format_number(row.value, text, sizeof text), std::strlen(row.text));
    EXPECT_STREQ(text, row.text);
  }
}

// The copy is the defined way to look at a double's bits. Comparing them separates -0 from 0 and
// makes the sign of a NaN visible, which == does not.
std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The one number syntax of every front end. The bits of each accepted text
// are the correctly rounded double, worked out apart from this library.
TEST(HostNumbers, OneSyntaxReadToTheBit) {
  struct Row {
    // A string with its own length, so that a row can contain a NUL byte; the parser must refuse
    // that byte, not stop at it.
    std::string text;
    const char *why; // nullptr: accepted, with these bits
    std::uint64_t bits;
  };
  // Exactly at the limit of 256 characters, and still a finite number of about 1e255. One digit
  // more is refused for its length alone.
  const std::string ones(KVH_TEMPERATURES_MAX_TEXT, '1');
  // The range ends where rounding would change the kind of value. 1.7976931348623158e308 rounds
  // down to the largest double, while ...159e308 would become infinite. Half of the smallest
  // subnormal is about 2.47e-324: 3e-324 lies above it and rounds up, 2e-324 lies below and would
  // become 0, so it is refused. 0e-400 is accepted, because its digits really say zero.
  const Row rows[] = {
      {"0.79", nullptr, 0x3fe947ae147ae148},
      {"0.21", nullptr, 0x3fcae147ae147ae1},
      {"1.", nullptr, 0x3ff0000000000000},
      {".5", nullptr, 0x3fe0000000000000},
      {"-.5e-1", nullptr, 0xbfa999999999999a},
      {"-0", nullptr, 0x8000000000000000},
      {"0e-400", nullptr, 0x0000000000000000},
      {"1E+2", nullptr, 0x4059000000000000},
      {"-2.5e-7", nullptr, 0xbe90c6f7a0b5ed8d},
      {"273.15", nullptr, 0x4071126666666666},
      {"1e308", nullptr, 0x7fe1ccf385ebc8a0},
      // The largest double, and a text that rounds down to it.
      {"1.7976931348623157e308", nullptr, 0x7fefffffffffffff},
      {"1.7976931348623158e308", nullptr, 0x7fefffffffffffff},
      // Subnormals are values: the largest, the smallest and one that
      // rounds up to it.
      {"2.2250738585072011e-308", nullptr, 0x000fffffffffffff},
      {"5e-324", nullptr, 0x0000000000000001},
      {"3e-324", nullptr, 0x0000000000000001},
      {ones, nullptr, 0x74e2f1a8714a7119},
      {"inf", nullptr, 0x7ff0000000000000},
      {"INF", nullptr, 0x7ff0000000000000},
      {"-Infinity", nullptr, 0xfff0000000000000},
      {"nan", nullptr, 0x7ff8000000000000},
      {"NaN", nullptr, 0x7ff8000000000000},
      {"-nan", nullptr, 0xfff8000000000000},
      {"1.7976931348623159e308", "beyond the range of a double", 0},
      {"1e400", "beyond the range of a double", 0},
      {"-1e400", "beyond the range of a double", 0},
      {"1e99999", "beyond the range of a double", 0},
      {"1e-400", "beyond the range of a double", 0},
      {"2e-324", "beyond the range of a double", 0},
      {ones + "1", "longer than 256 characters", 0},
      {"", "not a number", 0},
      {"+1", "not a number", 0},
      {" 1", "not a number", 0},
      {"1 ", "not a number", 0},
      {"\t1", "not a number", 0},
      {"1\n", "not a number", 0},
      {std::string("1\0", 2), "not a number", 0},
      {"0x1", "not a number", 0},
      {"0X1p3", "not a number", 0},
      {"0b1", "not a number", 0},
      {"nan(1)", "not a number", 0},
      {"nan()", "not a number", 0},
      {"infinit", "not a number", 0},
      {"Infinity1", "not a number", 0},
      {"+inf", "not a number", 0},
      {"--1", "not a number", 0},
      {"-", "not a number", 0},
      {".", "not a number", 0},
      {"-.", "not a number", 0},
      {"e5", "not a number", 0},
      {".e5", "not a number", 0},
      {"1e", "not a number", 0},
      {"1e+", "not a number", 0},
      {"1e5.5", "not a number", 0},
      {"1..2", "not a number", 0},
      {"1_0", "not a number", 0},
      {"1,5", "not a number", 0},
      {"\xd9\xa3", "not a number", 0},     // ARABIC-INDIC DIGIT THREE
      {"\xef\xbc\x91", "not a number", 0}, // FULLWIDTH DIGIT ONE
      {"\xc2\xbd", "not a number", 0},     // VULGAR FRACTION ONE HALF
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text.substr(0, 40));
    // A value that no row yields, so the check after a refusal can tell that the output was not
    // touched.
    double value = 1234.0;
    // The result is the reason for a refusal, or null on success, worded so that a caller can put
    // its own subject and "is" before it.
    const char *why = kvh_number_parse(row.text.data(), row.text.size(), &value);
    if (row.why == nullptr) {
      EXPECT_EQ(why, nullptr) << why;
      EXPECT_EQ(bits_of(value), row.bits);
    } else {
      ASSERT_NE(why, nullptr) << value;
      EXPECT_STREQ(why, row.why);
      EXPECT_EQ(value, 1234.0); // left as it was
    }
  }
  // Only length bytes are read.
  double value = 0.0;
  // The x lies just past the given length and must not turn the text into "not a number".
  EXPECT_EQ(kvh_number_parse("0.5x", 3, &value), nullptr);
  EXPECT_EQ(value, 0.5);
}

// The -z text: two numbers of that syntax, then the checks of a
// composition, in the evaluator's words.
TEST(HostNumbers, CompositionTwoNumbersThenItsChecks) {
  struct Row {
    std::string text;
    std::string error; // empty: accepted
    std::uint64_t z1, z2;
  };
  // 257 zeros, one character over the limit for a number. Its value would be a plain 0, so only
  // the length can be the reason for the refusal.
  const std::string long_number(KVH_TEMPERATURES_MAX_TEXT + 1, '0');
  // The checks run in stages, and the first that fails gives the message: exactly one comma, then
  // the syntax of z1 and of z2, then the rules of a composition, whose messages start with -z. A
  // space after the comma belongs to the second number and spoils it. 0.7900005 and 0.21 are 5e-7
  // off a sum of 1 and pass; 0.79001 makes it 1e-5 and fails. Accepted fractions are kept as
  // typed, not scaled to sum to 1.
  const Row rows[] = {
      {"0.79,0.21", "", 0x3fe947ae147ae148, 0x3fcae147ae147ae1},
      {"1,0", "", 0x3ff0000000000000, 0},
      {"-0,1", "", 0x8000000000000000, 0x3ff0000000000000},
      {"0.7900005,0.21", "", 0x3fe947af20ea5b53, 0x3fcae147ae147ae1},
      {"0.5", "composition '0.5' is not two numbers z1,z2", 0, 0},
      {"", "composition '' is not two numbers z1,z2", 0, 0},
      {"0.5,0.25,0.25", "composition '0.5,0.25,0.25' is not two numbers z1,z2", 0, 0},
      {",", "composition ',': z1 is not a number", 0, 0},
      {"0.5,abc", "composition '0.5,abc': z2 is not a number", 0, 0},
      {"+0.5,0.5", "composition '+0.5,0.5': z1 is not a number", 0, 0},
      {"0.5, 0.5", "composition '0.5, 0.5': z2 is not a number", 0, 0},
      {"nan(1),0", "composition 'nan(1),0': z1 is not a number", 0, 0},
      {"1e-400,1", "composition '1e-400,1': z1 is beyond the range of a double", 0, 0},
      {"0," + long_number, "composition '0," + long_number + "': z2 is longer than 256 characters",
       0, 0},
      {"nan,0.21", "-z: z_N2 = nan: not a finite number", 0, 0},
      {"0.79,inf", "-z: z_O2 = inf: not a finite number", 0, 0},
      {"-0.5,1.5", "-z: z_N2 = -0.5: a mole fraction must lie between 0 and 1", 0, 0},
      {"0.9,0.3", "-z: z_N2 + z_O2 = 1.2: the mole fractions must sum to 1 within 1e-06", 0, 0},
      {"0.79001,0.21", "-z: z_N2 + z_O2 = 1.00001: the mole fractions must sum to 1 within 1e-06",
       0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text.substr(0, 40));
    // Both start at a value that is no fraction, so a refusal that had stored z1 before looking at
    // z2 would be seen.
    double z1 = 7.0, z2 = 7.0;
    // Large enough for the row that quotes a text of 259 characters in its message.
    char error[1024] = "";
    const int status =
        kvh_composition_parse(row.text.data(), row.text.size(), &z1, &z2, error, sizeof error);
    if (row.error.empty()) {
      ASSERT_EQ(status, 0) << error;
      EXPECT_EQ(bits_of(z1), row.z1);
      EXPECT_EQ(bits_of(z2), row.z2);
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(error, row.error);
      EXPECT_EQ(z1, 7.0); // left as they were
      EXPECT_EQ(z2, 7.0);
    }
  }
}

TEST(HostTemperatures, SyntaxAndExactRowLimit) {
  struct Row {
    const char *text;
    std::int64_t max_rows;
    std::int64_t rows; // 0: refused
    double last;       // the last row, or unused
    const char *error; // the message when refused
  };
  // A range includes STOP when a step reaches it and otherwise ends before it: 300:309:5 gives 300
  // and 305. The limit counts rows, not steps, so 1:11:1 has ten steps but eleven rows and is
  // refused at 10. In 1:1e300:1e-300 the number of steps is beyond a double, so the limit must be
  // applied before any conversion to an integer. A range that starts at or below 0 K is refused
  // whole, even if later rows would be valid.
  const Row rows[] = {
      {"300", 10, 1, 300.0, ""},
      {"300:310:5", 10, 3, 310.0, ""},
      {"300:309:5", 10, 2, 305.0, ""},
      {"310:300:-5", 10, 3, 300.0, ""},
      {"300:300.3:0.1", 10, 4, 300.3, ""},
      {"1:10:1", 10, 10, 10.0, ""},
      {"1:11:1", 10, 0, 0.0, "temperature range '1:11:1' has more than 10 rows"},
      {"1:1000000:1", 1000000, 1000000, 1000000.0, ""},
      {"1:1000001:1", 1000000, 0, 0.0,
       "temperature range '1:1000001:1' has more than 1000000 rows"},
      // (100000.1 - 0.1) / 0.1 is 10^6 steps within rounding: the stop is
      // reached, 1000001 rows.
      {"0.1:100000.1:0.1", 1000001, 1000001, 100000.1, ""},
      {"0.1:100000.1:0.1", 1000000, 0, 0.0,
       "temperature range '0.1:100000.1:0.1' has more than 1000000 rows"},
      {"1:1e300:1e-300", 1000000, 0, 0.0,
       "temperature range '1:1e300:1e-300' has more than 1000000 rows"},
      {"0", 10, 0, 0.0, "T = 0 K: a temperature must lie above 0 K"},
      {"-5", 10, 0, 0.0, "T = -5 K: a temperature must lie above 0 K"},
      {"nan", 10, 0, 0.0, "T = nan: not a finite number"},
      {"-inf", 10, 0, 0.0, "T = -inf: not a finite number"},
      {"1e400", 10, 0, 0.0, "temperature '1e400' is beyond the range of a double"},
      {"abc", 10, 0, 0.0, "temperature 'abc' is not a number"},
      {"", 10, 0, 0.0, "temperature '' is not a number"},
      {" 300", 10, 0, 0.0, "temperature ' 300' is not a number"},
      {"+300", 10, 0, 0.0, "temperature '+300' is not a number"},
      {"0x12C", 10, 0, 0.0, "temperature '0x12C' is not a number"},
      {"nan(1)", 10, 0, 0.0, "temperature 'nan(1)' is not a number"},
      {"300:310", 10, 0, 0.0, "temperature range '300:310' is not START:STOP:STEP"},
      {"1:2:3:4", 10, 0, 0.0, "temperature range '1:2:3:4' is not START:STOP:STEP"},
      {"300:x:5", 10, 0, 0.0, "temperature range '300:x:5': STOP is not a number"},
      {"300:inf:5", 10, 0, 0.0, "STOP = inf: not a finite number"},
      {"300:310:0", 10, 0, 0.0, "temperature range '300:310:0' has a step of zero"},
      {"310:300:5", 10, 0, 0.0,
       "temperature range '310:300:5' is empty: the step points away from STOP"},
      {"-10:10:5", 10, 0, 0.0, "temperature range '-10:10:5' reaches 0 K or below"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    kvh_temperatures t;
    char error[512] = "";
    // Each row brings its own limit, so the same text can be accepted at one limit and refused at
    // the next lower one.
    const int status = kvh_temperatures_parse(row.text, std::strlen(row.text), row.max_rows, &t,
                                              error, sizeof error);
    if (row.rows == 0) {
      EXPECT_EQ(status, -1);
      EXPECT_STREQ(error, row.error);
    } else {
      ASSERT_EQ(status, 0) << error;
      EXPECT_EQ(t.rows, row.rows);
      // Rows are numbered from 0. The comparison is exact: where the steps reach STOP, the last
      // row must be STOP as typed, without the rounding error of start plus many steps.
      EXPECT_EQ(kvh_temperature_at(&t, t.rows - 1), row.last);
    }
  }
}

TEST(HostTemperatures, LongTextRefusedUnread) {
  const std::string digits(KVH_TEMPERATURES_MAX_TEXT, '1');
  kvh_temperatures t;
  char error[512];
  // At the cap the text is read: one long number.
  EXPECT_EQ(kvh_temperatures_parse(digits.data(), digits.size(), 10, &t, error, sizeof error), 0);
  // One colon more than the limit allows. Had the text been read, the complaint would have been
  // about START:STOP:STEP; the message about its length shows that the length is checked first.
  const std::string longer = digits + ":";
  EXPECT_EQ(kvh_temperatures_parse(longer.data(), longer.size(), 10, &t, error, sizeof error), -1);
  EXPECT_STREQ(error, "temperature text of 257 characters is longer than 256");
  // Not NUL-terminated: only length bytes are read.
  const char unterminated[3] = {'3', '0', '0'};
  // A length of 2 takes only "30" of the three characters, hence 30 and not 300.
  ASSERT_EQ(kvh_temperatures_parse(unterminated, 2, 10, &t, error, sizeof error), 0);
  EXPECT_EQ(t.start, 30.0);
}

// A host process in a locale whose decimal point is a comma reads and
// writes the same numbers.
TEST(HostTemperatures, TheSameInALocaleWithADecimalComma) {
  // Copied into a string, because the text setlocale returns may be overwritten by the next call
  // to it.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char *found = nullptr;
  // The same locale goes by different names on different systems, and few are sure to be
  // installed, so several are tried.
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
    // A successful setlocale has already switched the process. The decimal point is checked as
    // well, because a locale's name does not prove that it uses a comma.
    if (std::setlocale(LC_NUMERIC, name) != nullptr && *std::localeconv()->decimal_point == ',') {
      found = name;
      break;
    }
  }
  if (found == nullptr) {
    // Needed even though nothing was found: the loop may have switched to a locale that exists but
    // has no decimal comma.
    std::setlocale(LC_NUMERIC, before.c_str());
    GTEST_SKIP()
        << "no locale with a decimal comma (apt-get install locales; locale-gen de_DE.UTF-8)";
  }
  kvh_temperatures t;
  char error[256] = "";
  const int status = kvh_temperatures_parse("300.5", 5, 10, &t, error, sizeof error);
  // Saved now, since the next call parses into the same t.
  const double start = t.start;
  // In this locale strtod would read 300,5 as 300.5; the host's own syntax must still refuse it.
  const int comma = kvh_temperatures_parse("300,5", 5, 10, &t, error, sizeof error);
  double z1 = 0.0, z2 = 0.0, value = 0.0;
  // The comma here separates two numbers and must not be taken for a decimal point.
  const int composition = kvh_composition_parse("0.79,0.21", 9, &z1, &z2, error, sizeof error);
  const char *why = kvh_number_parse("0,5", 3, &value);
  char text[40];
  kvh_format_number(0.1, text, sizeof text);
  // The locale belongs to the whole process, so it is put back before the results are checked. The
  // checks and later tests then run as if nothing had changed.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(start, 300.5);
  EXPECT_EQ(comma, -1);
  EXPECT_EQ(composition, 0);
  EXPECT_EQ(z1, 0.79);
  EXPECT_EQ(z2, 0.21);
  EXPECT_STREQ(why, "not a number");
  EXPECT_STREQ(text, "0.1");
}

TEST(HostTables, GeneratedFromTheDataFiles) {
  // The order is that of the property numbers: the position of a name is the property that selects
  // it, and the loop checks the lookup in both directions.
  const char *const names[] = {"XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM",
                               "XT48IF_PUGHCAPMCV", "XT48IF_PUGVISC"};
  for (int k = 0; k < KVH_EXPORTS; ++k) {
    EXPECT_STREQ(kvh_export(k)->name, names[k]);
    EXPECT_EQ(kvh_find_export(names[k]), k);
  }
  // Numbers just outside the table at either end give null instead of a neighbouring entry, so
  // callers can pass an unchecked property and test the result.
  EXPECT_EQ(kvh_export(5), nullptr);
  EXPECT_EQ(kvh_export(-1), nullptr);
  EXPECT_EQ(kvh_find_export("pow"), -1);
  // The molar mass is the export that is called without a temperature; the layout in the table
  // tells a caller which index array to build.
  EXPECT_EQ(kvh_export(KVH_MOLAR_MASS)->state_layout, 0);
  // Marks whether the result depends on the count. The enthalpy's does; cp uses both components
  // whatever count is passed.
  EXPECT_EQ(kvh_export(KVH_ENTHALPY)->reads_count, 1);
  EXPECT_EQ(kvh_export(KVH_CP)->reads_count, 0);
  EXPECT_STREQ(kvh_export(KVH_CP)->unit, "kJ/(mol K)");
  EXPECT_STREQ(kvh_export(KVH_CP)->mass_unit, "kJ/(kg K)");
  // Null means that there is no mass basis, in line with the refusal of one for the viscosity.
  EXPECT_EQ(kvh_export(KVH_VISCOSITY)->mass_unit, nullptr);
  EXPECT_EQ(kvh_validity_of(KVH_MOLAR_MASS), nullptr);
  const kvh_validity *mu = kvh_validity_of(KVH_VISCOSITY);
  ASSERT_NE(mu, nullptr);
  // Position 0 is nitrogen and position 1 oxygen, the order of the fractions: 63 K is where
  // nitrogen's range begins and 90 K where oxygen's ends.
  EXPECT_EQ(mu->low[0], 63.0);
  EXPECT_EQ(mu->high[1], 90.0);
  EXPECT_STREQ(kvh_range_text(KVH_CP),
               "cp: the correlation holds from 250 K to 1100 K (ideal gas)");
  EXPECT_STREQ(kvh_range_text(KVH_VISCOSITY),
               "viscosity: the correlation holds from 63 K to 80 K for nitrogen, 55 K to 90 K for "
               "oxygen (liquid)");
  // The inverse has no correlation of its own: it solves the enthalpy's, so the enthalpy's range
  // is the one to tell the user.
  EXPECT_STREQ(kvh_range_text(KVH_TEMPERATURE_FROM_ENTHALPY), kvh_range_text(KVH_ENTHALPY));
  EXPECT_EQ(kvh_range_text(KVH_MOLAR_MASS), nullptr);
}

TEST(HostTables, RangeOfTheComponentsThatEnter) {
  struct Row {
    int property;
    std::int64_t count;
    double T, z1, z2;
    int outside;
  };
  // The limits belong to the range: 250 K is inside, 249.99 K outside. A component counts only if
  // the count covers it and its fraction is not zero. With count 0 none enters the enthalpy, and
  // with count 1 and z1 = 0 the only one covered is absent, so 200 K is not outside. At 85 K pure
  // nitrogen is past its 80 K, while pure oxygen is within its 90 K. The molar mass has no range,
  // so even 1e300 K passes.
  const Row rows[] = {
      {KVH_CP, 2, 250.0, 0.79, 0.21, 0},       {KVH_CP, 2, 249.99, 0.79, 0.21, 1},
      {KVH_CP, 0, 200.0, 0.79, 0.21, 1}, // cp sums both whatever the count
      {KVH_ENTHALPY, 0, 200.0, 0.79, 0.21, 0}, {KVH_ENTHALPY, 1, 200.0, 0.0, 1.0, 0},
      {KVH_VISCOSITY, 2, 85.0, 1.0, 0.0, 1},   {KVH_VISCOSITY, 2, 85.0, 0.0, 1.0, 0},
      {KVH_VISCOSITY, 1, 85.0, 0.0, 1.0, 0},   {KVH_MOLAR_MASS, 2, 1e300, 0.79, 0.21, 0},
      {KVH_CP, 2, nan, 0.79, 0.21, 0}, // refused before any range is asked
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(::testing::Message() << row.property << " " << row.count << " " << row.T);
    EXPECT_EQ(kvh_outside_range(row.property, row.count, row.T, row.z1, row.z2), row.outside);
  }
}

} // namespace
