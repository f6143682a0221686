/* The loops over a call's states: the whole grid is checked first, so that
 * a refused call writes nothing; then each state is one raw call of the
 * export (and, on the mass basis, one of the molar mass). */
#include "internal.h"

#include <float.h>
#include <math.h>
#include <string.h>

double kvh_raw_call(const kvh_module *module, int property, int64_t count, double T, double z1,
                    double z2) {
  const double X[4] = {T, 0.0, z1, z2};
  static const int64_t state_positions[3] = {1, 2, 3};
  static const int64_t composition_positions[1] = {3};
  const int64_t out_position = 1;
  double Y[1] = {0.0};
  const int64_t *positions =
      kvh_export(property)->state_layout ? state_positions : composition_positions;
  module->routines[property](X, &count, Y, NULL, positions, &out_position, NULL);
  return Y[0];
}

/* An input at a byte offset, which need not be aligned. */
static double load(const char *at) {
  double value;
  memcpy(&value, at, sizeof value);
  return value;
}

/* One row of the grid: its last axis, n states at the operands' strides. */
typedef struct {
  const char *T, *z1, *z2;
  char *out;
  ptrdiff_t T_stride, z1_stride, z2_stride, out_stride;
  int64_t n;
  int64_t first; /* flat index of the row's first state */
} row;

typedef struct context context;
typedef int (*row_visit)(context *c, const row *r, int64_t *index);

struct context {
  const kvh_module *module;
  const kvh_request *request;
  const kvh_grid *grid;
  kvh_report *report;
  double top;           /* the inverse's */
  const double zero;    /* the temperature the molar mass is called with */
  kvh_range_rule range; /* where the correlation holds, for this call */
};

/* The number of states, or -1 for a shape whose product overflows. */
static int64_t states_of(const kvh_grid *g) {
  int64_t n = 1;
  for (int k = 0; k < g->ndim; ++k) {
    if (g->shape[k] == 0) {
      return 0;
    }
    if (g->shape[k] < 0 || n > INT64_MAX / g->shape[k]) {
      n = -1;
    } else if (n > 0) {
      n *= g->shape[k];
    }
  }
  return n;
}

static const char *operand_at(const kvh_operand *op, const int64_t *index, int outer,
                              const double *fallback) {
  const char *at = op->data != NULL ? (const char *)op->data : (const char *)fallback;
  for (int k = 0; op->data != NULL && k < outer; ++k) {
    at += index[k] * op->strides[k];
  }
  return at;
}

/* Visits the grid row by row, in C order. index holds the grid index of
 * the row's first state. */
static int walk_rows(context *c, row_visit visit) {
  const kvh_grid *g = c->grid;
  const int nd = g->ndim;
  const int outer = nd > 0 ? nd - 1 : 0;
  int64_t index[KVH_MAX_DIMS] = {0};
  int64_t first = 0;
  if (states_of(g) <= 0) {
    return 0;
  }
  for (;;) {
    row r;
    r.T = operand_at(&g->T, index, outer, &c->zero);
    r.z1 = operand_at(&g->z1, index, outer, &c->zero);
    r.z2 = operand_at(&g->z2, index, outer, &c->zero);
    r.out = (char *)g->out;
    for (int k = 0; k < outer; ++k) {
      r.out += index[k] * g->out_strides[k];
    }
    const int last = nd - 1;
    r.n = nd > 0 ? g->shape[last] : 1;
    r.T_stride = nd > 0 && g->T.data != NULL ? g->T.strides[last] : 0;
    r.z1_stride = nd > 0 ? g->z1.strides[last] : 0;
    r.z2_stride = nd > 0 ? g->z2.strides[last] : 0;
    r.out_stride = nd > 0 ? g->out_strides[last] : 0;
    r.first = first;
    const int status = visit(c, &r, index);
    if (status != 0) {
      return status;
    }
    first += r.n;
    int k = outer - 1;
    for (; k >= 0; --k) {
      if (++index[k] < g->shape[k]) {
        break;
      }
      index[k] = 0;
    }
    if (k < 0) {
      return 0;
    }
  }
}

/* The location of state j of a row in the problem: the flat index and the
 * index of the operand the problem is about, its own last ndim axes. */
static void locate(const context *c, kvh_problem *p, const int64_t *row_index, int64_t j,
                   int64_t first) {
  const kvh_grid *g = c->grid;
  const kvh_operand *op = p->operand == KVH_OPERAND_T    ? &g->T
                          : p->operand == KVH_OPERAND_Z2 ? &g->z2
                                                         : &g->z1;
  int64_t full[KVH_MAX_DIMS];
  for (int k = 0; k < g->ndim; ++k) {
    full[k] = k == g->ndim - 1 ? j : row_index[k];
  }
  const int ndim = op->ndim < 0 ? 0 : op->ndim > g->ndim ? g->ndim : op->ndim;
  p->ndim = ndim;
  for (int k = 0; k < ndim; ++k) {
    p->index[k] = full[g->ndim - ndim + k];
  }
  p->state = first + j;
  p->property = c->request->property;
  p->basis = c->request->basis;
}

