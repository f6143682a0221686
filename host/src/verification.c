/* The verification data (docs/verification.md states the format): its one
 * reader and judge. The whole text is read and found well-formed and
 * complete (its closing line gives the count of cases and the BLAKE2b-256 of
 * every byte before it) before any case runs; then every case runs through
 * the module with guard cells around its vectors, and the dense grids give
 * their digests. The report is written line by line in one format for
 * every front end. */
#if defined(__MINGW32__) && !defined(__USE_MINGW_ANSI_STDIO)
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf formats on MinGW */
#endif
#include "dense_grid.h"
#include "verification_text.h"

#include <math.h> /* HUGE_VAL */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

/* Must match the first line that is neither blank nor a comment byte for byte, so a trailing space
   or a comment after it is refused. */
static const char header_line[] = "kavendil-verification 1";

/* A line with a full X stays far below the line limit: 64 cells of 16 digits and 63 commas take
   1087 of the 4096 bytes. */
enum {
  MAX_LINE_BYTES = 4096,
  MAX_CELLS = 64, /* of X, and of a separate Y: they bound a case's work */
  GUARD = 8       /* fill cells around each vector, which must not change */
};

/* Before the call every cell of a separate Y holds this quiet NaN. */
static const uint64_t y_fill_bits = 0x7ff8dead0000beefULL;

/* A view into the caller's text: nothing is copied or owned, and no NUL ends it, so every use goes
   by n. */
typedef struct {
  const char *p;
  size_t n;
} span;

static int span_is(span s, const char *text) {
  return s.n == strlen(text) && memcmp(s.p, text, s.n) == 0;
}

static int starts_with(span s, const char *prefix) {
  const size_t n = strlen(prefix);
  return s.n >= n && memcmp(s.p, prefix, n) == 0;
}

/* The field before the next separator (or all of s), and what follows it. */
static span next_field(span *rest, char separator, int *more) {
  /* A separator at the very end leaves rest empty but sets more, so the next call returns one
     empty field. "1," thus gives "1" and then "", which the number parsers refuse. */
  const char *at = memchr(rest->p, separator, rest->n);
  span field = {rest->p, at != NULL ? (size_t)(at - rest->p) : rest->n};
  *more = at != NULL;
  if (at != NULL) {
    rest->n -= field.n + 1;
    rest->p = at + 1;
  } else {
    rest->p += rest->n;
    rest->n = 0;
  }
  return field;
}

/* "0", or an optional minus and 1 to 19 digits without a leading zero,
 * within int64. */
static int parse_int(span s, int64_t *value) {
  const int negative = s.n > 0 && s.p[0] == '-';
  const char *d = s.p + negative;
  const size_t n = s.n - (size_t)negative;
  /* Refuses "-0" and "007" along with the empty text, so a number has one spelling. Nineteen
     digits reach at most 9999999999999999999, which still fits uint64, so the loop below cannot
     wrap. */
  if (n == 0 || n > 19 || (d[0] == '0' && !(n == 1 && !negative))) {
    return 0;
  }
  uint64_t magnitude = 0;
  for (size_t i = 0; i < n; ++i) {
    if (d[i] < '0' || d[i] > '9') {
      return 0;
    }
    magnitude = magnitude * 10 + (uint64_t)(d[i] - '0');
  }
  /* The negative side reaches one further: a magnitude of 9223372036854775808 passes with a minus
     and fails without one. */
  if (magnitude > (uint64_t)INT64_MAX + (uint64_t)negative) {
    return 0;
  }
  *value = negative ? (int64_t)(0 - magnitude) : (int64_t)magnitude;
  return 1;
}

/* Gives -1 for anything else, upper-case letters included. Callers that shift the value check the
   span with is_hex first, so the -1 does not get into a shift. */
static int hex_digit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

static int is_hex(span s, size_t digits) {
  if (s.n != digits) {
    return 0;
  }
  for (size_t i = 0; i < s.n; ++i) {
    if (hex_digit(s.p[i]) < 0) {
      return 0;
    }
  }
  return 1;
}

/* Exactly 16 lower-case hex digits. */
static int parse_bits(span s, uint64_t *bits) {
  if (!is_hex(s, 16)) {
    return 0;
  }
  /* The first digit ends up in the top four bits: "4072c00000000000" becomes the bits of the
     double 300. */
  uint64_t value = 0;
  for (size_t i = 0; i < 16; ++i) {
    value = value << 4 | (uint64_t)hex_digit(s.p[i]);
  }
  *bits = value;
  return 1;
}

