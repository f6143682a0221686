// How kavendil-eval writes numbers.
#ifndef KAVENDIL_EVAL_TEXT_H
#define KAVENDIL_EVAL_TEXT_H

#include <cstdint>
#include <string>

namespace kavendil::eval {

// Shortest text that reads back as the same double (precision 0), or the
// given number of significant digits.
std::string number(double value, int precision = 0);

// The 16 lower-case hex digits of a double's bits.
std::string hex_bits(double value);

// A distance in units in the last place: "0 ulps", "1 ulp", "2.5e+03 ulps";
// an infinite one (a NaN against a number, or past the doubles) is
// "over 1e308 ulps".
std::string ulps_text(double ulps);

// The bits of a double, and the double of some bits.
std::uint64_t bits_of(double value);
double double_of(std::uint64_t bits);

} // namespace kavendil::eval

#endif
