/*
 * kavendil.cp and the other friendly functions, in C for the common calls.
 */
#include "_vector.h"

#include <string.h>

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

/* Whom a friendly call is for: the Python code that takes the calls this
 * file does not, and the module's Exports (NULL: the default module's,
 * loaded on first use). For a Module's method the code is the method of
 * the Module's class, called with the Module first. */
typedef struct {
  PyObject *function; /* or NULL: the method `name` of owner's class */
  Exports *exports;
  PyObject *owner;
  const char *name;
} Target;

static PyObject *fallback(const Target *to, PyObject *const *args, Py_ssize_t nargs,
                          PyObject *kwnames) {
  PyObject *function = to->function;
  if (to->owner != NULL)
    function = PyObject_GetAttrString((PyObject *)Py_TYPE(to->owner), to->name);
  else if (function == NULL)
    PyErr_SetString(PyExc_RuntimeError, "kavendil._vector: not configured");
  else
    Py_INCREF(function);
  if (function == NULL)
    return NULL;
  const Py_ssize_t first = to->owner != NULL;
  PyObject *positional = PyTuple_New(nargs + first);
  if (positional == NULL) {
    Py_DECREF(function);
    return NULL;
  }
  if (first)
    PyTuple_SetItem(positional, 0, Py_NewRef(to->owner));
  for (Py_ssize_t i = 0; i < nargs; ++i)
    PyTuple_SetItem(positional, first + i, Py_NewRef(args[i]));
  PyObject *keywords = NULL;
  if (kwnames != NULL && PyTuple_Size(kwnames) > 0) {
    keywords = PyDict_New();
    for (Py_ssize_t i = 0; keywords != NULL && i < PyTuple_Size(kwnames); ++i) {
      if (PyDict_SetItem(keywords, PyTuple_GetItem(kwnames, i), args[nargs + i]) < 0)
        Py_CLEAR(keywords);
    }
    if (keywords == NULL) {
      Py_DECREF(positional);
      Py_DECREF(function);
      return NULL;
    }
  }
  PyObject *result = PyObject_Call(function, positional, keywords);
  Py_DECREF(positional);
  Py_XDECREF(keywords);
  Py_DECREF(function);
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
    if (default_exports == NULL)
      default_exports = exports; /* another thread may have set it while the loader ran */
    else
      Py_DECREF(exports);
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
      cells[i] = cells[i] * 1000.0 / M;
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

/* A C-contiguous float64 ndarray's buffer; 0 (no exception) if it is not. */
static int contiguous_doubles(PyObject *array, Py_buffer *view) {
  if (PyObject_GetBuffer(array, view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0) {
    PyErr_Clear();
    return 0;
  }
  if (is_double_buffer(view) && view->ndim <= max_dims &&
      (uintptr_t)view->buf % sizeof(double) == 0)
    return 1;
  PyBuffer_Release(view);
  return 0;
}

/* A flat description of n doubles from `cells`, `step` bytes apart, as
 * run() reads an input (the buffer itself is held elsewhere). */
static void flat_input(Input *input, void *cells, Py_ssize_t *n, Py_ssize_t *step) {
  memset(&input->view, 0, sizeof input->view);
  input->view.buf = cells;
  input->view.ndim = 1;
  input->view.shape = n;
  input->view.strides = step;
  input->view.itemsize = sizeof(double);
  input->held = 1;
}

/* The array path with a composition per value: T a C-contiguous float64
 * ndarray, z one of shape T.shape + (2,), each state checked in the loop.
 * Other layouts broadcast in the package. NULL without an exception: not
 * taken (the caller falls back). */
static PyObject *friendly_pairs(Exports *exports, int which, int64_t count, int mass, PyObject *T,
                                PyObject *z) {
  Py_buffer t_view, z_view, y_view;
  if (!contiguous_doubles(T, &t_view))
    return NULL;
  PyObject *results = NULL, *shape = NULL;
  int held_z = 0, held_y = 0;
  if (t_view.ndim < 1 || !contiguous_doubles(z, &z_view))
    goto fail;
  held_z = 1;
  int same = z_view.ndim == t_view.ndim + 1 && z_view.shape[t_view.ndim] == 2;
  for (int d = 0; same && d < t_view.ndim; ++d)
    same = z_view.shape[d] == t_view.shape[d];
  if (!same)
    goto fail;
  shape = PyTuple_New(t_view.ndim);
  if (shape == NULL)
    goto fail;
  for (int d = 0; d < t_view.ndim; ++d)
    PyTuple_SetItem(shape, d, PyLong_FromSsize_t(t_view.shape[d]));
  results = PyObject_CallFunctionObjArgs(numpy_empty, shape, NULL);
  if (results == NULL ||
      PyObject_GetBuffer(results, &y_view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE) < 0)
    goto fail;
  held_y = 1;
  if (!is_double_buffer(&y_view) || (uintptr_t)y_view.buf % sizeof(double) != 0)
    goto fail;
  Py_ssize_t n = t_view.len / (Py_ssize_t)sizeof(double);
  Py_ssize_t one_step = sizeof(double), pair_step = 2 * sizeof(double);
  Input inputs[4];
  flat_input(&inputs[0], t_view.buf, &n, &one_step);
  flat_input(&inputs[1], z_view.buf, &n, &pair_step);
  flat_input(&inputs[2], (double *)z_view.buf + 1, &n, &pair_step);
  flat_input(&inputs[3], y_view.buf, &n, &one_step);
  Tally tally;
  Py_BEGIN_ALLOW_THREADS;
  run(exports->routines[which], which, count, inputs, &inputs[3].view, validity[which][count],
      &tally);
  if (mass && tally.refused < 0) {
    /* As the package does it: (value * 1000) / the state's own molar mass. */
    const double *pairs = (const double *)z_view.buf;
    double *cells = (double *)y_view.buf;
    for (Py_ssize_t i = 0; i < n; ++i)
      cells[i] =
          cells[i] * 1000.0 / one(exports->routines[0], 0, 2, 0.0, pairs[2 * i], pairs[2 * i + 1]);
  }
  Py_END_ALLOW_THREADS;
  if (tally.refused >= 0)
    goto fail;
  PyBuffer_Release(&y_view);
  PyBuffer_Release(&z_view);
  PyBuffer_Release(&t_view);
  Py_DECREF(shape);
  if (tally.outside > 0) {
    /* T has the states' shape: the package words the warning as its own. */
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
  if (held_y)
    PyBuffer_Release(&y_view);
  if (held_z)
    PyBuffer_Release(&z_view);
  PyBuffer_Release(&t_view);
  Py_XDECREF(shape);
  Py_XDECREF(results);
  return NULL;
}

/* kavendil.cp(T, z, basis="molar") and the others; `counted` exports take
 * count before basis. */
static PyObject *friendly(int which, int counted, const Target *to, PyObject *const *args,
                          Py_ssize_t nargs, PyObject *kwnames) {
  const Py_ssize_t first_optional = which == 0 ? 1 : 2;
  const Py_ssize_t most = first_optional + (counted ? 2 : 1);
  Py_ssize_t nkw = kwnames != NULL ? PyTuple_Size(kwnames) : 0;
  if (nargs < first_optional || nargs + nkw > most)
    return fallback(to, args, nargs, kwnames);
  PyObject *count_object = counted && nargs > first_optional ? args[first_optional] : NULL;
  PyObject *basis_object = nargs == most ? args[most - 1] : NULL;
  for (Py_ssize_t i = 0; i < nkw; ++i) {
    PyObject *key = PyTuple_GetItem(kwnames, i);
    if (counted && PyUnicode_CompareWithASCIIString(key, "count") == 0 && count_object == NULL)
      count_object = args[nargs + i];
    else if (PyUnicode_CompareWithASCIIString(key, "basis") == 0 && basis_object == NULL)
      basis_object = args[nargs + i];
    else
      return fallback(to, args, nargs, kwnames);
  }
  long count = 2;
  if (count_object != NULL) {
    if (!PyLong_CheckExact(count_object))
      return fallback(to, args, nargs, kwnames);
    count = PyLong_AsLong(count_object);
    if (count < 0 || count > 2) {
      PyErr_Clear();
      return fallback(to, args, nargs, kwnames);
    }
  }
  int mass = 0;
  if (basis_object != NULL) {
    if (!PyUnicode_Check(basis_object))
      return fallback(to, args, nargs, kwnames);
    if (PyUnicode_CompareWithASCIIString(basis_object, "mass") == 0)
      mass = which != 0 && which != 4; /* molar mass and viscosity: the same on either basis */
    else if (PyUnicode_CompareWithASCIIString(basis_object, "molar") != 0)
      return fallback(to, args, nargs, kwnames);
  }
  double z1, z2, T = 0.0;
  PyObject *z = args[which == 0 ? 0 : 1];
  if (!plain_pair(z, &z1, &z2)) {
    if (which == 0 || !is_ndarray(args[0]) || !is_ndarray(z))
      return fallback(to, args, nargs, kwnames);
    Exports *exports = to->exports != NULL ? to->exports : the_default();
    if (exports == NULL)
      return NULL;
    PyObject *result = friendly_pairs(exports, which, count, mass, args[0], z);
    return result != NULL || PyErr_Occurred() ? result : fallback(to, args, nargs, kwnames);
  }
  Exports *exports = to->exports != NULL ? to->exports : the_default();
  if (exports == NULL)
    return NULL;
  if (which != 0 && !plain_number(args[0], &T)) {
    if (is_ndarray(args[0]) && !refused(0.0, z1, z2)) {
      PyObject *result = friendly_array(exports, which, count, mass, args[0], z1, z2);
      if (result != NULL || PyErr_Occurred())
        return result; /* the values, or the warning raised as an error */
    }
    return fallback(to, args, nargs, kwnames);
  }
  const double *bounds = validity[which][count];
  if (refused(T, z1, z2) || (z1 != 0.0 && !within(T, bounds[0], bounds[1])) ||
      (z2 != 0.0 && !within(T, bounds[2], bounds[3])))
    return fallback(to, args, nargs, kwnames);
  double value = one(exports->routines[which], which, count, T, z1, z2);
  if (mass)
    value = value * 1000.0 / one(exports->routines[0], 0, 2, 0.0, z1, z2);
  return PyFloat_FromDouble(value);
}

#define FRIENDLY(name, which, counted)                                                             \
  PyObject *friendly_##name(PyObject *self, PyObject *const *args, Py_ssize_t nargs,               \
                            PyObject *kwnames) {                                                   \
    (void)self;                                                                                    \
    const Target to = {fallbacks[which], NULL, NULL, NULL};                                        \
    return friendly(which, counted, &to, args, nargs, kwnames);                                    \
  }
FRIENDLY(molar_mass, 0, 0)
FRIENDLY(enthalpy, 1, 1)
FRIENDLY(cp, 2, 0)
FRIENDLY(cv, 3, 0)
FRIENDLY(viscosity, 4, 1)

/* A Module's friendly methods: the functions above on the Module's own
 * exports (its _exports), bound to the Module as builtin methods, so they
 * pickle as its methods do: by the Module and the name. */
static PyObject *module_method(int which, const char *name, PyObject *module, PyObject *const *args,
                               Py_ssize_t nargs, PyObject *kwnames) {
  static PyObject *exports_name; /* made once: a lookup by a C string makes one a call */
  if (exports_name == NULL && (exports_name = PyUnicode_InternFromString("_exports")) == NULL)
    return NULL;
  PyObject *exports = PyObject_GetAttr(module, exports_name);
  if (exports == NULL)
    return NULL;
  if (!PyObject_TypeCheck(exports, exports_type)) {
    Py_DECREF(exports);
    PyErr_SetString(PyExc_TypeError, "_exports: a kavendil._vector.Exports expected");
    return NULL;
  }
  const Target to = {NULL, (Exports *)exports, module, name};
  PyObject *result = friendly(which, which == 1 || which == 4, &to, args, nargs, kwnames);
  Py_DECREF(exports);
  return result;
}

#define METHOD(name, which)                                                                        \
  static PyObject *method_##name(PyObject *module, PyObject *const *args, Py_ssize_t nargs,        \
                                 PyObject *kwnames) {                                              \
    return module_method(which, #name, module, args, nargs, kwnames);                              \
  }
METHOD(molar_mass, 0)
METHOD(enthalpy, 1)
METHOD(cp, 2)
METHOD(cv, 3)
METHOD(viscosity, 4)

static PyMethodDef module_methods[5] = {
    {"molar_mass", (PyCFunction)(void (*)(void))method_molar_mass, METH_FASTCALL | METH_KEYWORDS,
     DOC_MOLAR_MASS},
    {"enthalpy", (PyCFunction)(void (*)(void))method_enthalpy, METH_FASTCALL | METH_KEYWORDS,
     DOC_ENTHALPY},
    {"cp", (PyCFunction)(void (*)(void))method_cp, METH_FASTCALL | METH_KEYWORDS, DOC_CP},
    {"cv", (PyCFunction)(void (*)(void))method_cv, METH_FASTCALL | METH_KEYWORDS, DOC_CV},
    {"viscosity", (PyCFunction)(void (*)(void))method_viscosity, METH_FASTCALL | METH_KEYWORDS,
     DOC_VISCOSITY},
};

/* methods(module): the Module's five friendly methods, in ordinal order. */
PyObject *bind_methods(PyObject *self, PyObject *module) {
  (void)self;
  PyObject *methods = PyTuple_New(5);
  for (int k = 0; methods != NULL && k < 5; ++k) {
    PyObject *method = PyCFunction_NewEx(&module_methods[k], module, NULL);
    if (method == NULL)
      Py_CLEAR(methods);
    else
      PyTuple_SetItem(methods, k, method);
  }
  return methods;
}

/* configure(load_default, fallbacks, validity, warn): the package's
 * default module loader, its Python friendly functions by ordinal, the
 * ranges by ordinal and count (each (low1, high1, low2, high2)) and what
 * words the warning of an array call with values outside them. */
PyObject *configure(PyObject *self, PyObject *args) {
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
