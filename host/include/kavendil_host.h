/*
 * kavendil_host: every rule that the front ends add to the module, written
 * once. The evaluator, the Python extension, the Python package without its
 * extension (through ctypes), the JavaScript package and the web page (the
 * same sources built for WebAssembly) are thin layers over this library:
 * they convert their language's values into the structures below and turn
 * a refusal into their own error with the message this library formats.
 *
 * Plain C11, no C++ runtime, nothing allocated per value. The module itself
 * is called like any host calls it, through its five exports.
 *
 * Policy (docs/architecture.md, docs/properties.md):
 *   - a temperature must be finite and above 0 K;
 *   - each mole fraction must be finite and lie in [0, 1], and the two must
 *     sum to 1 within KVH_SUM_TOLERANCE;
 *   - the count is 0, 1 or 2, and is read only by the enthalpy and the
 *     viscosity (and the inverse, which always sums both components);
 *   - the mass basis exists for cp, cv, the enthalpy and the inverse; asking
 *     it of the molar mass or the viscosity is refused;
 *   - a temperature outside the range where a correlation holds gives the
 *     value and a range warning (one per call, with a constant text);
 *   - a refused call writes nothing; with KVH_INVALID_NAN an invalid state
 *     gives NaN instead and the call reports how many did.
 */
#ifndef KAVENDIL_HOST_H
#define KAVENDIL_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "kavendil.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The shared library (kavendil_host.so / .dll) exports the kvh_ names and
 * nothing else; the static library, linked into a front end, exports none. */
#if defined(_WIN32) && defined(KVH_BUILDING_SHARED)
#define KVH_API __declspec(dllexport)
#elif defined(_WIN32) && defined(KVH_USING_SHARED)
#define KVH_API __declspec(dllimport)
#elif defined(__GNUC__) && defined(KVH_BUILDING_SHARED)
#define KVH_API __attribute__((visibility("default")))
#else
#define KVH_API
#endif

/* ---- Tables, generated from interface/exports.txt and the validity table. */

/* The properties, in the module's ordinal order; the inverse last. */
enum kvh_property {
  KVH_MOLAR_MASS = 0, /* XT48IF_PUAVMOLW */
  KVH_ENTHALPY = 1,   /* XT48IF_PUGENTHM */
  KVH_CP = 2,         /* XT48IF_PUGHCAPM */
  KVH_CV = 3,         /* XT48IF_PUGHCAPMCV */
  KVH_VISCOSITY = 4,  /* XT48IF_PUGVISC */
  KVH_TEMPERATURE_FROM_ENTHALPY = 5
};
enum { KVH_EXPORTS = 5 };

typedef struct {
  const char *name;      /* "XT48IF_PUGENTHM" */
  const char *property;  /* "enthalpy", for people and front ends' names */
  const char *unit;      /* molar basis: "kJ/mol" */
  const char *mass_unit; /* mass basis: "kJ/kg", or NULL where there is none */
  int state_layout;      /* 1: IDX = (T, second input, z); 0: IDX = (z) */
  int reads_count;       /* whether *N is read */
} kvh_export_info;

typedef struct {
  double low[2], high[2]; /* K, nitrogen then oxygen */
  const char *phase;      /* "ideal gas", "liquid" */
} kvh_validity;

#define KVH_SUM_TOLERANCE 1e-6

KVH_API const kvh_export_info *kvh_export(int property); /* NULL outside 0..4 */
KVH_API int kvh_find_export(const char *name);           /* -1 when none */
/* Where the correlation holds; NULL for the molar mass (everywhere). */
KVH_API const kvh_validity *kvh_validity_of(int property);
KVH_API const char *kvh_version(void); /* the project's version */

/* ---- The module, as a host holds it. */

typedef struct {
  kavendil_routine routines[KVH_EXPORTS]; /* ordinal order */
  void *handle;                           /* the loader's, or NULL */
} kvh_module;

/* Reads a candidate module's headers before anything loads it: a regular
 * file, an ELF or PE image whose load segments lie inside the file and
 * which exports the five names as functions. 0, or -1 with a message. */
KVH_API int kvh_module_check_file(const char *path, char *error, size_t size);
/* Whether path names a regular file, found so before a byte of it is read
 * (a FIFO, a device or a directory is refused). 0, or -1 with a message. */
