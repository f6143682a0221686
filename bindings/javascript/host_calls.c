/*
 * The JavaScript package's entry points into the host library, linked with
 * the host library and the module's own object files into
 * kavendil-host.wasm: one instance holds the rules (checks, messages,
 * ranges, basis, loops, the inverse, the -T syntax) and the module they
 * call. The package only copies its arguments into this instance's memory
 * and calls these functions; it never hands the instance's memory or
 * exports to a caller.
 *
 * Every function takes plain numbers and addresses, so that the package
 * needs no knowledge of the host library's structures. The report of the
 * last call stays here, read back through the kvjs_report_* functions.
 */
#include <stdint.h>
#include <string.h>

#include "kavendil.h"
#include "kavendil_host.h"

#define KVJS_EXPORT __attribute__((used, visibility("default")))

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
