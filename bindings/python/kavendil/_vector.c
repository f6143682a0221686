/*
 * kavendil._vector: the exports evaluated over arrays, and at one state.
 *
 * Exports(path) opens the module file the package checked, by its absolute
 * path, and resolves the five exports itself: callers hand this extension
 * that object, never an address. evaluate() calls one export once a value
 * with the host vectors the scalar path builds (X = (T, 0, z1, z2),
 * IDX = (1, 2, 3), the result to Y(1)), so every result has the scalar
 * call's bits. The arrays are any strided buffers of doubles of one shape
 * (numpy's broadcast views among them: a stride may be 0). Built against
 * CPython's stable ABI; the buffer protocol is all it needs of the arrays,
 * so no numpy is needed to build it.
 */
#define Py_LIMITED_API 0x030B0000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

typedef void (*kavendil_routine)(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                 const int64_t *IDX, const int64_t *IOUT, void *ARG7);

/* In ordinal order, as the package's export table. */
static const char *const export_names[5] = {"XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM",
                                            "XT48IF_PUGHCAPMCV", "XT48IF_PUGVISC"};

typedef struct {
  PyObject_HEAD void *library;
  kavendil_routine routines[5];
} Exports;

static PyTypeObject *exports_type;

static PyObject *exports_new(PyTypeObject *type, PyObject *args, PyObject *kwargs) {
  const char *path;
  static char *keywords[] = {"path", NULL};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s:Exports", keywords, &path))
    return NULL;
  if (path[0] != '/') {
    PyErr_Format(PyExc_ValueError, "path: an absolute path expected, got %s", path);
    return NULL;
  }
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    PyErr_Format(PyExc_OSError, "%s", dlerror());
    return NULL;
  }
  Exports *self = (Exports *)PyType_GenericAlloc(type, 0);
  if (self == NULL) {
    dlclose(library);
    return NULL;
  }
  self->library = library;
  for (int k = 0; k < 5; ++k) {
    void *symbol = dlsym(library, export_names[k]);
    if (symbol == NULL) {
      PyErr_Format(PyExc_OSError, "%s has no export %s", path, export_names[k]);
      Py_DECREF(self);
      return NULL;
    }
    memcpy(&self->routines[k], &symbol, sizeof symbol);
  }
  return (PyObject *)self;
}

static void exports_dealloc(PyObject *object) {
  Exports *self = (Exports *)object;
  if (self->library != NULL)
    dlclose(self->library);
  PyTypeObject *type = Py_TYPE(object);
  freefunc free_object = (freefunc)PyType_GetSlot(type, Py_tp_free);
  free_object(object);
  Py_DECREF(type);
}

static PyType_Slot exports_slots[] = {
    {Py_tp_new, exports_new},
    {Py_tp_dealloc, exports_dealloc},
    {Py_tp_doc, "Exports(path): the five exports of the module file at the absolute path."},
    {0, NULL},
};

static PyType_Spec exports_spec = {"kavendil._vector.Exports", sizeof(Exports), 0,
                                   Py_TPFLAGS_DEFAULT, exports_slots};

static int is_double_buffer(const Py_buffer *view) {
  const char *format = view->format ? view->format : "B";
  if (view->itemsize != (Py_ssize_t)sizeof(double))
    return 0;
  if (format[0] == '<' || format[0] == '=' || format[0] == '@')
    format++;
  return strcmp(format, "d") == 0;
}

/* The routine `which` of an Exports object, or NULL with an exception. */
static kavendil_routine routine_of(PyObject *exports, int which) {
  if (!PyObject_TypeCheck(exports, exports_type)) {
    PyErr_SetString(PyExc_TypeError, "exports: a kavendil._vector.Exports expected");
    return NULL;
  }
  if (which < 0 || which > 4) {
    PyErr_SetString(PyExc_ValueError, "which: an export ordinal 0 to 4 expected");
    return NULL;
  }
  return ((Exports *)exports)->routines[which];
}

static const int64_t state_idx[3] = {1, 2, 3};
static const int64_t result_position = 1;

/* scalar(exports, which, count, T, z1, z2): the export at one state. */
static PyObject *scalar(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
  (void)self;
  if (nargs != 6) {
    PyErr_SetString(PyExc_TypeError,
                    "scalar(exports, which, count, T, z1, z2): six arguments expected");
    return NULL;
  }
  int which = PyLong_AsLong(args[1]);
  long long count = PyLong_AsLongLong(args[2]);
  double X[4] = {PyFloat_AsDouble(args[3]), 0.0, PyFloat_AsDouble(args[4]),
                 PyFloat_AsDouble(args[5])};
  if (PyErr_Occurred())
    return NULL;
  kavendil_routine routine = routine_of(args[0], which);
  if (routine == NULL)
    return NULL;
  const int64_t N = (int64_t)count;
  double Y = 0.0;
  routine(X, &N, &Y, NULL, which == 0 ? state_idx + 2 : state_idx, &result_position, NULL);
  return PyFloat_FromDouble(Y);
}

