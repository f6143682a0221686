/* Numbers in messages: the shortest decimal that reads back as the same
 * double, so that a user can paste it back and get the value refused. */
#include "kavendil_host.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

size_t kvh_format_number(double value, char *buffer, size_t size) {
  char text[40];
  if (isnan(value)) {
    strcpy(text, "nan");
  } else if (isinf(value)) {
    strcpy(text, value < 0 ? "-inf" : "inf");
  } else {
    /* 17 significant digits always read back; the first precision that does
     * is the shortest. */
    for (int precision = 1; precision <= 17; ++precision) {
      snprintf(text, sizeof text, "%.*g", precision, value);
      if (strtod(text, NULL) == value) {
        break;
      }
    }
  }
  const size_t length = strlen(text);
  if (size > 0) {
    const size_t n = length < size - 1 ? length : size - 1;
    memcpy(buffer, text, n);
    buffer[n] = '\0';
  }
  return length;
}