/* ---- Messages */

typedef struct {
  char *text;
  size_t size;
} message;

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
static void
say(message *m, const char *format, ...) {
  /* A caller that passes size 0 wants no message; the return code alone then carries the result. */
  if (m->size == 0) {
    return;
  }
  va_list args;
  va_start(args, format);
  vsnprintf(m->text, m->size, format, args);
  va_end(args);
}

/* The text in quotes, its first 40 bytes; "..." marks the rest. */
static const char *quoted(span s, char out[48]) {
  /* The longest output is a quote, 40 bytes, three dots, a quote and the NUL: 46 of the 48 bytes
     that callers provide. */
  const size_t shown = s.n < 40 ? s.n : 40;
  out[0] = '\'';
  memcpy(out + 1, s.p, shown);
  snprintf(out + 1 + shown, 48 - 1 - shown, "%s'", s.n > 40 ? "..." : "");
  return out;
}

/* ---- One case */

typedef struct {
  /* Filled by parse_case, except line, which take_line sets. Positions in idx and iout count from
     1, as the exports take them. x and expected hold raw bits, so NaN payloads and signed zeros
     survive. */
  int property;
  int64_t count;
  int64_t idx[3];
  int positions;
  int64_t iout;
  uint64_t x[MAX_CELLS];
  int cells;
  int y_is_x;
  int y_length;   /* cells of a separate Y */
  int any_result; /* "*": only "nothing else changes" applies */
  uint64_t expected;
  double tolerance; /* 0: the bits must match (any NaN for a NaN) */
  int64_t line;
} verification_case;

/* Counts the fields of a line separated by single spaces. */
static int fields_of(span line, span *fields, int wanted) {
  int n = 0, more = 1;
  while (more) {
    const span field = next_field(&line, ' ', &more);
    /* Fields past the wanted ones are counted but not stored, so the message can give the true
       number. Two spaces in a row make an empty field: "a  b" counts as three. */
    if (n < wanted) {
      fields[n] = field;
    }
    ++n;
  }
  return n;
}

/* Returns 0 so that a parser can report the mismatch and fail in one statement. */
static int wrong_field_count(message *m, const char *what, int wanted, int found) {
  say(m, "%s has %d fields separated by single spaces, this line has %d", what, wanted, found);
  return 0;
}