KVH_API int kvh_check_regular_file(const char *path, char *error, size_t size);
/* Checks, loads by path and resolves the five exports; -1 with a message. */
KVH_API int kvh_module_load(kvh_module *module, const char *path, char *error, size_t size);
/* The platform's loader alone (dlopen, LoadLibrary), with no check of the
 * file: a handle, or NULL with the loader's message. For programs that load
 * partial stand-ins of the module, as the tests do; hosts load with
 * kvh_module_load. */
KVH_API void *kvh_library_open(const char *path, char *error, size_t size);
KVH_API void *kvh_library_symbol(void *library, const char *name); /* NULL when none */
KVH_API void kvh_library_close(void *library);
KVH_API void kvh_module_unload(kvh_module *module);
/* The module's file name on this platform: "kavendil.so" or "kavendil.dll". */
KVH_API const char *kvh_module_file_name(void);
/* A module whose exports the host resolved itself (WebAssembly, ctypes). */
KVH_API void kvh_module_from(kvh_module *module, const kavendil_routine routines[KVH_EXPORTS]);

/* ---- Problems and their messages: one table, in the user's terms. */

enum kvh_code {
  KVH_OK = 0,
  KVH_T_NOT_FINITE,     /* "T = nan: not a finite number" */
  KVH_T_NOT_ABOVE_ZERO, /* "T = -5 K: a temperature must lie above 0 K" */
  KVH_Z_NOT_FINITE,     /* "z_N2 = nan: not a finite number" */
  KVH_Z_OUTSIDE,        /* "z_N2 = 1.5: a mole fraction must lie between 0 and 1" */
  KVH_Z_SUM,            /* "z_N2 + z_O2 = 0.9: the mole fractions must sum to 1 within 1e-06" */
  KVH_COUNT,            /* "count = 3: the count must be 0, 1 or 2" */
  KVH_NO_MASS_BASIS,    /* "basis = mass: the viscosity has no mass basis" */
  KVH_H_NOT_FINITE,     /* "h = inf: not a finite number" */
  KVH_H_OUTSIDE,        /* "h = 99 kJ/mol lies outside ... where the enthalpy rises with T" */
  KVH_BAD_CALL, /* a property, grid or module this library does not know: a front end's fault */
  KVH_CODES
};

enum kvh_operand_name { KVH_OPERAND_T, KVH_OPERAND_Z1, KVH_OPERAND_Z2, KVH_OPERAND_NONE };

#define KVH_MAX_DIMS 32

typedef struct {
  int code;                    /* enum kvh_code */
  int property;                /* enum kvh_property of the call */
  int operand;                 /* enum kvh_operand_name */
  int ndim;                    /* rank of the operand's own index (0: a scalar) */
  int64_t index[KVH_MAX_DIMS]; /* KVH_COUNT: the count itself in index[0] */
  int64_t state;               /* flat index in the call's grid, -1 for none */
  double value;                /* the value refused (the sum for KVH_Z_SUM) */
  double low, high;            /* the bounds a value missed, where they apply */
  double top;                  /* KVH_H_OUTSIDE: the temperature at the top of the rising range */
  int basis;                   /* enum kvh_basis of the value (its unit in the message) */
} kvh_problem;

/* Formats the message of a problem ("T[3] = -5 K: ..."); returns the length
 * it needs (as snprintf), the text cut to size - 1 bytes. */
KVH_API size_t kvh_message(const kvh_problem *problem, char *buffer, size_t size);
/* The constant text of a property's range warning, e.g. "cp: the
 * correlation holds from 250 K to 1100 K (ideal gas)". */
KVH_API const char *kvh_range_text(int property);
/* Whether T lies outside the range where the property's correlation holds
 * for the components that enter its value: those the count sums (both for
 * the exports that do not read it) whose fraction is not 0. */
KVH_API int kvh_outside_range(int property, int64_t count, double T, double z1, double z2);

/* ---- Loops over states. */

/* One input over the call's grid: data at a byte stride per axis of the
 * grid (0: the same value along that axis); ndim is the operand's own rank,
 * for the index in a message (its last ndim axes of the grid). */
typedef struct {
  const double *data;
  int ndim;
  ptrdiff_t strides[KVH_MAX_DIMS];
} kvh_operand;

typedef struct {
  int ndim;
  int64_t shape[KVH_MAX_DIMS];
  kvh_operand T;  /* the temperature, or h for the inverse; ignored by the molar mass */
  kvh_operand z1; /* nitrogen */
  kvh_operand z2; /* oxygen */
  double *out;
  ptrdiff_t out_strides[KVH_MAX_DIMS];
} kvh_grid;