enum { max_dims = 64 };

/* One input of evaluate(): a float (the same at every state) or a strided
 * buffer of doubles. */
typedef struct {
  Py_buffer view;
  int held;
  double constant;
} Input;

static int input_of(PyObject *object, Input *input, int writable) {
  input->held = 0;
  if (!writable && PyFloat_Check(object)) {
    input->constant = PyFloat_AsDouble(object);
    return 0;
  }
  if (PyObject_GetBuffer(object, &input->view,
                         PyBUF_STRIDES | PyBUF_FORMAT | (writable ? PyBUF_WRITABLE : 0)) < 0)
    return -1;
  input->held = 1;
  if (!is_double_buffer(&input->view)) {
    PyErr_SetString(PyExc_TypeError,
                    "T, z1, z2 and results: floats or buffers of doubles expected");
    return -1;
  }
  return 0;
}

/* Whether T lies in [low, high]; NaN bounds hold everywhere. */
static int within(double T, double low, double high) { return !(T < low) & !(T > high); }

/* A state the friendly functions refuse: T or a fraction not finite, a
 * fraction outside 0 to 1, or fractions summing to 1 +- 1e-6 no closer. */
static int refused(double T, double z1, double z2) {
  const double huge = 1.7976931348623157e308;
  const double off = (z1 + z2) - 1.0;
  return !((T >= -huge) & (T <= huge) & (z1 >= 0.0) & (z1 <= 1.0) & (z2 >= 0.0) & (z2 <= 1.0) &
           (off <= 1e-6) & (off >= -1e-6));
}

/* Whether any of n states (strides in doubles) may be refused or lie
 * outside the ranges, from the extremes over them: true for every chunk
 * that holds such a state, and for a chunk whose temperatures leave the
 * ranges of a component that is absent at those states (the caller then
 * looks state by state). Minima, maxima and sums, which compile to vector
 * code; a value not finite turns the sum of value * 0 into NaN. */
static inline int any_refused_or_outside(const double *t, const double *a, const double *b,
                                         Py_ssize_t st, Py_ssize_t sa, Py_ssize_t sb, Py_ssize_t n,
                                         const double *ranges) {
  const double huge = 1.7976931348623157e308;
  double low = -huge, high = huge;
  for (int k = 0; k < 2; ++k) {
    low = ranges[2 * k] > low ? ranges[2 * k] : low;
    high = ranges[2 * k + 1] < high ? ranges[2 * k + 1] : high;
  }
  double t_low = huge, t_high = -huge, a_low = 1.0, a_high = 0.0, b_low = 1.0, b_high = 0.0,
         off_high = 0.0;
  double finite = 0.0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    const double T = t[i * st], z1 = a[i * sa], z2 = b[i * sb];
    t_low = T < t_low ? T : t_low;
    t_high = T > t_high ? T : t_high;
    a_low = z1 < a_low ? z1 : a_low;
    a_high = z1 > a_high ? z1 : a_high;
    b_low = z2 < b_low ? z2 : b_low;
    b_high = z2 > b_high ? z2 : b_high;
    double off = (z1 + z2) - 1.0;
    off = off < 0.0 ? -off : off;
    off_high = off > off_high ? off : off_high;
    finite += (T * 0.0 + z1 * 0.0) + z2 * 0.0;
  }
  return !(finite == 0.0) | !(t_low >= low) | !(t_high <= high) | !(a_low >= 0.0) |
         !(a_high <= 1.0) | !(b_low >= 0.0) | !(b_high <= 1.0) | !(off_high <= 1e-6);
}

/* The same for the common layout, T contiguous and z an (n, 2) array: with
 * the strides known the compiler makes vector code of it. */
__attribute__((noinline)) static int
any_refused_or_outside_pairs(const double *t, const double *z, Py_ssize_t n, const double *ranges) {
  return any_refused_or_outside(t, z, z + 1, 1, 2, 2, n, ranges);
}