/* One case line (comment cut off); 0 with the reason in m. */
static int parse_case(span line, verification_case *c, message *m) {
  span f[8];
  char q[48];
  const int n = fields_of(line, f, 8);
  if (n != 8) {
    return wrong_field_count(m, "a case", 8, n);
  }
  char name[24];
  c->property = -1;
  /* A name that does not fit with its NUL is treated as unknown. Comparing strlen with the field's
     length also refuses a name with a NUL byte inside, which would otherwise match by its first
     part. */
  if (f[0].n < sizeof name) {
    memcpy(name, f[0].p, f[0].n);
    name[f[0].n] = '\0';
    c->property = strlen(name) == f[0].n ? kvh_find_export(name) : -1;
  }
  if (c->property < 0) {
    say(m, "unknown export %s", quoted(f[0], q));
    return 0;
  }
  const kvh_export_info *info = kvh_export(c->property);
  if (!parse_int(f[1], &c->count)) {
    say(m, "COUNT %s is not a whole number", quoted(f[1], q));
    return 0;
  }
  span rest = f[2];
  int more = 1;
  for (c->positions = 0; more; ++c->positions) {
    const span part = next_field(&rest, ',', &more);
    /* The count is tested before the element is addressed, so a fourth position is refused without
       touching idx[3]. */
    if (c->positions == 3 || !parse_int(part, &c->idx[c->positions])) {
      say(m, "IDX %s is not a list of one to three whole numbers", quoted(f[2], q));
      return 0;
    }
  }
  if (!parse_int(f[3], &c->iout)) {
    say(m, "IOUT %s is not a whole number", quoted(f[3], q));
    return 0;
  }
  /* The cells are counted by their commas before any is stored, because the loop below writes to
     c->x without a bound of its own. */
  size_t cells = 1;
  for (size_t i = 0; i < f[4].n; ++i) {
    cells += f[4].p[i] == ',';
  }
  if (cells > MAX_CELLS) {
    say(m, "X has %d cells, more than %d", (int)cells, MAX_CELLS);
    return 0;
  }
  rest = f[4];
  more = 1;
  for (c->cells = 0; more; ++c->cells) {
    const span part = next_field(&rest, ',', &more);
    if (!parse_bits(part, &c->x[c->cells])) {
      say(m, "X holds %s, not 16 lower-case hex digits", quoted(part, q));
      return 0;
    }
  }
  /* "X" means that the call gets the same vector for input and output. The result then overwrites
     a cell of X, and IOUT is bounded by X's length. */
  c->y_is_x = span_is(f[5], "X");
  if (!c->y_is_x) {
    int64_t length = 0;
    if (!parse_int(f[5], &length) || length < 1 || length > MAX_CELLS) {
      say(m, "Y %s is neither X nor a length of 1 to %d", quoted(f[5], q), MAX_CELLS);
      return 0;
    }
    c->y_length = (int)length;
  }
  c->any_result = span_is(f[6], "*");
  if (!c->any_result && !parse_bits(f[6], &c->expected)) {
    say(m, "EXPECTED %s is neither * nor 16 lower-case hex digits", quoted(f[6], q));
    return 0;
  }
  c->tolerance = 0.0;
  if (!span_is(f[7], "0")) {
    uint64_t bits = 0;
    if (!parse_bits(f[7], &bits)) {
      say(m, "TOLERANCE %s is neither 0 nor 16 lower-case hex digits", quoted(f[7], q));
      return 0;
    }
    c->tolerance = kvh_text_double_of(bits);
    /* Written as a negation so that NaN is refused too; the second comparison refuses infinity. */
    if (!(c->tolerance > 0.0) || c->tolerance > 1.7976931348623157e308) {
      say(m, "TOLERANCE %s is not a positive finite double", quoted(f[7], q));
      return 0;
    }
    const double expected = kvh_text_double_of(c->expected);
    /* The difference of a value with itself is 0 only when it is finite; for an infinity or NaN it
       is NaN. A distance to such a value could not be measured against a tolerance. */
    if (c->any_result || !(expected - expected == 0.0)) {
      say(m, "a TOLERANCE other than 0 needs a finite EXPECTED");
      return 0;
    }
  }

  /* Every position lies inside the vectors given. */
  const int entries = info->state_layout ? 3 : 1;
  /* Exports with the state layout take three positions and the others one. Extra positions are
     allowed, but the loop below holds them to the same range. */
  if (c->positions < entries) {
    say(m, "%s reads %d positions, IDX holds %d", info->name, entries, c->positions);
    return 0;
  }
  for (int k = 0; k < c->positions; ++k) {
    if (c->idx[k] < 1 || c->idx[k] > c->cells) {
      say(m, "IDX(%d) = %lld lies outside X", k + 1, (long long)c->idx[k]);
      return 0;
    }
  }
  const int64_t first = info->state_layout ? c->idx[2] : c->idx[0];
  /* Two neighbouring cells are needed, first and first + 1: with X of 3 cells, a position of 3 is
     refused since 4 > 3. An export that reads COUNT is let off when COUNT is below 2. */
  if ((!info->reads_count || c->count >= 2) && first + 1 > c->cells) {
    say(m, "the mole fractions at %lld lie outside X", (long long)first);
    return 0;
  }
  const int64_t y_length = c->y_is_x ? c->cells : c->y_length;
  /* run_case uses IOUT as an index without a further check, so this bound keeps the result cell
     inside Y. */
  if (c->iout < 1 || c->iout > y_length) {
    say(m, "IOUT %lld lies outside Y", (long long)c->iout);
    return 0;
  }
  return 1;
}

/* ---- What one case did to a module */

typedef struct {
  /* 0 when the result is not accepted or when another cell changed, whichever value the result
     has. */
  int passed;
  double deviation; /* ulps of the expected value; infinite when not comparable */
  int changed_cell; /* -1, or the buffer index of a cell the call changed */
  char cell[32];    /* its name: "Y(2)", "X(3)" or "a cell outside X and Y" */
  /* before and after, like cell, are set only when changed_cell is not -1. */
  uint64_t before, after, result;
} outcome;

/* Whether a result is accepted: TOLERANCE 0 wants the same bits (any NaN
 * for a NaN), otherwise a finite result within the tolerance. */
