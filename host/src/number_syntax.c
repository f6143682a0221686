/* Numbers as users type them, read once for every front end: the -T
 * syntax's fields, the -z composition and the web page's z_N2 field. The
 * form is checked by hand, left to right, before strtod reads it, so that
 * strtod's own extensions (hexadecimal, "nan(...)", leading spaces, a "+",
 * the locale's point) never reach a value. */
#include "internal.h"

#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define KVH_TEXT_OF(x) #x
#define KVH_STRING(x) KVH_TEXT_OF(x)

static int is_digit(char c) { return c >= '0' && c <= '9'; }

/* Whether t[0..n) is [-]digits[.digits]|[-].digits, then an optional
 * exponent; *nonzero tells whether a digit before the exponent is not 0,
 * which tells a value that rounds to 0 from a zero. */
static int decimal_form(const char *t, size_t n, int *nonzero) {
  size_t at = t[0] == '-' ? 1 : 0;
  size_t digits = 0;
  *nonzero = 0;
  for (int fraction = 0; fraction < 2; ++fraction) {
    for (; at < n && is_digit(t[at]); ++at, ++digits) {
      *nonzero |= t[at] != '0';
    }
    if (fraction == 0 && at < n && t[at] == '.') {
      ++at;
    } else {
      break;
    }
  }
  if (digits == 0) {
    return 0;
  }
  if (at < n && (t[at] == 'e' || t[at] == 'E')) {
    ++at;
    if (at < n && (t[at] == '+' || t[at] == '-')) {
      ++at;
    }
    const size_t first = at;
    while (at < n && is_digit(t[at])) {
      ++at;
    }
    if (at == first) {
      return 0;
    }
  }
  return at == n;
}

/* Whether t[0..n) is word, ASCII letters in any case. */
static int is_word(const char *t, size_t n, const char *word) {
  if (n != strlen(word)) {
    return 0;
  }
  for (size_t k = 0; k < n; ++k) {
    const char c = t[k] >= 'A' && t[k] <= 'Z' ? (char)(t[k] - 'A' + 'a') : t[k];
    if (c != word[k]) {
      return 0;
    }
  }
  return 1;
}

const char *kvh_number_parse(const char *text, size_t length, double *value) {
  if (length > KVH_TEMPERATURES_MAX_TEXT) {
    return "longer than " KVH_STRING(KVH_TEMPERATURES_MAX_TEXT) " characters";
  }
  if (length == 0) {
    return "not a number";
  }
  const int negative = text[0] == '-';
  const char *word = text + negative;
  const size_t word_length = length - (size_t)negative;
  if (is_word(word, word_length, "inf") || is_word(word, word_length, "infinity")) {
    *value = negative ? -HUGE_VAL : HUGE_VAL;
    return NULL;
  }
  if (is_word(word, word_length, "nan")) {
    /* The quiet NaN, its sign as written, the same bits on every platform. */
    *value = kvh_double_of(negative ? 0xfff8000000000000u : 0x7ff8000000000000u);
    return NULL;
  }
  int nonzero = 0;
  if (!decimal_form(text, length, &nonzero)) {
    return "not a number";
  }
  /* strtod reads the locale's point: the text is given it in that form. */
  const char *point = localeconv()->decimal_point;
  if (point == NULL || point[0] == '\0' || strlen(point) > 8) {
    point = "."; /* no locale has such a point */
  }
  const size_t point_length = strlen(point);
  char copy[KVH_TEMPERATURES_MAX_TEXT + 8];
  size_t used = 0;
  for (size_t k = 0; k < length; ++k) {
    if (text[k] == '.') {
      memcpy(copy + used, point, point_length);
      used += point_length;
    } else {
      copy[used++] = text[k];
    }
  }
  copy[used] = '\0';
  char *end = NULL;
  const double read = strtod(copy, &end);
  if (end != copy + used) {
    return "not a number";
  }
  /* A non-zero decimal that rounds to infinity or to 0; a subnormal is a
   * value, whatever errno says. */
  if (kvh_is_inf(read) || (read == 0.0 && nonzero)) {
    return "beyond the range of a double";
  }
  *value = read;
  return NULL;
}

int kvh_composition_parse(const char *text, size_t length, double *z1, double *z2, char *error,
                          size_t size) {
  const int shown = length > INT_MAX ? INT_MAX : (int)length;
  size_t comma = 0, commas = 0;
  for (size_t k = 0; k < length; ++k) {
    if (text[k] == ',' && commas++ == 0) {
      comma = k;
    }
  }
  if (commas != 1) {
    snprintf(error, size, "composition '%.*s' is not two numbers z1,z2", shown, text);
    return -1;
  }
  double z[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    const char *part = k == 0 ? text : text + comma + 1;
    const size_t part_length = k == 0 ? comma : length - comma - 1;
    const char *why = kvh_number_parse(part, part_length, &z[k]);
    if (why != NULL) {
      snprintf(error, size, "composition '%.*s': z%d is %s", shown, text, k + 1, why);
      return -1;
    }
  }
  /* The molar mass reads every fraction and no temperature. */
  const kvh_request request = {KVH_MOLAR_MASS, 2, KVH_MOLAR, KVH_INVALID_RAISE};
  kvh_problem problem;
  if (kvh_check(&request, 0.0, z[0], z[1], &problem) != 0) {
    char message[512];
    kvh_message(&problem, message, sizeof message);
    snprintf(error, size, "-z: %s", message);
    return -1;
  }
  *z1 = z[0];
  *z2 = z[1];
  return 0;
}