__attribute__((noinline)) static int
any_refused_or_outside_strided(const double *t, const double *a, const double *b, Py_ssize_t st,
                               Py_ssize_t sa, Py_ssize_t sb, Py_ssize_t n, const double *ranges) {
  return any_refused_or_outside(t, a, b, st, sa, sb, n, ranges);
}

typedef struct {
  Py_ssize_t refused; /* flat index of the first state refused, or -1 */
  Py_ssize_t outside; /* how many states lie outside the ranges */
  Py_ssize_t first_outside;
} Tally;

/* results = the export at every state of the inputs (inputs[3] the
 * results), shaped as `shape_of`; checked against `ranges` unless NULL.
 * Runs without the interpreter lock. */
static void run(kavendil_routine routine, int which, int64_t N, Input inputs[4],
                const Py_buffer *shape_of, const double *ranges, Tally *tally) {
  tally->refused = -1;
  tally->outside = 0;
  tally->first_outside = -1;
  const int ndim = shape_of->ndim;
  Py_ssize_t total = 1;
  for (int d = 0; d < ndim; ++d)
    total *= shape_of->shape[d];
  if (total == 0)
    return;
  const Py_ssize_t inner = ndim > 0 ? shape_of->shape[ndim - 1] : 1;
  Py_ssize_t step[4];
  for (int k = 0; k < 4; ++k)
    step[k] = inputs[k].held && ndim > 0 ? inputs[k].view.strides[ndim - 1] : 0;
  Py_ssize_t index[max_dims] = {0};
  const int64_t *idx = which == 0 ? state_idx + 2 : state_idx;
  double X[4] = {0.0, 0.0, inputs[1].constant, inputs[2].constant};
  /* One composition for all: a state is refused or outside only if its T
   * lies outside [low, high] (the ranges met, within the finite doubles). */
  const int one_pair = !inputs[1].held && !inputs[2].held && !refused(0.0, X[2], X[3]);
  double low = -1.7976931348623157e308, high = 1.7976931348623157e308;
  if (ranges != NULL && one_pair) {
    for (int k = 0; k < 2; ++k) {
      if (X[2 + k] != 0.0 && ranges[2 * k] > low)
        low = ranges[2 * k];
      if (X[2 + k] != 0.0 && ranges[2 * k + 1] < high)
        high = ranges[2 * k + 1];
    }
  }
  enum { chunk = 512 };
  const int contiguous = !inputs[1].held && !inputs[2].held &&
                         step[0] == (Py_ssize_t)sizeof(double) &&
                         step[3] == (Py_ssize_t)sizeof(double);
  /* Doubles on their natural alignment (numpy's always are) are read as
   * doubles; any other buffer cell by cell through memcpy. */
  int aligned = 1;
  for (int k = 0; k < 3; ++k) {
    aligned &= step[k] % (Py_ssize_t)sizeof(double) == 0;
    if (inputs[k].held) {
      aligned &= (uintptr_t)inputs[k].view.buf % sizeof(double) == 0;
      for (int d = 0; d < ndim; ++d)
        aligned &= inputs[k].view.strides[d] % (Py_ssize_t)sizeof(double) == 0;
    }
  }
  /* T and the results contiguous, z an (n, 2) array of pairs. */
  const int pairs = aligned && inputs[1].held && inputs[2].held && step[0] == 8 && step[1] == 16 &&
                    step[2] == 16 && step[3] == 8 &&
                    (char *)inputs[2].view.buf == (char *)inputs[1].view.buf + 8 &&
                    (uintptr_t)inputs[3].view.buf % sizeof(double) == 0;
  Py_ssize_t flat = 0;
  for (;;) {
    char *at[4];
    for (int k = 0; k < 4; ++k) {
      at[k] = inputs[k].held ? (char *)inputs[k].view.buf : (char *)&inputs[k].constant;
      for (int d = 0; inputs[k].held && d + 1 < ndim; ++d)
        at[k] += index[d] * inputs[k].view.strides[d];
    }
    /* In chunks: the exports first, then the checks over the chunk in one
     * pass without branches (cheap, and in cache), then, only if the chunk
     * holds a state refused or outside, that state's details. */
    for (Py_ssize_t start = 0; start < inner; start += chunk) {
      const Py_ssize_t end = inner - start < chunk ? inner : start + chunk;
      if (contiguous) {
        const double *t = (const double *)at[0];
        double *y = (double *)at[3];
        for (Py_ssize_t i = start; i < end; ++i) {
          X[0] = t[i];
          routine(X, &N, y + i, NULL, idx, &result_position, NULL);
        }
      } else if (pairs) {
        const double *t = (const double *)at[0], *z = (const double *)at[1];
        double *y = (double *)at[3];
        for (Py_ssize_t i = start; i < end; ++i) {
          X[0] = t[i];
          X[2] = z[2 * i];
          X[3] = z[2 * i + 1];
          routine(X, &N, y + i, NULL, idx, &result_position, NULL);
        }
      } else {
        for (Py_ssize_t i = start; i < end; ++i) {
          memcpy(&X[0], at[0] + i * step[0], sizeof(double));
          memcpy(&X[2], at[1] + i * step[1], sizeof(double));
          memcpy(&X[3], at[2] + i * step[2], sizeof(double));
          double Y;
          routine(X, &N, &Y, NULL, idx, &result_position, NULL);
          memcpy(at[3] + i * step[3], &Y, sizeof(double));
        }
      }
      if (ranges == NULL)
        continue;
      int any = 0;
      if (one_pair) {
        for (Py_ssize_t i = start; i < end; ++i) {
          double T;
          memcpy(&T, at[0] + i * step[0], sizeof T);
          any |= !((T >= low) & (T <= high));
        }
      } else if (pairs) {
        any = any_refused_or_outside_pairs((const double *)at[0] + start,
                                           (const double *)at[1] + 2 * start, end - start, ranges);
      } else if (aligned) {
        any = any_refused_or_outside_strided((const double *)at[0] + start * (step[0] / 8),
                                             (const double *)at[1] + start * (step[1] / 8),
                                             (const double *)at[2] + start * (step[2] / 8),
                                             step[0] / 8, step[1] / 8, step[2] / 8, end - start,
                                             ranges);
      } else {
        for (Py_ssize_t i = start; i < end; ++i) {
          double T, z1, z2;
          memcpy(&T, at[0] + i * step[0], sizeof T);
          memcpy(&z1, at[1] + i * step[1], sizeof z1);
          memcpy(&z2, at[2] + i * step[2], sizeof z2);
          any |= refused(T, z1, z2) | ((z1 != 0.0) & !within(T, ranges[0], ranges[1])) |
                 ((z2 != 0.0) & !within(T, ranges[2], ranges[3]));
        }
      }
      if (__builtin_expect(!any, 1))
        continue;
      for (Py_ssize_t i = start; i < end; ++i) {
        double T, z1, z2;
        memcpy(&T, at[0] + i * step[0], sizeof T);
        memcpy(&z1, at[1] + i * step[1], sizeof z1);
        memcpy(&z2, at[2] + i * step[2], sizeof z2);
        const int bad = refused(T, z1, z2);
        const int out = ((z1 != 0.0) & !within(T, ranges[0], ranges[1])) |
                        ((z2 != 0.0) & !within(T, ranges[2], ranges[3]));
        if (bad && tally->refused < 0)
          tally->refused = flat + i;
        if (out && tally->outside++ == 0)
          tally->first_outside = flat + i;
      }
    }
    flat += inner;
    int d = ndim - 2;
    for (; d >= 0; --d) {
      if (++index[d] < shape_of->shape[d])
        break;
      index[d] = 0;
    }
    if (d < 0)
      break;
  }
}