enum kvh_basis { KVH_MOLAR = 0, KVH_MASS = 1 };
enum kvh_invalid { KVH_INVALID_RAISE = 0, KVH_INVALID_NAN = 1 };

typedef struct {
  int property; /* enum kvh_property */
  int64_t count;
  int basis;   /* enum kvh_basis */
  int invalid; /* enum kvh_invalid */
} kvh_request;

/* What a call found. refusal: code KVH_OK; or why the call was refused
 * (kvh_evaluate returned -1); or, under KVH_INVALID_NAN, the first state
 * given NaN (it returned 0). outside: the states whose temperature (for the
 * inverse: the temperature found) lies outside the range where the
 * correlation holds, first_outside the first of them, its value that
 * temperature; a front end words the warning as it likes around the
 * constant kvh_range_text. */
typedef struct {
  kvh_problem refusal;
  int64_t invalid; /* states given NaN under KVH_INVALID_NAN */
  int64_t outside;
  kvh_problem first_outside; /* code KVH_OK */
} kvh_report;

/* out = the property at every state of the grid, each value with the bits
 * of one raw call of the export (on the mass basis: times 1000, divided by
 * the module's molar mass of the state). The whole grid is checked first:
 * returns 0; or -1 when the call is refused (report->refusal says why, and
 * nothing was written). report may be NULL. */
KVH_API int kvh_evaluate(const kvh_module *module, const kvh_request *request, const kvh_grid *grid,
                         kvh_report *report);
/* The checks alone, before any module is loaded: the request (count,
 * basis) and one state, but not the inverse's bounds of h, which need the
 * module. 0, or -1 with the problem (no location). */
KVH_API int kvh_check(const kvh_request *request, double T, double z1, double z2,
                      kvh_problem *problem);
/* One state: the same rules as a grid of one. */
KVH_API int kvh_evaluate_one(const kvh_module *module, const kvh_request *request, double T,
                             double z1, double z2, double *out, kvh_report *report);
/* A one-dimensional grid: n states at byte strides (0: one value for all). */
KVH_API void kvh_grid_1d(kvh_grid *grid, int64_t n, const double *T, ptrdiff_t T_stride,
                         const double *z1, ptrdiff_t z1_stride, const double *z2,
                         ptrdiff_t z2_stride, double *out, ptrdiff_t out_stride);

/* ---- The evaluator's temperature syntax: T, or START:STOP:STEP with STOP
 * included when a step lands on it within rounding; at most max_rows rows
 * (a range of exactly max_rows is accepted, one more refused). */
typedef struct {
  double start, step, stop;
  int64_t rows;     /* 1 for a single temperature */
  int stop_on_step; /* the last row is STOP itself */
} kvh_temperatures;

/* Texts longer than this are refused unread (a number's text too). */
#define KVH_TEMPERATURES_MAX_TEXT 256

/* 0, or -1 with the message in error ("T = -5 K: ...", "temperature range
 * '1:2:0' has a step of zero"). */
KVH_API int kvh_temperatures_parse(const char *text, size_t length, int64_t max_rows,
                                   kvh_temperatures *out, char *error, size_t size);
/* Row 0 .. rows - 1 of a parsed range. */
KVH_API double kvh_temperature_at(const kvh_temperatures *t, int64_t row);

/* ---- Numbers as users type them, the one syntax of every front end (the
 * -T fields, -z, the web page's z_N2): an optional "-", then digits with an
 * optional "." and more digits (or "." and digits), then an optional
 * exponent: "e" or "E", an optional sign, digits. Or inf, infinity or nan,
 * in any case, after an optional "-", for a check to name the value that is
 * not finite. Nothing else: no "+" in front, no spaces, no hexadecimal, no
 * "nan(...)", no digits but 0-9; the point is '.' whatever the process's
 * locale. A text longer than KVH_TEMPERATURES_MAX_TEXT is refused unread. */

/* NULL with the double nearest the text in *value; or why it is not one,
 * a constant text: "not a number", "beyond the range of a double" (a
 * non-zero decimal that rounds to infinity or to 0), "longer than 256
 * characters" (the cap). Only length bytes are read. */
KVH_API const char *kvh_number_parse(const char *text, size_t length, double *value);