static int accepted(const verification_case *c, uint64_t result) {
  if (c->any_result || result == c->expected) {
    return 1;
  }
  const double value = kvh_text_double_of(result);
  const double expected = kvh_text_double_of(c->expected);
  /* Equal bits were accepted above, so only a NaN pair can still pass. +0 for an expected -0 fails
     here although its deviation is 0 ulps. */
  if (c->tolerance == 0.0) {
    return value != value && expected != expected;
  }
  const double difference = value - expected;
  /* The first test keeps out an infinite or NaN result; the bound itself is inclusive. */
  return value - value == 0.0 && (difference < 0 ? -difference : difference) <= c->tolerance;
}

/* One buffer holds the guard, X, the guard, and a separate Y with its guard. */
typedef struct {
  /* Sized for the largest case with a separate Y; when Y is X only the first guard, X and one more
     guard are used. */
  double cells[GUARD + MAX_CELLS + GUARD + MAX_CELLS + GUARD];
  size_t used, x_at, y_at, y_cells;
} case_buffer;

/* Lays the case out in b, calls the export once and compares the buffer with a copy taken before
   the call. The case must have passed parse_case, whose range checks are what the indexing here
   rests on. */
static void run_case(const kvh_module *module, const verification_case *c, case_buffer *b,
                     outcome *out) {
  const double fill = kvh_text_double_of(y_fill_bits);
  b->x_at = GUARD;
  /* With 3 cells in X and a separate Y of 2, X starts at 8, Y at 8 + 3 + 8 = 19, and 29 cells are
     used. When Y is X both start at 8 and 19 cells are used. */
  b->y_at = c->y_is_x ? GUARD : GUARD + (size_t)c->cells + GUARD;
  b->y_cells = c->y_is_x ? (size_t)c->cells : (size_t)c->y_length;
  b->used = c->y_is_x ? GUARD + (size_t)c->cells + GUARD : b->y_at + b->y_cells + GUARD;
  for (size_t i = 0; i < b->used; ++i) {
    b->cells[i] = fill;
  }
  for (int i = 0; i < c->cells; ++i) {
    b->cells[GUARD + (size_t)i] = kvh_text_double_of(c->x[i]);
  }
  /* Taken after X is written and before the call, so any difference found later is the call's
     doing. */
  double before[sizeof b->cells / sizeof b->cells[0]];
  memcpy(before, b->cells, b->used * sizeof b->cells[0]);
  /* Positions the export may read beyond those given name cell 1. */
  int64_t idx[3] = {1, 1, 1};
  for (int k = 0; k < c->positions; ++k) {
    idx[k] = c->idx[k];
  }
  /* The export gets the addresses of local copies, as with idx, so the case record stays out of
     its reach. */
  const int64_t count = c->count, iout = c->iout;
  module->routines[c->property](b->cells + b->x_at, &count, b->cells + b->y_at, NULL, idx, &iout,
                                NULL);

  const size_t result_at = b->y_at + (size_t)(c->iout - 1);
  out->passed = 1;
  out->deviation = 0.0;
  out->changed_cell = -1;
  out->result = kvh_text_bits_of(b->cells[result_at]);
  for (size_t i = 0; i < b->used; ++i) {
    /* Compared as bits, because the fill is a NaN and would differ from itself as a double. This
       also shows a changed NaN payload or zero sign. */
    const uint64_t was = kvh_text_bits_of(before[i]), is = kvh_text_bits_of(b->cells[i]);
    if (i != result_at && was != is) {
      out->passed = 0;
      out->changed_cell = (int)i;
      out->before = was;
      out->after = is;
      /* Y is tried first, so a cell of a shared vector is named as Y. The offset becomes a
         position from 1: index 20 with y_at 19 is Y(2). */
      if (i >= b->y_at && i < b->y_at + b->y_cells) {
        snprintf(out->cell, sizeof out->cell, "Y(%d)", (int)(i - b->y_at + 1));
      } else if (i >= b->x_at && i < b->x_at + (size_t)c->cells) {
        snprintf(out->cell, sizeof out->cell, "X(%d)", (int)(i - b->x_at + 1));
      } else {
        snprintf(out->cell, sizeof out->cell, "a cell outside X and Y");
      }
      /* Only the first changed cell in buffer order is kept; one is enough to fail the case. */
      break;
    }
  }
  /* The deviation stays 0 here, but passed may already be 0 from a changed cell and must not be
     set again. */
  if (c->any_result || out->result == c->expected) {
    return;
  }
  const double result = kvh_text_double_of(out->result);
  const double expected = kvh_text_double_of(c->expected);
  const int finite = result - result == 0.0 && expected - expected == 0.0;
  if (finite) {
    /* Subtracts the smaller from the larger, so the deviation has no sign; it is then counted in
       spacings of doubles at the expected value. */
    const double difference = result > expected ? result - expected : expected - result;
    out->deviation = difference / kvh_text_ulp(expected);
  } else {
    /* Two NaNs count as no deviation. Any other pair with a non-finite side gets infinity, which
       then stands as the export's worst. */
    out->deviation = result != result && expected != expected ? 0.0 : HUGE_VAL;
  }
  out->passed = out->passed && accepted(c, out->result);
}