/* Whether every temperature of a contiguous run lies above 0 K and is
 * finite: one pass of comparisons and no branch, which compilers turn into
 * packed compares (SSE2, NEON) where the target has them. */
static int temperatures_pass(const char *T, int64_t n) {
  int ok = 1;
  for (int64_t j = 0; j < n; ++j) {
    const double t = load(T + j * (int64_t)sizeof(double));
    ok &= (t > 0.0) & (t <= DBL_MAX);
  }
  return ok;
}

/* Whether every state of a row passes, with no branch per state: where
 * every state does (the usual case), the row is not looked at again. */
static int row_passes(const context *c, const row *r) {
  const int property = c->request->property;
  const int reads_T = property != KVH_MOLAR_MASS;
  const int positive = property != KVH_TEMPERATURE_FROM_ENTHALPY;
  if (r->z1_stride == 0 && r->z2_stride == 0) {
    /* One composition for the whole row (an array of temperatures and one
     * mixture, the usual call): it is checked once. */
    kvh_problem ignored;
    const double z1 = load(r->z1), z2 = load(r->z2);
    if (kvh_check_state(KVH_MOLAR_MASS, 0.0, z1, z2, &ignored) != KVH_OK) {
      return 0;
    }
    if (!reads_T) {
      return 1;
    }
    if (positive && r->T_stride == (ptrdiff_t)sizeof(double)) {
      return temperatures_pass(r->T, r->n);
    }
  }
  int ok = 1;
  for (int64_t j = 0; j < r->n; ++j) {
    const double T = load(r->T + j * r->T_stride);
    const double z1 = load(r->z1 + j * r->z1_stride);
    const double z2 = load(r->z2 + j * r->z2_stride);
    const double off = (z1 + z2) - 1.0;
    const int T_ok =
        !reads_T || (positive ? (T > 0.0) & (T <= DBL_MAX) : (T >= -DBL_MAX) & (T <= DBL_MAX));
    ok &= T_ok & (z1 >= 0.0) & (z1 <= 1.0) & (z2 >= 0.0) & (z2 <= 1.0) &
          (off <= KVH_SUM_TOLERANCE) & (off >= -KVH_SUM_TOLERANCE);
  }
  return ok;
}

/* Checks the states of a row; the inverse's bounds of h need calls of the
 * module, so its rows are always looked at state by state. */
static int check_row(context *c, const row *r, int64_t *index) {
  const int inverse = c->request->property == KVH_TEMPERATURE_FROM_ENTHALPY;
  if (!inverse && row_passes(c, r)) {
    return 0;
  }
  for (int64_t j = 0; j < r->n; ++j) {
    kvh_problem p; /* written only where a check fails */
    const double T = load(r->T + j * r->T_stride);
    const double z1 = load(r->z1 + j * r->z1_stride);
    const double z2 = load(r->z2 + j * r->z2_stride);
    int code = kvh_check_state(c->request->property, T, z1, z2, &p);
    if (code != KVH_OK || inverse) {
      kvh_problem_clear(&p);
      code = kvh_check_state(c->request->property, T, z1, z2, &p);
    }
    if (code == KVH_OK && inverse) {
      /* Only the bounds (T NULL): the search runs once, when computing. */
      code = kvh_inverse_state(c->module, c->request->basis, T, z1, z2, c->top, NULL, &p) != 0
                 ? p.code
                 : KVH_OK;
    }
    if (code == KVH_OK) {
      continue;
    }
    locate(c, &p, index, j, r->first);
    if (c->report->invalid == 0) {
      c->report->refusal = p;
    }
    c->report->invalid += 1;
    if (c->request->invalid != KVH_INVALID_NAN) {
      return -1;
    }
  }
  return 0;
}

static int compute_row(context *c, const row *r, int64_t *index) {
  const kvh_request *q = c->request;
  const int inverse = q->property == KVH_TEMPERATURE_FROM_ENTHALPY;
  const int nan_mode = q->invalid == KVH_INVALID_NAN && c->report->invalid > 0;
  for (int64_t j = 0; j < r->n; ++j) {
    const double T = load(r->T + j * r->T_stride);
    const double z1 = load(r->z1 + j * r->z1_stride);
    const double z2 = load(r->z2 + j * r->z2_stride);
    double value = NAN;
    kvh_problem p; /* only its code is read */
    if (nan_mode && kvh_check_state(q->property, T, z1, z2, &p) != KVH_OK) {
      /* NaN, counted by the check. */
    } else if (inverse) {
      if (kvh_inverse_state(c->module, q->basis, T, z1, z2, c->top, &value, &p) != 0) {
        value = NAN;
      }
    } else {
      value = kvh_raw_call(c->module, q->property, q->count, T, z1, z2);
      if (q->basis == KVH_MASS) {
        value = value * 1000.0 / kvh_raw_call(c->module, KVH_MOLAR_MASS, q->count, 0.0, z1, z2);
      }
    }
    /* The range is that of the temperature: the inverse's result. */
    const double at = inverse ? value : T;
    if (!kvh_is_nan(value) && kvh_rule_outside(&c->range, at, z1, z2)) {
      if (c->report->outside == 0) {
        kvh_problem *first = &c->report->first_outside;
        first->operand = KVH_OPERAND_T;
        first->value = at;
        locate(c, first, index, j, r->first);
      }
      c->report->outside += 1;
    }
    memcpy(r->out + j * r->out_stride, &value, sizeof value);
  }
  return 0;
}

