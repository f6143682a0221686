/*
 * The JavaScript package's entry points into the host library, linked with
 * the host library and the module's own object files into
 * kavendil-host.wasm: one instance holds the rules (checks, messages,
 * ranges, basis, loops, the inverse, the -T syntax and the number syntax)
 * and the module they
 * call. The package only copies its arguments into this instance's memory
 * and calls these functions; it never hands the instance's memory or
 * exports to a caller.
 *
 * Every function takes plain numbers and addresses, so that the package
 * needs no knowledge of the host library's structures. The report of the
 * last call stays here, read back through the kvjs_report_* functions.
 * The package's arguments lie in memory it asks for with kvjs_scratch.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "kavendil.h"
#include "kavendil_host.h"

#define KVJS_EXPORT __attribute__((used, visibility("default")))

/* The C library's sbrk reports each growth of the memory to this hook,
 * which a standalone module would import. Defined here, it keeps the
 * module import-free; the package re-reads memory.buffer after each call. */
void emscripten_notify_memory_growth(size_t memory_index);
void emscripten_notify_memory_growth(size_t memory_index) { (void)memory_index; }

/* The package's room for arguments and results, from the same allocator
 * the dense grids use, so that neither writes into the other's pages. Its
 * contents need not survive a larger request. NULL when memory ran out. */
static void *scratch;
static size_t scratch_bytes;

KVJS_EXPORT void *kvjs_scratch(double bytes) {
  if (bytes > (double)scratch_bytes) {
    free(scratch);
    scratch_bytes = 0;
    scratch = bytes < 2147483648.0 ? malloc((size_t)bytes) : NULL;
    if (scratch != NULL) {
      scratch_bytes = (size_t)bytes;
    }
  }
  return scratch;
}

static kvh_module module;
static int module_ready;
static kvh_report report;
static char message[512];

static const kvh_module *the_module(void) {
  if (!module_ready) {
    const kavendil_routine routines[KVH_EXPORTS] = {
        XT48IF_PUAVMOLW, XT48IF_PUGENTHM, XT48IF_PUGHCAPM, XT48IF_PUGHCAPMCV, XT48IF_PUGVISC};
    kvh_module_from(&module, routines);
    module_ready = 1;
  }
  return &module;
}

/* The property at n temperatures T[0..n-1] (n < 0: one temperature, *T,
 * given as a number rather than an array) and the fractions z1, z2, into
 * out[0..]. 0, or -1 when refused (nothing written; kvjs_message says why). */
KVJS_EXPORT int kvjs_evaluate(int property, double count, int basis, const double *T, int32_t n,
                              double z1, double z2, double *out) {
  kvh_request request = {property, 0, basis, KVH_INVALID_RAISE};
  memset(&report, 0, sizeof report);
  /* The count arrives as a double from JavaScript (an integer there); one
   * outside int64 is still a count outside 0..2, and says so. */
  request.count = count < -9.2e18 ? INT64_MIN : count > 9.2e18 ? INT64_MAX : (int64_t)count;
  int status;
  if (n < 0) {
    status = kvh_evaluate_one(the_module(), &request, *T, z1, z2, out, &report);
  } else {
    kvh_grid grid;
    kvh_grid_1d(&grid, n, T, (ptrdiff_t)sizeof(double), &z1, 0, &z2, 0, out,
                (ptrdiff_t)sizeof(double));
    status = kvh_evaluate(the_module(), &request, &grid, &report);
  }
  if (status != 0) {
    kvh_message(&report.refusal, message, sizeof message);
  }
  return status;
}

/* The message of the last refusal, NUL-terminated. */
KVJS_EXPORT const char *kvjs_message(void) { return message; }

/* How many states of the last call lay outside the correlation's range,
 * and the index of the first of them. */
KVJS_EXPORT double kvjs_report_outside(void) { return (double)report.outside; }
KVJS_EXPORT double kvjs_report_first_outside(void) { return (double)report.first_outside.state; }

/* The constant text of a property's range warning, or NULL. */
KVJS_EXPORT const char *kvjs_range_text(int property) { return kvh_range_text(property); }

/* Where a property's correlation holds: which 0, 1 the nitrogen's low and
 * high temperature, 2, 3 the oxygen's (K); -1 for a property that holds
 * everywhere (the molar mass). */
