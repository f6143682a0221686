/* The verification report's words and numbers: doubles as the messages
 * print them (kvh_format_number), bits in hex, deviations in ulps, a failed
 * case for people. */
#ifndef KAVENDIL_HOST_VERIFICATION_TEXT_H
#define KAVENDIL_HOST_VERIFICATION_TEXT_H

#include <stddef.h>
#include <stdint.h>

uint64_t kvh_text_bits_of(double value);
double kvh_text_double_of(uint64_t bits);
/* The spacing of doubles at |value| (finite). */
double kvh_text_ulp(double value);

/* "1 ulp", "3 ulps", "0.5 ulps", "over 1e308 ulps". */
void kvh_text_ulps(char *out, size_t size, double ulps);
/* Lower-case hex of n bytes. */
void kvh_text_hex(char *out, const unsigned char *bytes, size_t n);

/* "count 2, IDX (1,2,3), IOUT 2, X (300, nan, 0.79, 0.21), Y of 3 cells" */
void kvh_text_describe_case(char *out, size_t size, int64_t count, const int64_t *idx,
                            int positions, int64_t iout, const uint64_t *x, int cells, int y_is_x,
                            int y_length);
/* "the call changed Y(1) from ... to ...; only Y(2) may change" */
void kvh_text_changed_cell(char *out, size_t size, const char *cell, uint64_t before,
                           uint64_t after, int64_t iout);
/* "Y(2) = ... [bits], expected ... [bits] exactly (3 ulps off)" */
void kvh_text_wrong_result(char *out, size_t size, int64_t iout, uint64_t result, uint64_t expected,
                           double tolerance, double deviation);

#endif