static int refuse(kvh_report *report, int code) {
  report->refusal.code = code;
  return -1;
}

static int bad_call(const kvh_module *module, const kvh_request *q, const kvh_grid *g) {
  if (module == NULL || q == NULL || g == NULL || q->property < 0 ||
      q->property > KVH_TEMPERATURE_FROM_ENTHALPY ||
      (q->basis != KVH_MOLAR && q->basis != KVH_MASS) ||
      (q->invalid != KVH_INVALID_RAISE && q->invalid != KVH_INVALID_NAN) || g->ndim < 0 ||
      g->ndim > KVH_MAX_DIMS) {
    return 1;
  }
  if (states_of(g) < 0) {
    return 1; /* a negative extent, or more states than an int64_t counts */
  }
  const int routine = q->property == KVH_TEMPERATURE_FROM_ENTHALPY ? KVH_ENTHALPY : q->property;
  const int needs_mass = q->basis == KVH_MASS || q->property == KVH_TEMPERATURE_FROM_ENTHALPY;
  if (module->routines[routine] == NULL ||
      (needs_mass && module->routines[KVH_MOLAR_MASS] == NULL)) {
    return 1;
  }
  return states_of(g) > 0 && (g->out == NULL || g->z1.data == NULL || g->z2.data == NULL ||
                              (q->property != KVH_MOLAR_MASS && g->T.data == NULL));
}

/* The request's own problem: its count, or a basis the property has not. */
static int request_problem(const kvh_request *request, kvh_problem *p) {
  p->property = request->property;
  p->basis = request->basis;
  if (request->count < 0 || request->count > 2) {
    p->index[0] = request->count;
    p->code = KVH_COUNT;
  } else if (request->basis == KVH_MASS && kvh_export(request->property) != NULL &&
             kvh_export(request->property)->mass_unit == NULL) {
    p->code = KVH_NO_MASS_BASIS;
  }
  return p->code;
}

int kvh_check(const kvh_request *request, double T, double z1, double z2, kvh_problem *problem) {
  kvh_problem_clear(problem);
  if (request == NULL || request->property < 0 ||
      request->property > KVH_TEMPERATURE_FROM_ENTHALPY) {
    problem->code = KVH_BAD_CALL;
    return -1;
  }
  if (request_problem(request, problem) != KVH_OK ||
      kvh_check_state(request->property, T, z1, z2, problem) != KVH_OK) {
    return -1;
  }
  return 0;
}

int kvh_evaluate(const kvh_module *module, const kvh_request *request, const kvh_grid *grid,
                 kvh_report *report) {
  kvh_report ignored;
  report = report != NULL ? report : &ignored;
  memset(report, 0, sizeof *report);
  kvh_problem_clear(&report->refusal);
  kvh_problem_clear(&report->first_outside);
  if (bad_call(module, request, grid)) {
    return refuse(report, KVH_BAD_CALL);
  }
  if (request_problem(request, &report->refusal) != KVH_OK) {
    return -1;
  }
  context c = {module,
               request,
               grid,
               report,
               0.0,
               0.0,
               kvh_range_rule_of(request->property, request->count)};
  if (request->property == KVH_TEMPERATURE_FROM_ENTHALPY && states_of(grid) > 0) {
    c.top = kvh_enthalpy_top(module);
  }
  if (walk_rows(&c, check_row) != 0) {
    report->invalid = 0; /* refused: no state was given NaN */
    return -1;
  }
  walk_rows(&c, compute_row);
  return 0;
}

void kvh_grid_1d(kvh_grid *grid, int64_t n, const double *T, ptrdiff_t T_stride, const double *z1,
                 ptrdiff_t z1_stride, const double *z2, ptrdiff_t z2_stride, double *out,
                 ptrdiff_t out_stride) {
  memset(grid, 0, sizeof *grid);
  grid->ndim = 1;
  grid->shape[0] = n;
  const kvh_operand operands[3] = {{T, T_stride != 0, {T_stride}},
                                   {z1, z1_stride != 0, {z1_stride}},
                                   {z2, z2_stride != 0, {z2_stride}}};
  grid->T = operands[0];
  grid->z1 = operands[1];
  grid->z2 = operands[2];
  grid->out = out;
  grid->out_strides[0] = out_stride;
}

int kvh_evaluate_one(const kvh_module *module, const kvh_request *request, double T, double z1,
                     double z2, double *out, kvh_report *report) {
  kvh_grid grid;
  memset(&grid, 0, sizeof grid);
  grid.T.data = &T;
  grid.z1.data = &z1;
  grid.z2.data = &z2;
  grid.out = out;
  return kvh_evaluate(module, request, &grid, report);
}