/* ---- The whole file */

typedef struct {
  int property;
  int64_t line;
  unsigned char digest[32];
} grid_digest_line;

/* The state of one pass over the text. It must be zeroed before each pass, since take_line acts on
   seen_header, closed and digests. */
typedef struct {
  const kvh_module *module; /* NULL: only read */
  kvh_verification_case_fn each;
  void *each_context;
  int64_t cases;
  int seen_header;
  int closed; /* the closing line was read */
  int64_t closing_cases;
  int digests;
  grid_digest_line grid[KVH_GRIDS];
  /* While running: each export's first failure, for the report. */
  verification_case first_failure[KVH_EXPORTS];
  /* An entry here and in first_failure has meaning only where the report's failed_of for that
     export is above 0. */
  outcome first_outcome[KVH_EXPORTS];
  case_buffer buffer;
  kvh_verification_report *report;
} reading;

static int parse_digest(span line, grid_digest_line *d, message *m) {
  span f[4];
  char q[48];
  const int n = fields_of(line, f, 4);
  if (n != 4) {
    return wrong_field_count(m, "a digest", 4, n);
  }
  char name[24];
  d->property = -1;
  if (f[1].n < sizeof name) {
    memcpy(name, f[1].p, f[1].n);
    name[f[1].n] = '\0';
    d->property = strlen(name) == f[1].n ? kvh_find_export(name) : -1;
  }
  /* Only exports with a dense grid may have a digest line, because the grid run takes its list of
     exports from these lines. */
  if (d->property < 0 || !kvh_has_grid(d->property)) {
    say(m, "no grid for %s", quoted(f[1], q));
    return 0;
  }
  int64_t states = 0;
  /* The number of states is fixed in the program; a digest made over another number could not
     match, so it is refused while reading. */
  if (!parse_int(f[2], &states) || states != KVH_GRID_STATES) {
    say(m, "the grid of %s has %d states, not %s", kvh_export(d->property)->name, KVH_GRID_STATES,
        quoted(f[2], q));
    return 0;
  }
  if (!is_hex(f[3], 64)) {
    say(m, "DIGEST %s is not 64 lower-case hex digits", quoted(f[3], q));
    return 0;
  }
  for (int i = 0; i < 32; ++i) {
    /* Two digits make a byte, high half first: "4f" gives 4 << 4 | 15 = 79. is_hex has already
       ruled out -1. */
    d->digest[i] = (unsigned char)(hex_digit(f[3].p[2 * i]) << 4 | hex_digit(f[3].p[2 * i + 1]));
  }
  return 1;
}

/* The closing line: "end CASES BLAKE2B", the count of cases and the
 * digest of every byte before the line. */
static int parse_closing(span line, const char *text, reading *r, message *m) {
  span f[3];
  char q[48];
  const int n = fields_of(line, f, 3);
  if (n != 3) {
    return wrong_field_count(m, "the closing line", 3, n);
  }
  if (!parse_int(f[1], &r->closing_cases) || r->closing_cases < 0) {
    say(m, "the closing line's CASES %s is not a count", quoted(f[1], q));
    return 0;
  }
  if (!is_hex(f[2], 64)) {
    say(m, "the closing line's BLAKE2B %s is not 64 lower-case hex digits", quoted(f[2], q));
    return 0;
  }
  /* The counts are compared before the digest, so a file with cases missing is reported as
     truncated and not merely as changed. */
  if (r->cases < r->closing_cases) {
    say(m, "truncated: %lld of %lld cases", (long long)r->cases, (long long)r->closing_cases);
    return 0;
  }
  if (r->cases > r->closing_cases) {
    say(m, "%lld cases, the closing line says %lld", (long long)r->cases,
        (long long)r->closing_cases);
    return 0;
  }
  unsigned char digest[32];
  kvh_blake2b hash;
  kvh_blake2b_init(&hash, 32);
  /* The span still points into the whole text, so the difference is the number of bytes before
     this line, comments and the previous LF included. */
  kvh_blake2b_update(&hash, text, (size_t)(line.p - text));
  kvh_blake2b_final(&hash, digest);
  for (int i = 0; i < 32; ++i) {
    if ((hex_digit(f[2].p[2 * i]) << 4 | hex_digit(f[2].p[2 * i + 1])) != digest[i]) {
      say(m, "the bytes before the closing line do not give its BLAKE2B: the file was changed");
      return 0;
    }
  }
  r->closed = 1;
  return 1;
}

