/*
 * Turns doubles, bits and outcomes of verification cases into the words of the report. The
 * conversions between a double and its bits underlie the rest: the spacing of doubles is found by
 * stepping the bits, and values are printed with their bits beside them. The functions keep no
 * state and write into buffers of the caller. The longer case description is built piece by piece
 * and cut when the buffer is full.
 */
#if defined(__MINGW32__) && !defined(__USE_MINGW_ANSI_STDIO)
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf formats on MinGW */
#endif
#include "verification_text.h"

#include "kavendil_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Copying the bytes keeps NaN payloads and the sign of zero, which a numeric conversion would
   lose. */
uint64_t kvh_text_bits_of(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

double kvh_text_double_of(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

double kvh_text_ulp(double value) {
  /* Without the sign bit, the next integer up is the next double away from zero: for 300 or -300
     the spacing is 2^-44, for 0 the smallest subnormal. The value must be finite. */
  const uint64_t magnitude = kvh_text_bits_of(value) & 0x7fffffffffffffffULL;
  const double here = kvh_text_double_of(magnitude);
  const double above = kvh_text_double_of(magnitude + 1);
  /* Past the largest double the spacing is the one below it. */
  return magnitude + 1 == 0x7ff0000000000000ULL ? here - kvh_text_double_of(magnitude - 1)
                                                : above - here;
}

/* Appends text, cut to the space left. */
static void append(char *out, size_t size, size_t *used, const char *text) {
  const size_t n = strlen(text);
  if (*used + 1 >= size) {
    return;
  }
  /* One byte is kept for the NUL: with size 10 and 7 used, at most 2 more bytes go in. */
  const size_t take = n < size - 1 - *used ? n : size - 1 - *used;
  memcpy(out + *used, text, take);
  *used += take;
  out[*used] = '\0';
}

void kvh_text_ulps(char *out, size_t size, double ulps) {
  char number[40];
  /* True for infinity, whose difference with itself is NaN; run_case gives that for results that
     cannot be compared. */
  if (ulps - ulps != 0.0) {
    snprintf(out, size, "over 1e308 ulps");
  } else if (ulps == 1.0) {
    snprintf(out, size, "1 ulp");
  } else if (ulps < 1e15 && ulps == (double)(int64_t)ulps) {
    kvh_format_number(ulps, number, sizeof number);
    snprintf(out, size, "%s ulps", number);
  } else {
    snprintf(out, size, "%.3g ulps", ulps);
  }
}

/* out must hold 2 * n + 1 bytes: 65 for a 32-byte digest. */
void kvh_text_hex(char *out, const unsigned char *bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  out[2 * n] = '\0';
}

/* "300 [4072c00000000000]" */
static void shown(char *out, size_t size, uint64_t bits) {
  char number[40];
  kvh_format_number(kvh_text_double_of(bits), number, sizeof number);
  snprintf(out, size, "%s [%016llx]", number, (unsigned long long)bits);
}

void kvh_text_describe_case(char *out, size_t size, int64_t count, const int64_t *idx,
                            int positions, int64_t iout, const uint64_t *x, int cells, int y_is_x,
                            int y_length) {
  char piece[64];
  size_t used = 0;
  out[0] = '\0';
  snprintf(piece, sizeof piece, "count %lld, IDX (", (long long)count);
  append(out, size, &used, piece);
  for (int k = 0; k < positions; ++k) {
    snprintf(piece, sizeof piece, "%s%lld", k > 0 ? "," : "", (long long)idx[k]);
    append(out, size, &used, piece);
  }
  snprintf(piece, sizeof piece, "), IOUT %lld, X (", (long long)iout);
  append(out, size, &used, piece);
  for (int k = 0; k < cells; ++k) {
    if (k > 0) {
      append(out, size, &used, ", ");
    }
    kvh_format_number(kvh_text_double_of(x[k]), piece, sizeof piece);
    append(out, size, &used, piece);
  }
  if (y_is_x) {
    append(out, size, &used, "), Y the same vector as X");
  } else {
    snprintf(piece, sizeof piece, "), Y of %d %s", y_length, y_length == 1 ? "cell" : "cells");
    append(out, size, &used, piece);
  }
}

void kvh_text_changed_cell(char *out, size_t size, const char *cell, uint64_t before,
                           uint64_t after, int64_t iout) {
  char was[64], is[64];
  shown(was, sizeof was, before);
  shown(is, sizeof is, after);
  snprintf(out, size, "the call changed %s from %s to %s; only Y(%lld) may change", cell, was, is,
           (long long)iout);
}

void kvh_text_wrong_result(char *out, size_t size, int64_t iout, uint64_t result, uint64_t expected,
                           double tolerance, double deviation) {
  char got[64], wanted[64], within[48], off[64];
  shown(got, sizeof got, result);
  shown(wanted, sizeof wanted, expected);
  if (tolerance > 0.0) {
    char number[40];
    kvh_format_number(tolerance, number, sizeof number);
    snprintf(within, sizeof within, " within %s", number);
  } else {
    snprintf(within, sizeof within, " exactly");
  }
  const double value = kvh_text_double_of(result);
  /* A NaN result has no distance to state. It comes here only against an expected value that is a
     number, since a NaN for a NaN is accepted. */
  if (value != value) {
    snprintf(off, sizeof off, ", not NaN");
  } else {
    char ulps[48];
    kvh_text_ulps(ulps, sizeof ulps, deviation);
    snprintf(off, sizeof off, " (%s off)", ulps);
  }
  snprintf(out, size, "Y(%lld) = %s, expected %s%s%s", (long long)iout, got, wanted, within, off);
}