/* The -z composition "z1,z2", the N2 and O2 mole fractions: two numbers,
 * then the checks of a composition. 0 with the fractions; or -1 with the
 * message ("composition '0.5' is not two numbers z1,z2", "composition
 * '0.5,x': z2 is not a number", "-z: z_N2 = 1.5: a mole fraction must lie
 * between 0 and 1"), z1 and z2 left as they were. */
KVH_API int kvh_composition_parse(const char *text, size_t length, double *z1, double *z2,
                                  char *error, size_t size);

/* The shortest decimal that reads back as the same double ("0.1", "1e-06",
 * "inf", "nan"), as the messages print numbers; returns its length. */
KVH_API size_t kvh_format_number(double value, char *buffer, size_t size);

/* ---- The verification data, its judge, the dense grids and BLAKE2b.
 * docs/verification.md states the format and the acceptance rule. */

/* The data's file name, beside the evaluator or in ../share/kavendil/. */
#define KVH_VERIFICATION_FILE_NAME "verification-cases.txt"
/* A front end refuses a larger file (or one that is not a regular file)
 * before reading it: the shipped data is about 4 MB. */
#define KVH_VERIFICATION_MAX_BYTES (64 * 1024 * 1024)
/* The states of each dense grid. */
#define KVH_GRID_STATES 67108864

typedef struct {
  int64_t cases, passed, failed;
  int64_t expected_cases; /* from the closing line */
  /* Per export, in the module's ordinal order. */
  int64_t cases_of[KVH_EXPORTS], failed_of[KVH_EXPORTS];
  double worst_ulps[KVH_EXPORTS]; /* of a finite expected value; infinite when not comparable */
  int64_t first_failure_line[KVH_EXPORTS]; /* 0: none */
  int grids_in_file;                       /* digests the data holds */
  int grids_run;                           /* dense grids computed */
  int grids_passed;
  int property_of_grid[KVH_EXPORTS]; /* the first grids_in_file entries, in file order */
  int grid_passed[KVH_EXPORTS];      /* 1 passed, 0 differs, -1 not run */
} kvh_verification_report;

/* Called for every line of the report (the table, each grid's verdict, each
 * export's first failure, the summary), without a line end. */
typedef void (*kvh_verification_line)(void *context, const char *line);

/* Reads the whole text of a verification file (name, for messages, is its
 * path) and runs every case through the module; with grids != 0 also the
 * dense grids, on up to `threads` threads (1: this one; 0: as many as the
 * process may run on). The whole text is read and judged well-formed before
 * anything is called: a module of NULL only checks the file.
 * 0: every case and grid passed; 1: a case or a digest failed; 2: the file
 * is malformed or incomplete (the message, naming the file and the line, in
 * error; nothing is reported). */
KVH_API int kvh_verify(const kvh_module *module, const char *name, const char *text, size_t length,
                       int grids, int threads, kvh_verification_report *report,
                       kvh_verification_line line, void *context, char *error, size_t size);

/* One case of the data as read, for a tool that wants the states (the
 * grid dump); positions 1-based, x the bits of each cell of X. */
typedef struct {
  int property;
  int64_t count;
  const int64_t *idx;
  int positions;
  int64_t iout;
  const uint64_t *x;
  int cells;
  int64_t line;
} kvh_verification_case;

typedef void (*kvh_verification_case_fn)(void *context, const kvh_verification_case *c);

/* Reads a whole, well-formed verification file as kvh_verify does and
 * passes each case to `each`, in file order; 0, or 2 with the message. */
KVH_API int kvh_verification_cases(const char *name, const char *text, size_t length,
                                   kvh_verification_case_fn each, void *context, char *error,
                                   size_t size);

/* BLAKE2b-256 of the result bits of one export over its dense grid (molar
 * mass, cp or cv: 0; -1 for another export). */
KVH_API int kvh_dense_grid_digest(const kvh_module *module, int property, unsigned char digest[32],
                                  uint64_t *states);

/* BLAKE2b with a digest of 1 to 64 bytes and no key (RFC 7693), for a
 * front end's own checks of the data. */
typedef struct {
  uint64_t h[8];
  uint64_t counter[2];
  unsigned char block[128];
  size_t used;
  size_t digest_bytes;
} kvh_blake2b;

KVH_API void kvh_blake2b_init(kvh_blake2b *state, size_t digest_bytes);
KVH_API void kvh_blake2b_update(kvh_blake2b *state, const void *data, size_t size);
KVH_API void kvh_blake2b_final(kvh_blake2b *state, unsigned char *digest);

#ifdef __cplusplus
}
#endif

#endif