/* Whether every held input has the shape of `shape_of`; else ValueError. */
static int same_shapes(Input inputs[4], const Py_buffer *shape_of) {
  if (shape_of->ndim > max_dims) {
    PyErr_SetString(PyExc_ValueError, "too many dimensions");
    return 0;
  }
  for (int k = 0; k < 4; ++k) {
    if (!inputs[k].held)
      continue;
    int same = inputs[k].view.ndim == shape_of->ndim;
    for (int d = 0; same && d < shape_of->ndim; ++d)
      same = inputs[k].view.shape[d] == shape_of->shape[d];
    if (!same) {
      PyErr_SetString(PyExc_ValueError, "T, z1, z2 and results: one shape expected");
      return 0;
    }
  }
  return 1;
}

/* evaluate(exports, which, count, T, z1, z2, results, ranges): results[i] =
 * the export at (T[i], z1[i], z2[i]), every buffer of one shape, a float
 * standing for the same value everywhere. ranges is None (nothing checked)
 * or (low1, high1, low2, high2), the temperatures where the correlation
 * holds for a component present (NaN: holds everywhere). Returns
 * (refused, outside, first_outside): the flat index of the first state
 * refused (or -1), how many states lie outside the ranges and the first. */
static PyObject *evaluate(PyObject *self, PyObject *args) {
  PyObject *exports;
  int which;
  long long count;
  PyObject *objects[4];
  PyObject *ranges;
  (void)self;
  if (!PyArg_ParseTuple(args, "OiLOOOOO:evaluate", &exports, &which, &count, &objects[0],
                        &objects[1], &objects[2], &objects[3], &ranges))
    return NULL;
  kavendil_routine routine = routine_of(exports, which);
  if (routine == NULL)
    return NULL;
  double bounds[4];
  int checked = ranges != Py_None;
  if (checked &&
      !PyArg_ParseTuple(ranges, "dddd:ranges", &bounds[0], &bounds[1], &bounds[2], &bounds[3]))
    return NULL;
  Input inputs[4];
  int made = 0;
  PyObject *result = NULL;
  for (; made < 4; ++made) {
    if (input_of(objects[made], &inputs[made], made == 3) < 0) {
      ++made;
      goto done;
    }
  }
  if (!same_shapes(inputs, &inputs[3].view))
    goto done;
  Tally tally;
  Py_BEGIN_ALLOW_THREADS;
  run(routine, which, (int64_t)count, inputs, &inputs[3].view, checked ? bounds : NULL, &tally);
  Py_END_ALLOW_THREADS;
  result = Py_BuildValue("nnn", tally.refused, tally.outside, tally.first_outside);
done:
  for (int k = 0; k < made; ++k)
    if (inputs[k].held)
      PyBuffer_Release(&inputs[k].view);
  return result;
}

