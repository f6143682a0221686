/* The evaluator's and the web page's temperature syntax: one temperature,
 * or START:STOP:STEP, STOP included when a step lands on it within
 * rounding, each a number as kvh_number_parse reads it. The text is read
 * once, left to right, and its length is capped, so a hostile text costs no
 * more than a short one. */
#include "internal.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

/* How close a count of steps must come to a whole one to land on STOP. */
static const double landing = 1e-9;

typedef struct {
  const char *text;
  size_t length;
} field;

static int fail(char *error, size_t size, const char *format, const char *what, const char *more) {
  snprintf(error, size, format, what, more);
  return -1;
}

int kvh_temperatures_parse(const char *text, size_t length, int64_t max_rows, kvh_temperatures *out,
                           char *error, size_t size) {
  char what[KVH_TEMPERATURES_MAX_TEXT + 32];
  memset(out, 0, sizeof *out);
  if (length > KVH_TEMPERATURES_MAX_TEXT) {
    snprintf(error, size, "temperature text of %zu characters is longer than %d", length,
             KVH_TEMPERATURES_MAX_TEXT);
    return -1;
  }
  field fields[3];
  size_t count = 0;
  for (size_t at = 0, k = 0; k <= length; ++k) {
    if (k == length || text[k] == ':') {
      if (count == 3) {
        count = 4; /* too many: reported below */
        break;
      }
      fields[count].text = text + at;
      fields[count].length = k - at;
      ++count;
      at = k + 1;
    }
  }
  const int range = count != 1;
  snprintf(what, sizeof what, "%s '%.*s'", range ? "temperature range" : "temperature", (int)length,
           text);
  if (range && count != 3) {
    return fail(error, size, "%s is not START:STOP:STEP%s", what, "");
  }
  static const char *const names[3] = {"START", "STOP", "STEP"};
  double v[3] = {0.0, 0.0, 0.0};
  for (size_t k = 0; k < count; ++k) {
    const char *why = kvh_number_parse(fields[k].text, fields[k].length, &v[k]);
    if (why != NULL) {
      char detail[64];
      snprintf(detail, sizeof detail, "%s%s is %s", range ? ": " : "", range ? names[k] : "", why);
      return fail(error, size, "%s%s", what, detail);
    }
    if (range && !kvh_is_finite(v[k])) {
      char number[40];
      kvh_format_number(v[k], number, sizeof number);
      return fail(error, size, "%s = %s: not a finite number", names[k], number);
    }
  }
  if (!range) {
    kvh_problem p;
    kvh_problem_clear(&p);
    if (kvh_check_state(KVH_CP, v[0], 0.0, 1.0, &p) != KVH_OK) {
      kvh_message(&p, error, size);
      return -1;
    }
    out->start = out->stop = v[0];
    out->rows = 1;
    return 0;
  }
  const double steps = (v[1] - v[0]) / v[2];
  if (v[2] == 0.0) {
    return fail(error, size, "%s has a step of zero%s", what, "");
  }
  if (steps < 0.0) {
    return fail(error, size, "%s is empty: the step points away from STOP%s", what, "");
  }
  /* Only a count of steps below the limit fits the integer; the limit is
   * then on the rows themselves, the last one included. */
  const double bound = max_rows > 0 ? (double)max_rows : 0.0;
  int64_t last = 0;
  if (steps < bound) {
    last = (int64_t)floor(steps + landing);
  }
  if (!(steps < bound) || last + 1 > max_rows) {
    char limit[32];
    snprintf(limit, sizeof limit, "%lld", (long long)max_rows);
    return fail(error, size, "%s has more than %s rows", what, limit);
  }
  if (!(v[0] > 0.0) || !(v[1] > 0.0)) {
    return fail(error, size, "%s reaches 0 K or below%s", what, "");
  }
  out->start = v[0];
  out->stop = v[1];
  out->step = v[2];
  out->rows = last + 1;
  out->stop_on_step = fabs(steps - (double)last) <= landing;
  return 0;
}

double kvh_temperature_at(const kvh_temperatures *t, int64_t row) {
  return t->stop_on_step && row == t->rows - 1 ? t->stop : t->start + (double)row * t->step;
}