/* Adds a case to its export's totals. Accepted results within a tolerance also count towards the
   worst deviation. */
static void tally(reading *r, const verification_case *c, const outcome *o) {
  kvh_verification_report *report = r->report;
  const int p = c->property;
  ++report->cases_of[p];
  if (o->deviation > report->worst_ulps[p]) {
    report->worst_ulps[p] = o->deviation;
  }
  /* The increment happens only for a failed case, and its old value of 0 picks out the first one,
     whose case and outcome are copied because the caller's are locals. */
  if (!o->passed && report->failed_of[p]++ == 0) {
    report->first_failure_line[p] = c->line;
    r->first_failure[p] = *c;
    r->first_outcome[p] = *o;
  }
}

/* Takes one line (its LF cut off); 0 with the reason in m. */
static int take_line(span line, const char *text, int64_t number, reading *r, message *m) {
  /* Tested ahead of everything else, so a carriage return is refused even inside a comment. */
  if (memchr(line.p, '\r', line.n) != NULL) {
    say(m, "a carriage return: lines end in LF alone");
    return 0;
  }
  size_t first = 0;
  while (first < line.n && (line.p[first] == ' ' || line.p[first] == '\t')) {
    ++first;
  }
  const int ignored = first == line.n || line.p[first] == '#';
  /* Comes before the test for ignored lines: the closing digest covers only what precedes it, so
     even a blank line or comment after it is refused. */
  if (r->closed) {
    say(m, "nothing may follow the closing line");
    return 0;
  }
  if (ignored) {
    return 1;
  }
  if (!r->seen_header) {
    if (!span_is(line, header_line)) {
      say(m, "not a verification file: the first line must be '%s'", header_line);
      return 0;
    }
    r->seen_header = 1;
    return 1;
  }
  /* Handled before comments are cut off, so a comment on the closing line counts as extra fields
     and is refused. */
  if (starts_with(line, "end ")) {
    return parse_closing(line, text, r, m);
  }
  /* A comment needs a space on both sides of the '#'. The cut is made at the first space, which
     leaves no trailing separator to count as an empty field. */
  for (size_t i = 0; i + 3 <= line.n; ++i) {
    if (memcmp(line.p + i, " # ", 3) == 0) {
      line.n = i;
      break;
    }
  }
  if (starts_with(line, "digest ")) {
    grid_digest_line d;
    if (!parse_digest(line, &d, m)) {
      return 0;
    }
    /* One digest per export keeps the list free of repeats before the new entry is appended. */
    for (int k = 0; k < r->digests; ++k) {
      if (r->grid[k].property == d.property) {
        say(m, "a second digest of %s", kvh_export(d.property)->name);
        return 0;
      }
    }
    d.line = number;
    r->grid[r->digests++] = d;
    return 1;
  }
  verification_case c;
  if (!parse_case(line, &c, m)) {
    return 0;
  }
  c.line = number;
  ++r->cases;
  if (r->each != NULL) {
    /* Holds pointers into c, a local, so the callback must copy whatever it wants to keep after it
       returns. */
    const kvh_verification_case shown = {c.property, c.count, c.idx,   c.positions,
                                         c.iout,     c.x,     c.cells, c.line};
    r->each(r->each_context, &shown);
  }
  /* Without a module the line is only parsed and counted; this is how the first pass checks the
     text without running anything. */
  if (r->module != NULL) {
    outcome o;
    run_case(r->module, &c, &r->buffer, &o);
    tally(r, &c, &o);
  }
  return 1;
}