/*
 * The friendly functions, kavendil.cp(T, z) and the others, for the common
 * calls: T a float (or int) or a float64 numpy array, z a pair of numbers,
 * a state that passes the checks and lies where the correlation holds. Any
 * other call, and every call that would raise or warn, goes to the
 * package's Python function (configure()), which does all of it and says
 * why. The scalar path keeps the interpreter lock: one export call is
 * shorter than a handover.
 */
static PyObject *default_exports; /* the default module's Exports */
static PyObject *load_default;    /* () -> the default Module */
static PyObject *fallbacks[5];    /* the Python friendly functions, by ordinal */
static double validity[5][3][4];  /* ranges by ordinal and count */
static PyObject *warn_outside;    /* (which, count, outside, first, T) -> warns */
static PyObject *ndarray_type;
static PyObject *numpy_empty;

static PyObject *fallback(int which, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
  if (fallbacks[which] == NULL) {
    PyErr_SetString(PyExc_RuntimeError, "kavendil._vector: not configured");
    return NULL;
  }
  PyObject *positional = PyTuple_New(nargs);
  if (positional == NULL)
    return NULL;
  for (Py_ssize_t i = 0; i < nargs; ++i)
    PyTuple_SetItem(positional, i, Py_NewRef(args[i]));
  PyObject *keywords = NULL;
  if (kwnames != NULL && PyTuple_Size(kwnames) > 0) {
    keywords = PyDict_New();
    for (Py_ssize_t i = 0; keywords != NULL && i < PyTuple_Size(kwnames); ++i) {
      if (PyDict_SetItem(keywords, PyTuple_GetItem(kwnames, i), args[nargs + i]) < 0)
        Py_CLEAR(keywords);
    }
    if (keywords == NULL) {
      Py_DECREF(positional);
      return NULL;
    }
  }
  PyObject *result = PyObject_Call(fallbacks[which], positional, keywords);
  Py_DECREF(positional);
  Py_XDECREF(keywords);
  return result;
}

static Exports *the_default(void) {
  if (default_exports == NULL) {
    if (load_default == NULL) {
      PyErr_SetString(PyExc_RuntimeError, "kavendil._vector: not configured");
      return NULL;
    }
    PyObject *module = PyObject_CallNoArgs(load_default);
    if (module == NULL)
      return NULL;
    PyObject *exports = PyObject_GetAttrString(module, "_exports");
    Py_DECREF(module);
    if (exports == NULL)
      return NULL;
    if (!PyObject_TypeCheck(exports, exports_type)) {
      Py_DECREF(exports);
      PyErr_SetString(PyExc_TypeError, "the default module has no Exports");
      return NULL;
    }
    default_exports = exports;
  }
  return (Exports *)default_exports;
}

/* A number as a double without a Python exception; 0 when not plainly one. */
static int plain_number(PyObject *object, double *value) {
  if (PyFloat_Check(object)) {
    *value = PyFloat_AsDouble(object);
    return 1;
  }
  if (PyLong_CheckExact(object)) {
    *value = PyLong_AsDouble(object);
    if (*value == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return 0;
    }
    return 1;
  }
  return 0;
}

