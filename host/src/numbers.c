/* Numbers in messages: the shortest decimal that reads back as the same
 * double, so that a user can paste it back and get the value refused. Of
 * the fixed and the scientific form of those digits the shorter is written,
 * the fixed one on a tie: "300", "0.1", "1e-06", "1e+20", as C++'s
 * std::to_chars and the evaluator's CSV write them. */
#include "internal.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The shortest significant digits of a finite, non-zero |value| that read
 * back, and the decimal exponent of the first. */
static int shortest_digits(double value, char digits[18], int *exponent) {
  char text[40];
  for (int precision = 1; precision <= 17; ++precision) {
    snprintf(text, sizeof text, "%.*e", precision - 1, value);
    if (strtod(text, NULL) == value || precision == 17) {
      break;
    }
  }
  /* text is "d.ddde[+-]xx" (or "de[+-]xx"), whatever the locale's point. */
  int n = 0;
  const char *at = text;
  for (; *at != 'e' && *at != '\0'; ++at) {
    if (*at >= '0' && *at <= '9') {
      digits[n++] = *at;
    }
  }
  digits[n] = '\0';
  *exponent = atoi(at + 1);
  /* Trailing zeros carry nothing ("1.0e+20" comes out of no precision, but
   * "%.0e" never writes them either; this is for safety). */
  while (n > 1 && digits[n - 1] == '0') {
    digits[--n] = '\0';
  }
  return n;
}

size_t kvh_format_number(double value, char *buffer, size_t size) {
  char text[48];
  if (kvh_is_nan(value)) {
    strcpy(text, "nan");
  } else if (kvh_is_inf(value)) {
    strcpy(text, value < 0 ? "-inf" : "inf");
  } else if (value == 0.0) {
    strcpy(text, kvh_sign_bit(value) ? "-0" : "0");
  } else {
    char digits[18];
    int e = 0;
    const int n = shortest_digits(fabs(value), digits, &e);
    const char *sign = value < 0 ? "-" : "";
    char fixed[400], scientific[40];
    if (e >= n - 1) {
      snprintf(fixed, sizeof fixed, "%s%s%0*d", sign, digits, e - n + 1, 0);
      if (e - n + 1 == 0) {
        snprintf(fixed, sizeof fixed, "%s%s", sign, digits);
      }
    } else if (e >= 0) {
      snprintf(fixed, sizeof fixed, "%s%.*s.%s", sign, e + 1, digits, digits + e + 1);
    } else {
      snprintf(fixed, sizeof fixed, "%s0.%0*d%s", sign, -e - 1, 0, digits);
      if (-e - 1 == 0) {
        snprintf(fixed, sizeof fixed, "%s0.%s", sign, digits);
      }
    }
    snprintf(scientific, sizeof scientific, "%s%c%s%s%se%c%02d", sign, digits[0], n > 1 ? "." : "",
             n > 1 ? digits + 1 : "", "", e < 0 ? '-' : '+', abs(e));
    strcpy(text, strlen(fixed) <= strlen(scientific) ? fixed : scientific);
  }
  const size_t length = strlen(text);
  if (size > 0) {
    const size_t n = length < size - 1 ? length : size - 1;
    memcpy(buffer, text, n);
    buffer[n] = '\0';
  }
  return length;
}