/* Every line of the text; 0 with "NAME:LINE: reason" or "NAME: reason". */
static int read_text(const char *name, const char *text, size_t length, reading *r, message *m) {
  char reason[256] = "";
  message why = {reason, sizeof reason};
  int64_t number = 1;
  size_t at = 0;
  while (at < length) {
    const char *end = memchr(text + at, '\n', length - at);
    /* A last line without an LF is taken as it is, and the closing line may be that line. */
    const size_t n = end != NULL ? (size_t)(end - (text + at)) : length - at;
    if (n > MAX_LINE_BYTES) {
      say(m, "%s:%lld: a line holds at most %d bytes", name, (long long)number, MAX_LINE_BYTES);
      return 0;
    }
    const span line = {text + at, n};
    if (!take_line(line, text, number, r, &why)) {
      say(m, "%s:%lld: %s", name, (long long)number, reason);
      return 0;
    }
    at += n + (end != NULL);
    ++number;
  }
  if (!r->seen_header) {
    say(m, "%s: not a verification file: no line '%s'", name, header_line);
    return 0;
  }
  if (!r->closed) {
    say(m, "%s: truncated: it ends after %lld %s without its closing line 'end CASES BLAKE2B'",
        name, (long long)r->cases, r->cases == 1 ? "case" : "cases");
    return 0;
  }
  /* A closing line that says 0 cases agrees with an empty file, so this is tested separately;
     otherwise a run that checked nothing would pass. */
  if (r->cases == 0) {
    say(m, "%s: holds no cases", name);
    return 0;
  }
  return 1;
}

/* ---- The report */

static void emit(kvh_verification_line line, void *context, const char *text) {
  if (line != NULL) {
    line(context, text);
  }
}

static void report_failure(const reading *r, int p, const char *name, kvh_verification_line line,
                           void *context) {
  char text[8192];
  const verification_case *c = &r->first_failure[p];
  const outcome *o = &r->first_outcome[p];
  snprintf(text, sizeof text, "first failure of %s, %s:%lld:", kvh_export(p)->name, name,
           (long long)c->line);
  emit(line, context, text);
  /* The case and what went wrong, indented under it. */
  text[0] = text[1] = ' ';
  kvh_text_describe_case(text + 2, sizeof text - 2, c->count, c->idx, c->positions, c->iout, c->x,
                         c->cells, c->y_is_x, c->y_length);
  emit(line, context, text);
  /* A changed cell is reported in place of the result, even if the result was wrong as well. */
  if (o->changed_cell >= 0) {
    kvh_text_changed_cell(text + 2, sizeof text - 2, o->cell, o->before, o->after, c->iout);
  } else {
    kvh_text_wrong_result(text + 2, sizeof text - 2, c->iout, o->result, c->expected, c->tolerance,
                          o->deviation);
  }
  emit(line, context, text);
}

/* Reads the text twice: first without a module, to reject a bad file before any export is called,
   then with it. Returns 0 when all is as expected, 1 when a case or grid differs, and 2 when the
   text is refused or memory for the grids runs out. A null module asks for the first pass only. */