static int plain_pair(PyObject *z, double *z1, double *z2) {
  if (!(PyTuple_CheckExact(z) || PyList_CheckExact(z)) || PySequence_Size(z) != 2)
    return 0;
  PyObject *first = PyTuple_CheckExact(z) ? PyTuple_GetItem(z, 0) : PyList_GetItem(z, 0);
  PyObject *second = PyTuple_CheckExact(z) ? PyTuple_GetItem(z, 1) : PyList_GetItem(z, 1);
  return plain_number(first, z1) && plain_number(second, z2);
}

/* The numpy ndarray type, once numpy has been imported by anyone. */
static int is_ndarray(PyObject *object) {
  if (ndarray_type == NULL) {
    PyObject *name = PyUnicode_FromString("numpy");
    PyObject *numpy = name ? PyImport_GetModule(name) : NULL;
    Py_XDECREF(name);
    if (numpy == NULL) {
      PyErr_Clear();
      return 0;
    }
    ndarray_type = PyObject_GetAttrString(numpy, "ndarray");
    numpy_empty = PyObject_GetAttrString(numpy, "empty");
    Py_DECREF(numpy);
    if (ndarray_type == NULL || numpy_empty == NULL) {
      PyErr_Clear();
      Py_CLEAR(ndarray_type);
      Py_CLEAR(numpy_empty);
      return 0;
    }
  }
  return (PyObject *)Py_TYPE(object) == ndarray_type;
}

static double one(kavendil_routine routine, int which, int64_t N, double T, double z1, double z2) {
  double X[4] = {T, 0.0, z1, z2};
  double Y = 0.0;
  routine(X, &N, &Y, NULL, which == 0 ? state_idx + 2 : state_idx, &result_position, NULL);
  return Y;
}

/* The array path of a friendly call: T an ndarray of doubles, z a pair.
 * NULL without an exception: not taken (the caller falls back). */
static PyObject *friendly_array(Exports *exports, int which, int64_t count, int mass, PyObject *T,
                                double z1, double z2) {
  Input inputs[4];
  inputs[1].held = inputs[2].held = 0;
  inputs[1].constant = z1;
  inputs[2].constant = z2;
  if (PyObject_GetBuffer(T, &inputs[0].view, PyBUF_STRIDES | PyBUF_FORMAT) < 0) {
    PyErr_Clear();
    return NULL;
  }
  inputs[0].held = 1;
  PyObject *results = NULL;
  PyObject *shape = NULL;
  inputs[3].held = 0;
  if (!is_double_buffer(&inputs[0].view) || inputs[0].view.ndim > max_dims)
    goto fail;
  shape = PyTuple_New(inputs[0].view.ndim);
  if (shape == NULL)
    goto fail;
  for (int d = 0; d < inputs[0].view.ndim; ++d)
    PyTuple_SetItem(shape, d, PyLong_FromSsize_t(inputs[0].view.shape[d]));
  results = PyObject_CallFunctionObjArgs(numpy_empty, shape, NULL);
  if (results == NULL || PyObject_GetBuffer(results, &inputs[3].view,
                                            PyBUF_STRIDES | PyBUF_FORMAT | PyBUF_WRITABLE) < 0)
    goto fail;
  inputs[3].held = 1;
  if (!is_double_buffer(&inputs[3].view) || !same_shapes(inputs, &inputs[3].view))
    goto fail;
  Tally tally;
  kavendil_routine routine = exports->routines[which];
  Py_BEGIN_ALLOW_THREADS;
  run(routine, which, count, inputs, &inputs[3].view, validity[which][count], &tally);
  if (mass && tally.refused < 0) {
    /* A fresh array is C-contiguous. */
    const double M = one(exports->routines[0], 0, 2, 0.0, z1, z2);
    double *cells = (double *)inputs[3].view.buf;
    for (Py_ssize_t i = 0; i < inputs[3].view.len / (Py_ssize_t)sizeof(double); ++i)
      cells[i] = cells[i] / M * 1000.0;
  }
  Py_END_ALLOW_THREADS;
  if (tally.refused >= 0)
    goto fail;
  PyBuffer_Release(&inputs[3].view);
  PyBuffer_Release(&inputs[0].view);
  Py_DECREF(shape);
  if (tally.outside > 0) {
    /* The values stand; the package words the one warning of the call. */
    PyObject *warned = PyObject_CallFunction(warn_outside, "iLnnO", which, (long long)count,
                                             tally.outside, tally.first_outside, T);
    if (warned == NULL) {
      Py_DECREF(results);
      return NULL;
    }
    Py_DECREF(warned);
  }
  return results;
fail:
  PyErr_Clear();
  if (inputs[3].held)
    PyBuffer_Release(&inputs[3].view);
  PyBuffer_Release(&inputs[0].view);
  Py_XDECREF(shape);
  Py_XDECREF(results);
  return NULL;
}

