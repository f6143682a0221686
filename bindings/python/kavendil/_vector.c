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
static int within(double T, double low, double high) { return !(T < low) && !(T > high); }

/* A state the friendly functions refuse: T or a fraction not finite, a
 * fraction outside 0 to 1, or fractions summing to 1 +- 1e-6 no closer. */
static int refused(double T, double z1, double z2) {
  const double huge = 1.7976931348623157e308;
  if (!(T >= -huge && T <= huge))
    return 1;
  if (!(z1 >= 0.0 && z1 <= 1.0 && z2 >= 0.0 && z2 <= 1.0))
    return 1;
  const double off = (z1 + z2) - 1.0;
  return off > 1e-6 || off < -1e-6;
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
  int checked = ranges != Py_None;
  double low1 = 0, high1 = 0, low2 = 0, high2 = 0;
  if (checked && !PyArg_ParseTuple(ranges, "dddd:ranges", &low1, &high1, &low2, &high2))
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
  const Py_buffer *shape_of = &inputs[3].view;
  const int ndim = shape_of->ndim;
  if (ndim > max_dims) {
    PyErr_SetString(PyExc_ValueError, "too many dimensions");
    goto done;
  }
  for (int k = 0; k < 3; ++k) {
    if (!inputs[k].held)
      continue;
    int same = inputs[k].view.ndim == ndim;
    for (int d = 0; same && d < ndim; ++d)
      same = inputs[k].view.shape[d] == shape_of->shape[d];
    if (!same) {
      PyErr_SetString(PyExc_ValueError, "T, z1, z2 and results: one shape expected");
      goto done;
    }
  }
  Py_ssize_t total = 1;
  for (int d = 0; d < ndim; ++d)
    total *= shape_of->shape[d];
  Py_ssize_t first_refused = -1, outside = 0, first_outside = -1;
  if (total > 0) {
    const Py_ssize_t inner = ndim > 0 ? shape_of->shape[ndim - 1] : 1;
    Py_ssize_t step[4];
    for (int k = 0; k < 4; ++k)
      step[k] = inputs[k].held && ndim > 0 ? inputs[k].view.strides[ndim - 1] : 0;
    Py_ssize_t index[max_dims] = {0};
    const int64_t N = (int64_t)count;
    const int64_t *idx = which == 0 ? state_idx + 2 : state_idx;
    double X[4] = {0.0, 0.0, inputs[1].constant, inputs[2].constant};
    Py_ssize_t flat = 0;
    Py_BEGIN_ALLOW_THREADS;
    for (;;) {
      char *at[4];
      for (int k = 0; k < 4; ++k) {
        at[k] = inputs[k].held ? (char *)inputs[k].view.buf : (char *)&inputs[k].constant;
        for (int d = 0; inputs[k].held && d + 1 < ndim; ++d)
          at[k] += index[d] * inputs[k].view.strides[d];
      }
      for (Py_ssize_t i = 0; i < inner; ++i, ++flat) {
        memcpy(&X[0], at[0] + i * step[0], sizeof(double));
        memcpy(&X[2], at[1] + i * step[1], sizeof(double));
        memcpy(&X[3], at[2] + i * step[2], sizeof(double));
        double Y;
        routine(X, &N, &Y, NULL, idx, &result_position, NULL);
        memcpy(at[3] + i * step[3], &Y, sizeof(double));
        if (checked) {
          if (first_refused < 0 && refused(X[0], X[2], X[3]))
            first_refused = flat;
          if ((X[2] != 0.0 && !within(X[0], low1, high1)) ||
              (X[3] != 0.0 && !within(X[0], low2, high2))) {
            if (outside++ == 0)
              first_outside = flat;
          }
        }
      }
      int d = ndim - 2;
      for (; d >= 0; --d) {
        if (++index[d] < shape_of->shape[d])
          break;
        index[d] = 0;
      }
      if (d < 0)
        break;
    }
    Py_END_ALLOW_THREADS;
  }
  result = Py_BuildValue("nnn", first_refused, outside, first_outside);
done:
  for (int k = 0; k < made; ++k)
    if (inputs[k].held)
      PyBuffer_Release(&inputs[k].view);
  return result;
}

static PyMethodDef methods[] = {
    {"evaluate", evaluate, METH_VARARGS,
     "evaluate(exports, which, count, T, z1, z2, results, ranges): results[i] = export `which` "
     "at (T[i], z1[i], z2[i]); returns (first refused, how many outside the ranges, first "
     "outside)."},
    {"scalar", (PyCFunction)(void (*)(void))scalar, METH_FASTCALL,
     "scalar(exports, which, count, T, z1, z2): export `which` at one state."},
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