int kvh_verify(const kvh_module *module, const char *name, const char *text, size_t length,
               int grids, int threads, kvh_verification_report *report, kvh_verification_line line,
               void *context, char *error, size_t size) {
  reading r;
  kvh_verification_report local;
  message m = {error, size};
  if (report == NULL) {
    report = &local;
  }
  memset(report, 0, sizeof *report);
  if (error != NULL && size > 0) {
    error[0] = '\0';
  }
  if (name == NULL) {
    name = KVH_VERIFICATION_FILE_NAME;
  }
  memset(&r, 0, sizeof r);
  r.report = report;
  if (text == NULL || !read_text(name, text, length, &r, &m)) {
    if (text == NULL) {
      say(&m, "%s: no text", name);
    }
    return 2;
  }
  report->expected_cases = r.closing_cases;
  report->grids_in_file = r.digests;
  if (module == NULL) {
    report->cases = r.cases;
    return 0;
  }
  /* The file is whole and well-formed: now run it. */
  const int64_t closing_cases = r.closing_cases;
  /* Without this reset the closed flag of the first pass would make the second refuse its first
     line. */
  memset(&r, 0, sizeof r);
  r.module = module;
  r.report = report;
  /* The result is not looked at: the same text has just been read through, and a failing case is
     tallied, not returned as an error. */
  read_text(name, text, length, &r, &m);
  report->expected_cases = closing_cases;
  report->grids_in_file = r.digests;
  report->cases = r.cases;
  for (int p = 0; p < KVH_EXPORTS; ++p) {
    report->failed += report->failed_of[p];
  }
  report->passed = report->cases - report->failed;

  char text_line[512];
  snprintf(text_line, sizeof text_line, "verification data: %s", name);
  emit(line, context, text_line);
  snprintf(text_line, sizeof text_line, "%-18s %8s %8s %8s  %s", "export", "cases", "passed",
           "failed", "worst deviation");
  emit(line, context, text_line);
  for (int p = 0; p < KVH_EXPORTS; ++p) {
    char ulps[64];
    kvh_text_ulps(ulps, sizeof ulps, report->worst_ulps[p]);
    snprintf(text_line, sizeof text_line, "%-18s %8lld %8lld %8lld  %s", kvh_export(p)->name,
             (long long)report->cases_of[p],
             (long long)(report->cases_of[p] - report->failed_of[p]),
             (long long)report->failed_of[p], ulps);
    emit(line, context, text_line);
  }

  unsigned char found[KVH_GRIDS][32];
  int properties[KVH_GRIDS];
  for (int k = 0; k < r.digests; ++k) {
    properties[k] = r.grid[k].property;
    report->property_of_grid[k] = r.grid[k].property;
    /* -1 stands for a grid that was not run; 1 and 0 replace it once its digest has been compared. */
    report->grid_passed[k] = -1;
  }
  int grids_failed = 0;
  if (grids && r.digests > 0) {
    /* The cases have already run and their table has been emitted when this fails, so the caller
       may get those lines and still a return of 2. */
    if (kvh_dense_grid_digests(module, properties, r.digests, threads, found) != 0) {
      say(&m, "%s: no memory for the dense grids", name);
      return 2;
    }
    report->grids_run = r.digests;
  }
  for (int k = 0; k < r.digests; ++k) {
    const char *export_name = kvh_export(r.grid[k].property)->name;
    /* found is filled only when grids were asked for, so this test has to come before the
       comparison. */
    if (!grids) {
      snprintf(text_line, sizeof text_line, "dense grid of %s: %d states, not run", export_name,
               KVH_GRID_STATES);
    } else if (memcmp(found[k], r.grid[k].digest, 32) == 0) {
      report->grid_passed[k] = 1;
      ++report->grids_passed;
      snprintf(text_line, sizeof text_line, "dense grid of %s: %d states, every result as expected",
               export_name, KVH_GRID_STATES);
    } else {
      char got[65], wanted[65];
      report->grid_passed[k] = 0;
      ++grids_failed;
      kvh_text_hex(got, found[k], 32);
      kvh_text_hex(wanted, r.grid[k].digest, 32);
      snprintf(text_line, sizeof text_line,
               "dense grid of %s: %d states, some result differs (digest %s, expected %s, line "
               "%lld)",
               export_name, KVH_GRID_STATES, got, wanted, (long long)r.grid[k].line);
    }
    emit(line, context, text_line);
  }
  /* The failures come in the order of the exports, one for each that failed, not in the order of
     the file. */
  for (int p = 0; p < KVH_EXPORTS; ++p) {
    if (report->failed_of[p] > 0) {
      report_failure(&r, p, name, line, context);
    }
  }
  if (report->failed == 0 && grids_failed == 0) {
    snprintf(text_line, sizeof text_line, "all %lld cases passed", (long long)report->cases);
    emit(line, context, text_line);
    return 0;
  }
  if (grids_failed != 0) {
    snprintf(text_line, sizeof text_line, "%d of %d dense grids differ", grids_failed, r.digests);
    emit(line, context, text_line);
  }
  /* Also written when only grids differ; it then says that 0 cases failed, and the return is still
     1. */
  snprintf(text_line, sizeof text_line, "%lld of %lld cases failed", (long long)report->failed,
           (long long)report->cases);
  emit(line, context, text_line);
  return 1;
}

/* Hands the cases to each without running them. The first pass has no callback, so each sees no
   case at all from a text that is refused further down. */
int kvh_verification_cases(const char *name, const char *text, size_t length,
                           kvh_verification_case_fn each, void *context, char *error, size_t size) {
  reading r;
  kvh_verification_report report;
  message m = {error, size};
  if (name == NULL) {
    name = KVH_VERIFICATION_FILE_NAME;
  }
  memset(&r, 0, sizeof r);
  memset(&report, 0, sizeof report);
  r.report = &report;
  if (text == NULL || !read_text(name, text, length, &r, &m)) {
    return 2;
  }
  memset(&r, 0, sizeof r);
  r.report = &report;
  r.each = each;
  r.each_context = context;
  read_text(name, text, length, &r, &m);
  return 0;
}