/* kavendil.cp(T, z, basis="molar") and the others; `counted` exports take
 * count before basis. */
static PyObject *friendly(int which, int counted, PyObject *const *args, Py_ssize_t nargs,
                          PyObject *kwnames) {
  const Py_ssize_t first_optional = which == 0 ? 1 : 2;
  const Py_ssize_t most = first_optional + (counted ? 2 : 1);
  Py_ssize_t nkw = kwnames != NULL ? PyTuple_Size(kwnames) : 0;
  if (nargs < first_optional || nargs + nkw > most)
    return fallback(which, args, nargs, kwnames);
  PyObject *count_object = counted && nargs > first_optional ? args[first_optional] : NULL;
  PyObject *basis_object = nargs == most ? args[most - 1] : NULL;
  for (Py_ssize_t i = 0; i < nkw; ++i) {
    PyObject *key = PyTuple_GetItem(kwnames, i);
    if (counted && PyUnicode_CompareWithASCIIString(key, "count") == 0 && count_object == NULL)
      count_object = args[nargs + i];
    else if (PyUnicode_CompareWithASCIIString(key, "basis") == 0 && basis_object == NULL)
      basis_object = args[nargs + i];
    else
      return fallback(which, args, nargs, kwnames);
  }
  long count = 2;
  if (count_object != NULL) {
    if (!PyLong_CheckExact(count_object))
      return fallback(which, args, nargs, kwnames);
    count = PyLong_AsLong(count_object);
    if (count < 0 || count > 2) {
      PyErr_Clear();
      return fallback(which, args, nargs, kwnames);
    }
  }
  int mass = 0;
  if (basis_object != NULL) {
    if (!PyUnicode_Check(basis_object))
      return fallback(which, args, nargs, kwnames);
    if (PyUnicode_CompareWithASCIIString(basis_object, "mass") == 0)
      mass = which != 0 && which != 4; /* molar mass and viscosity: the same on either basis */
    else if (PyUnicode_CompareWithASCIIString(basis_object, "molar") != 0)
      return fallback(which, args, nargs, kwnames);
  }
  double z1, z2, T = 0.0;
  PyObject *z = args[which == 0 ? 0 : 1];
  if (!plain_pair(z, &z1, &z2))
    return fallback(which, args, nargs, kwnames);
  Exports *exports = the_default();
  if (exports == NULL)
    return NULL;
  if (which != 0 && !plain_number(args[0], &T)) {
    if (is_ndarray(args[0]) && !refused(0.0, z1, z2)) {
      PyObject *result = friendly_array(exports, which, count, mass, args[0], z1, z2);
      if (result != NULL)
        return result;
    }
    return fallback(which, args, nargs, kwnames);
  }
  const double *bounds = validity[which][count];
  if (refused(T, z1, z2) || (z1 != 0.0 && !within(T, bounds[0], bounds[1])) ||
      (z2 != 0.0 && !within(T, bounds[2], bounds[3])))
    return fallback(which, args, nargs, kwnames);
  double value = one(exports->routines[which], which, count, T, z1, z2);
  if (mass)
    value = value / one(exports->routines[0], 0, 2, 0.0, z1, z2) * 1000.0;
  return PyFloat_FromDouble(value);
}

#define FRIENDLY(name, which, counted)                                                             \
  static PyObject *friendly_##name(PyObject *self, PyObject *const *args, Py_ssize_t nargs,        \
                                   PyObject *kwnames) {                                            \
    (void)self;                                                                                    \
    return friendly(which, counted, args, nargs, kwnames);                                         \
  }
FRIENDLY(molar_mass, 0, 0)
FRIENDLY(enthalpy, 1, 1)
FRIENDLY(cp, 2, 0)
FRIENDLY(cv, 3, 0)
FRIENDLY(viscosity, 4, 1)

/* configure(load_default, fallbacks, validity, warn): the package's
 * default module loader, its Python friendly functions by ordinal, the
 * ranges by ordinal and count (each (low1, high1, low2, high2)) and what
 * words the warning of an array call with values outside them. */
