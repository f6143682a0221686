/*
 * Formats doubles and ulp distances as text and converts between a double and its bits; hex_bits
 * builds on bits_of, ulps_text on number.
 */
#include "text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kavendil::eval {

std::string number(double value, int precision) {
  char text[64];
  const auto result = precision > 0 ? std::to_chars(text, text + sizeof text, value,
                                                    std::chars_format::general, precision)
                                    : std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating null, so result.ptr marks the end.
  return {text, result.ptr};
}

std::string hex_bits(double value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits_of(value)));
  return text;
}

std::string ulps_text(double ulps) {
  if (std::isinf(ulps)) {
    return "over 1e308 ulps";
  }
  if (ulps == 1.0) {
    return "1 ulp";
  }
  // Whole counts below 1e15 stay exact; others keep three significant digits, so 2514.5 gives
  // "2.51e+03 ulps".
  return (ulps == std::floor(ulps) && ulps < 1e15 ? number(ulps) : number(ulps, 3)) + " ulps";
}

std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  // Copying the bytes avoids the undefined behaviour of reading a double through an integer
  // pointer.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double double_of(std::uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

} // namespace kavendil::eval