KVJS_EXPORT double kvjs_validity(int property, int which) {
  const kvh_validity *v = kvh_validity_of(property);
  if (v == NULL || which < 0 || which > 3) {
    return -1;
  }
  return which % 2 == 0 ? v->low[which / 2] : v->high[which / 2];
}

KVJS_EXPORT const char *kvjs_validity_phase(int property) {
  const kvh_validity *v = kvh_validity_of(property);
  return v == NULL ? NULL : v->phase;
}

/* Whether T lies outside the range for the components the value sums. */
KVJS_EXPORT int kvjs_outside_range(int property, double count, double T, double z1, double z2) {
  return kvh_outside_range(property, (int64_t)count, T, z1, z2);
}

/* The -T syntax: 0 and the number of rows, or -1 and the message in
 * kvjs_message. The range stays here for kvjs_temperature_at. */
static kvh_temperatures temperatures;

KVJS_EXPORT double kvjs_temperatures(const char *text, int32_t length, double max_rows) {
  if (kvh_temperatures_parse(text, (size_t)length, (int64_t)max_rows, &temperatures, message,
                             sizeof message) != 0) {
    return -1;
  }
  return (double)temperatures.rows;
}

/* Row `row` (0 .. rows - 1) of the range kvjs_temperatures read last. */
KVJS_EXPORT double kvjs_temperature_at(double row) {
  return kvh_temperature_at(&temperatures, (int64_t)row);
}

/* A number as every front end reads one (kvh_number_parse): 0 and the
 * value in *value, or -1 and why not in kvjs_message. */
KVJS_EXPORT int kvjs_number(const char *text, int32_t length, double *value) {
  const char *why = kvh_number_parse(text, (size_t)length, value);
  if (why != NULL) {
    strcpy(message, why);
    return -1;
  }
  return 0;
}

/* The longest text the library reads, a number's or a temperature range's. */
KVJS_EXPORT int kvjs_max_text(void) { return KVH_TEMPERATURES_MAX_TEXT; }

/* The verification data: its report's lines, each ended by '\n', here;
 * a report longer than the room (no report of the shipped data is) ends
 * with a line saying so. */
static char lines[16384];
static size_t lines_used;
static kvh_verification_report verification;

static int lines_cut;

static void add_line(void *context, const char *line) {
  (void)context;
  static const char cut[] = "(the rest of the report is left out)\n";
  const size_t length = strlen(line);
  if (lines_cut) {
    return;
  }
  if (lines_used + length + 1 + sizeof cut > sizeof lines) {
    memcpy(lines + lines_used, cut, sizeof cut);
    lines_used += sizeof cut - 1;
    lines_cut = 1;
    return;
  }
  memcpy(lines + lines_used, line, length);
  lines[lines_used + length] = '\n';
  lines_used += length + 1;
  lines[lines_used] = '\0';
}

/* Runs the whole text of a verification file through the module (with
 * grids != 0 also the dense grids): 0 passed, 1 failed, 2 malformed (the
 * message in kvjs_message). The report's text in kvjs_verification_text. */
KVJS_EXPORT int kvjs_verify(const char *name, const char *text, int32_t length, int grids) {
  lines_used = 0;
  lines_cut = 0;
  lines[0] = '\0';
  memset(&verification, 0, sizeof verification);
  message[0] = '\0';
  return kvh_verify(the_module(), name, text, (size_t)length, grids, 1, &verification, add_line,
                    NULL, message, sizeof message);
}

KVJS_EXPORT const char *kvjs_verification_text(void) { return lines; }

/* The report's figures: 0 cases, 1 passed, 2 failed, 3 the cases the file
 * says it holds, 4 grids in the file, 5 grids run, 6 grids passed; 10 + k
 * the property of grid k, 20 + k whether it passed (1), differs (0) or
 * was not run (-1). */
KVJS_EXPORT double kvjs_verification_figure(int which) {
  const kvh_verification_report *r = &verification;
  if (which >= 10 && which < 10 + KVH_EXPORTS) {
    return r->property_of_grid[which - 10];
  }
  if (which >= 20 && which < 20 + KVH_EXPORTS) {
    return r->grid_passed[which - 20];
  }
  switch (which) {
  case 0:
    return (double)r->cases;
  case 1:
    return (double)r->passed;
  case 2:
    return (double)r->failed;
  case 3:
    return (double)r->expected_cases;
  case 4:
    return r->grids_in_file;
  case 5:
    return r->grids_run;
  case 6:
    return r->grids_passed;
  default:
    return -1;
  }
}