static PyObject *configure(PyObject *self, PyObject *args) {
  PyObject *loader, *functions, *ranges, *warn;
  (void)self;
  if (!PyArg_ParseTuple(args, "OOOO:configure", &loader, &functions, &ranges, &warn))
    return NULL;
  if (!PyTuple_Check(functions) || PyTuple_Size(functions) != 5 || !PyTuple_Check(ranges) ||
      PyTuple_Size(ranges) != 5) {
    PyErr_SetString(PyExc_TypeError, "configure: five functions and five rows of ranges expected");
    return NULL;
  }
  for (int k = 0; k < 5; ++k) {
    PyObject *row = PyTuple_GetItem(ranges, k);
    for (int c = 0; c < 3; ++c) {
      PyObject *cell = PySequence_GetItem(row, c);
      if (cell == NULL)
        return NULL;
      int ok = PyArg_ParseTuple(cell, "dddd", &validity[k][c][0], &validity[k][c][1],
                                &validity[k][c][2], &validity[k][c][3]);
      Py_DECREF(cell);
      if (!ok)
        return NULL;
    }
  }
  for (int k = 0; k < 5; ++k) {
    Py_XDECREF(fallbacks[k]);
    fallbacks[k] = Py_NewRef(PyTuple_GetItem(functions, k));
  }
  Py_XDECREF(load_default);
  load_default = Py_NewRef(loader);
  Py_XDECREF(warn_outside);
  warn_outside = Py_NewRef(warn);
  Py_CLEAR(default_exports);
  Py_RETURN_NONE;
}

static PyMethodDef methods[] = {
    {"evaluate", evaluate, METH_VARARGS,
     "evaluate(exports, which, count, T, z1, z2, results, ranges): results[i] = export `which` "
     "at (T[i], z1[i], z2[i]); returns (first refused, how many outside the ranges, first "
     "outside)."},
    {"scalar", (PyCFunction)(void (*)(void))scalar, METH_FASTCALL,
     "scalar(exports, which, count, T, z1, z2): export `which` at one state."},
    {"configure", configure, METH_VARARGS,
     "configure(load_default, fallbacks, validity, warn): what the friendly functions need of the "
     "package."},
    {"molar_mass", (PyCFunction)(void (*)(void))friendly_molar_mass, METH_FASTCALL | METH_KEYWORDS,
     "molar_mass(z, basis='molar')\n--\n\nMean molar mass of the mixture z = (z_N2, z_O2), g/mol "
     "(on either "
     "basis: it is the mass of a mole). z: a pair or an array whose last axis has length 2."},
    {"cp", (PyCFunction)(void (*)(void))friendly_cp, METH_FASTCALL | METH_KEYWORDS,
     "cp(T, z, basis='molar')\n--\n\nHeat capacity at constant pressure at T in K: kJ/(mol K), or "
     "kJ/(kg K) with basis='mass'. z: a pair (z_N2, z_O2) or an array of pairs, broadcast against "
     "T."},
    {"cv", (PyCFunction)(void (*)(void))friendly_cv, METH_FASTCALL | METH_KEYWORDS,
     "cv(T, z, basis='molar')\n--\n\ncp less 0.00813433 kJ/(mol K) at T in K: kJ/(mol K), or "
     "kJ/(kg K) "
     "with basis='mass'. z: a pair (z_N2, z_O2) or an array of pairs, broadcast against T."},
    {"enthalpy", (PyCFunction)(void (*)(void))friendly_enthalpy, METH_FASTCALL | METH_KEYWORDS,
     "enthalpy(T, z, count=2, basis='molar')\n--\n\nEnthalpy relative to 273.15 K at T in K over "
     "the "
     "first count components: kJ/mol, or kJ/kg with basis='mass'. z: a pair (z_N2, z_O2) or an "
     "array of "
     "pairs, broadcast against T."},
    {"viscosity", (PyCFunction)(void (*)(void))friendly_viscosity, METH_FASTCALL | METH_KEYWORDS,
     "viscosity(T, z, count=2, basis='molar')\n--\n\nViscosity at T in K over the first count "
     "components, Pa s on either basis (a liquid-phase correlation). z: a pair (z_N2, z_O2) or an "
     "array of "
     "pairs, broadcast against T."},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef definition = {
    PyModuleDef_HEAD_INIT,
    "kavendil._vector",
    "The compiled loops over the exports.",
    0,
    methods,
    NULL,
    NULL,
    NULL,
    NULL,
};

PyMODINIT_FUNC PyInit__vector(void) {
  PyObject *module = PyModule_Create(&definition);
  if (module == NULL)
    return NULL;
  exports_type = (PyTypeObject *)PyType_FromSpec(&exports_spec);
  if (exports_type == NULL ||
      PyModule_AddObjectRef(module, "Exports", (PyObject *)exports_type) < 0) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
