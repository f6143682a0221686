/*
 * kavendil._vector: the host library (kavendil_host, linked in) for the
 * Python package, on CPython's stable ABI. Marshalling only: the package
 * builds the host library's structures (kavendil/_host.py declares them
 * with ctypes) and this extension passes them to it as they are, through
 * the buffer protocol; the plain functions' common calls (one state of
 * floats, or a float64 numpy array, against one composition) it turns into
 * a grid itself. Every check, loop and message is the host library's. The
 * other functions are those of _host.CtypesCalls, which reaches the same
 * library through ctypes where this extension is not built.
 */
#define Py_LIMITED_API 0x030B0000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string.h>

#include "kavendil_host.h"
#include "warning_sites.h"

/* The package's warnings: range_warning(property, count, T, index) and
 * invalid_warning(count, first message), set by configure(). */
static PyObject *range_warning;
static PyObject *invalid_warning;
/* RangeWarning and warnings.warn, for the plain functions made here. */
static PyObject *range_warning_class;
static PyObject *warn_function;

/* The memory of a ctypes structure of the package, which must have the
 * size of the C structure; NULL with TypeError otherwise. */
static void *structure(PyObject *object, Py_ssize_t size, Py_buffer *view, const char *what) {
  if (PyObject_GetBuffer(object, view, PyBUF_WRITABLE) < 0)
    return NULL;
  if (view->len != size) {
    PyBuffer_Release(view);
    PyErr_Format(PyExc_TypeError, "%s: a structure of %zd bytes expected, got %zd", what, size,
                 view->len);
    return NULL;
  }
  return view->buf;
}

static PyObject *message_of(const kvh_problem *problem) {
  char text[512];
  kvh_message(problem, text, sizeof text);
  return PyUnicode_FromString(text);
}

/* A module loaded by the host's loader; the package holds one per Module. */
typedef struct {
  PyObject_HEAD kvh_module module;
} Handle;

static PyTypeObject *handle_type;

/* The kvh_module of a Handle; NULL with TypeError for anything else (the
 * package passes its own handles, never an address). */
static const kvh_module *module_of(PyObject *object) {
  if (handle_type == NULL || !PyObject_TypeCheck(object, handle_type)) {
    PyErr_SetString(PyExc_TypeError, "module: a kavendil._vector.Handle expected");
    return NULL;
  }
  return &((Handle *)object)->module;
}

static void handle_dealloc(PyObject *object) {
  PyTypeObject *type = Py_TYPE(object);
  freefunc free_object = (freefunc)PyType_GetSlot(type, Py_tp_free);
  free_object(object);
  Py_DECREF(type);
}

/* routines(): the five exports' addresses, for the raw calls' ctypes. */
static PyObject *handle_routines(PyObject *self, PyObject *unused) {
  (void)unused;
  const kvh_module *module = &((Handle *)self)->module;
  PyObject *found = PyTuple_New(KVH_EXPORTS);
  for (int k = 0; found != NULL && k < KVH_EXPORTS; ++k) {
    void *address;
    memcpy(&address, &module->routines[k], sizeof address);
    PyObject *item = PyLong_FromVoidPtr(address);
    if (item == NULL || PyTuple_SetItem(found, k, item) < 0) {
      Py_CLEAR(found);
    }
  }
  return found;
}

static PyMethodDef handle_methods[] = {
    {"routines", handle_routines, METH_NOARGS, "routines(): the five exports' addresses."},
    {NULL, NULL, 0, NULL},
};

static PyType_Slot handle_slots[] = {
    {Py_tp_dealloc, handle_dealloc},
    {Py_tp_methods, handle_methods},
    {Py_tp_doc, "A module loaded and checked by the host library's loader."},
    {0, NULL},
};

static PyType_Spec handle_spec = {"kavendil._vector.Handle", sizeof(Handle), 0, Py_TPFLAGS_DEFAULT,
                                  handle_slots};

/* module_load(path): a Handle; OSError with the loader's message. */
static PyObject *module_load(PyObject *self, PyObject *args) {
  PyObject *path;
  (void)self;
  if (!PyArg_ParseTuple(args, "O&:module_load", PyUnicode_FSConverter, &path))
    return NULL;
  Handle *handle = (Handle *)PyType_GenericAlloc(handle_type, 0);
  if (handle == NULL) {
    Py_DECREF(path);
    return NULL;
  }
  char error[1024] = "";
  int status = kvh_module_load(&handle->module, PyBytes_AsString(path), error, sizeof error);
  Py_DECREF(path);
  if (status != 0) {
    Py_DECREF(handle);
    PyErr_SetString(PyExc_OSError, error);
    return NULL;
  }
  return (PyObject *)handle;
}

/* A message that quotes the user's bytes, as ctypes' path decodes it: an
 * invalid byte (a text that was not UTF-8) becomes U+FFFD, never an error. */
static PyObject *message_text(const char *text) {
  return PyUnicode_DecodeUTF8(text, (Py_ssize_t)strlen(text), "replace");
}

/* check_regular_file(path): None, or why it is not a file to read. */
static PyObject *check_regular_file(PyObject *self, PyObject *args) {
  PyObject *path;
  (void)self;
  if (!PyArg_ParseTuple(args, "O&:check_regular_file", PyUnicode_FSConverter, &path))
    return NULL;
  char error[1024] = "";
  int status = kvh_check_regular_file(PyBytes_AsString(path), error, sizeof error);
  Py_DECREF(path);
  if (status == 0)
    Py_RETURN_NONE;
  return message_text(error);
}

/* evaluate(module, request, grid, report): kvh_evaluate, without the
 * interpreter lock (the arrays stay alive: the caller holds them). */
static PyObject *evaluate(PyObject *self, PyObject *args) {
  PyObject *objects[4];
  (void)self;
  if (!PyArg_ParseTuple(args, "OOOO:evaluate", &objects[0], &objects[1], &objects[2], &objects[3]))
    return NULL;
  const kvh_module *module = module_of(objects[0]);
  if (module == NULL)
    return NULL;
  static const Py_ssize_t sizes[3] = {sizeof(kvh_request), sizeof(kvh_grid), sizeof(kvh_report)};
  static const char *const names[3] = {"request", "grid", "report"};
  Py_buffer views[3];
  void *cells[3];
  int held = 0;
  for (; held < 3; ++held)
    if ((cells[held] = structure(objects[held + 1], sizes[held], &views[held], names[held])) ==
        NULL)
      break;
  int status = 0;
  if (held == 3) {
    Py_BEGIN_ALLOW_THREADS;
    status = kvh_evaluate(module, cells[0], cells[1], cells[2]);
    Py_END_ALLOW_THREADS;
  }
  for (int k = 0; k < held; ++k)
    PyBuffer_Release(&views[k]);
  return held == 3 ? PyLong_FromLong(status) : NULL;
}

/* Tells the package's callbacks what a call's report holds; -1 when one
 * raised (a warning turned into an error). */
static int warn(int property, const kvh_report *report) {
  if (report->invalid != 0) {
    PyObject *first = message_of(&report->refusal);
    PyObject *result = first == NULL ? NULL
                                     : PyObject_CallFunction(invalid_warning, "LO",
                                                             (long long)report->invalid, first);
    Py_XDECREF(first);
    if (result == NULL)
      return -1;
    Py_DECREF(result);
  }
  if (report->outside != 0) {
    PyObject *result = PyObject_CallFunction(
        range_warning, "iLd()", property, (long long)report->outside, report->first_outside.value);
    if (result == NULL)
      return -1;
    Py_DECREF(result);
  }
  return 0;
}

/* one(module, property, count, basis, invalid, T, z1, z2): the property at
 * one state; ValueError with the host's message when it is refused. */
static PyObject *one(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
  (void)self;
  if (nargs != 8) {
    PyErr_SetString(PyExc_TypeError,
                    "one(module, property, count, basis, invalid, T, z1, z2): 8 arguments");
    return NULL;
  }
  kvh_request request;
  request.property = (int)PyLong_AsLong(args[1]);
  request.count = PyLong_AsLongLong(args[2]);
  request.basis = (int)PyLong_AsLong(args[3]);
  request.invalid = (int)PyLong_AsLong(args[4]);
  const double T = PyFloat_AsDouble(args[5]), z1 = PyFloat_AsDouble(args[6]),
               z2 = PyFloat_AsDouble(args[7]);
  if (PyErr_Occurred())
    return NULL;
  const kvh_module *module = module_of(args[0]);
  if (module == NULL)
    return NULL;
  double out = 0.0;
  kvh_report report;
  int status = kvh_evaluate_one(module, &request, T, z1, z2, &out, &report);
  if (status != 0) {
    PyObject *text = message_of(&report.refusal);
    if (text != NULL) {
      PyErr_SetObject(PyExc_ValueError, text);
      Py_DECREF(text);
    }
    return NULL;
  }
  if ((report.invalid != 0 || report.outside != 0) && warn(request.property, &report) < 0)
    return NULL;
  return PyFloat_FromDouble(out);
}

/* message(problem): the host's text of a problem. */
static PyObject *message(PyObject *self, PyObject *object) {
  (void)self;
  Py_buffer view;
  const kvh_problem *problem = structure(object, sizeof(kvh_problem), &view, "problem");
  if (problem == NULL)
    return NULL;
  PyObject *text = message_of(problem);
  PyBuffer_Release(&view);
  return text;
}

/* range_text(property): the constant text of its range warning. */
static PyObject *range_text(PyObject *self, PyObject *object) {
  (void)self;
  long property = PyLong_AsLong(object);
  if (property == -1 && PyErr_Occurred())
    return NULL;
  const char *text = kvh_range_text((int)property);
  return PyUnicode_FromString(text != NULL ? text : "");
}

/* address(array): where the first element of a buffer lies, whatever its
 * strides; cheaper than numpy's __array_interface__. */
static PyObject *address(PyObject *self, PyObject *object) {
  (void)self;
  Py_buffer view;
  if (PyObject_GetBuffer(object, &view, PyBUF_RECORDS_RO) < 0)
    return NULL;
  PyObject *found = PyLong_FromVoidPtr(view.buf);
  PyBuffer_Release(&view);
  return found;
}

/* export_info(property): (name, property, unit, mass unit or None,
 * state layout, reads count), or None outside 0..4. */
static PyObject *export_info(PyObject *self, PyObject *object) {
  (void)self;
  long property = PyLong_AsLong(object);
  if (property == -1 && PyErr_Occurred())
    return NULL;
  const kvh_export_info *info = kvh_export((int)property);
  if (info == NULL)
    Py_RETURN_NONE;
  return Py_BuildValue("ssszii", info->name, info->property, info->unit, info->mass_unit,
                       info->state_layout, info->reads_count);
}

/* outside_range(property, count, T, z1, z2): whether T lies outside the
 * range where the correlation holds for that state. */
static PyObject *outside_range(PyObject *self, PyObject *args) {
  int property;
  long long count;
  double T, z1, z2;
  (void)self;
  if (!PyArg_ParseTuple(args, "iLddd:outside_range", &property, &count, &T, &z1, &z2))
    return NULL;
  return PyBool_FromLong(kvh_outside_range(property, count, T, z1, z2));
}

/* configure(range_warning, invalid_warning, RangeWarning, warn): the
 * package's callbacks, and its warning class and warnings.warn for the
 * plain functions made here. */
static PyObject *configure(PyObject *self, PyObject *args) {
  PyObject *objects[4];
  PyObject **cells[4] = {&range_warning, &invalid_warning, &range_warning_class, &warn_function};
  (void)self;
  if (!PyArg_ParseTuple(args, "OOOO:configure", &objects[0], &objects[1], &objects[2], &objects[3]))
    return NULL;
  for (int k = 0; k < 4; ++k) {
    Py_INCREF(objects[k]);
    Py_XDECREF(*cells[k]);
    *cells[k] = objects[k];
  }
  warning_sites_configure(warn_function, range_warning_class);
  Py_RETURN_NONE;
}

/* temperatures_parse(text, max_rows, temperatures): None, or why refused. */
static PyObject *temperatures_parse(PyObject *self, PyObject *args) {
  const char *text;
  Py_ssize_t length;
  long long max_rows;
  PyObject *object;
  (void)self;
  if (!PyArg_ParseTuple(args, "y#LO:temperatures_parse", &text, &length, &max_rows, &object))
    return NULL;
  Py_buffer view;
  kvh_temperatures *out = structure(object, sizeof(kvh_temperatures), &view, "temperatures");
  if (out == NULL)
    return NULL;
  char error[512] = "";
  int status = kvh_temperatures_parse(text, (size_t)length, max_rows, out, error, sizeof error);
  PyBuffer_Release(&view);
  if (status == 0)
    Py_RETURN_NONE;
  return message_text(error);
}

/* composition_parse(text): (None, z1, z2), or (why refused, 0, 0). */
static PyObject *composition_parse(PyObject *self, PyObject *args) {
  const char *text;
  Py_ssize_t length;
  (void)self;
  if (!PyArg_ParseTuple(args, "y#:composition_parse", &text, &length))
    return NULL;
  char error[1024] = "";
  double z1 = 0.0, z2 = 0.0;
  if (kvh_composition_parse(text, (size_t)length, &z1, &z2, error, sizeof error) != 0) {
    PyObject *why = message_text(error);
    return why == NULL ? NULL : Py_BuildValue("(Ndd)", why, 0.0, 0.0);
  }
  return Py_BuildValue("(Odd)", Py_None, z1, z2);
}

/* format_number(value): the shortest decimal that reads back as value. */
static PyObject *format_number(PyObject *self, PyObject *object) {
  (void)self;
  double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred())
    return NULL;
  char text[64];
  kvh_format_number(value, text, sizeof text);
  return PyUnicode_FromString(text);
}

/* temperature_at(temperatures, row). */
static PyObject *temperature_at(PyObject *self, PyObject *args) {
  PyObject *object;
  long long row;
  (void)self;
  if (!PyArg_ParseTuple(args, "OL:temperature_at", &object, &row))
    return NULL;
  Py_buffer view;
  const kvh_temperatures *t = structure(object, sizeof(kvh_temperatures), &view, "temperatures");
  if (t == NULL)
    return NULL;
  double value = kvh_temperature_at(t, row);
  PyBuffer_Release(&view);
  return PyFloat_FromDouble(value);
}

/* The report's lines go to a Python callable, from whichever thread the
 * host calls back on. */
static void verification_line(void *context, const char *line) {
  PyGILState_STATE state = PyGILState_Ensure();
  PyObject *result = PyObject_CallFunction((PyObject *)context, "s", line);
  if (result == NULL)
    PyErr_Clear(); /* a line that cannot be printed does not change the verdict */
  Py_XDECREF(result);
  PyGILState_Release(state);
}

/* verify(module, name, data, grids, threads, report, line): (status, error). */
static PyObject *verify(PyObject *self, PyObject *args) {
  PyObject *handle, *name, *object, *line;
  const char *data;
  Py_ssize_t length;
  int grids, threads;
  (void)self;
  if (!PyArg_ParseTuple(args, "OO&y#iiOO:verify", &handle, PyUnicode_FSConverter, &name, &data,
                        &length, &grids, &threads, &object, &line))
    return NULL;
  Py_buffer view;
  const kvh_module *module = module_of(handle);
  kvh_verification_report *report =
      module == NULL ? NULL : structure(object, sizeof(kvh_verification_report), &view, "report");
  if (report == NULL) {
    Py_DECREF(name);
    return NULL;
  }
  char error[1024] = "";
  int status;
  Py_BEGIN_ALLOW_THREADS;
  status = kvh_verify(module, PyBytes_AsString(name), data, (size_t)length, grids, threads, report,
                      verification_line, line, error, sizeof error);
  Py_END_ALLOW_THREADS;
  PyBuffer_Release(&view);
  Py_DECREF(name);
  return Py_BuildValue("is", status, error);
}

/* ---- The plain functions' common call, one state given as floats with
 * z a tuple and no keywords, made here; every other call goes to the
 * package's Python function (the fallback), which builds a grid. */

typedef struct {
  PyObject_HEAD int property;
  int counted;        /* whether a count may follow z */
  PyObject *handle;   /* the module's Handle (the default's once loaded) */
  PyObject *loader;   /* returns that Handle (NULL: a Module's, given) */
  PyObject *fallback; /* the package's function of the same arguments */
  PyObject *reduce;   /* what pickles the function's owner (the package) */
} Binding;

static PyTypeObject *binding_type;

/* A Module's functions refer to it (their fallback is its method) and it to
 * them: the collector sees through a Binding. */
static int binding_traverse(PyObject *object, visitproc visit, void *arg) {
  Binding *self = (Binding *)object;
  Py_VISIT(self->handle);
  Py_VISIT(self->loader);
  Py_VISIT(self->fallback);
  Py_VISIT(self->reduce);
  Py_VISIT(Py_TYPE(object));
  return 0;
}

static int binding_clear(PyObject *object) {
  Binding *self = (Binding *)object;
  Py_CLEAR(self->handle);
  Py_CLEAR(self->loader);
  Py_CLEAR(self->fallback);
  Py_CLEAR(self->reduce);
  return 0;
}

static void binding_dealloc(PyObject *object) {
  PyObject_GC_UnTrack(object);
  binding_clear(object);
  PyTypeObject *type = Py_TYPE(object);
  freefunc free_object = (freefunc)PyType_GetSlot(type, Py_tp_free);
  free_object(object);
  Py_DECREF(type);
}

static PyObject *binding_reduce(PyObject *self, PyObject *unused) {
  (void)unused;
  PyObject *reduce = ((Binding *)self)->reduce;
  Py_INCREF(reduce);
  return reduce;
}

static PyMethodDef binding_methods[] = {
    {"__reduce__", binding_reduce, METH_NOARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static PyType_Slot binding_slots[] = {
    {Py_tp_dealloc, binding_dealloc},
    {Py_tp_traverse, binding_traverse},
    {Py_tp_clear, binding_clear},
    {Py_tp_methods, binding_methods},
    {0, NULL},
};

static PyType_Spec binding_spec = {"kavendil._vector.Binding", sizeof(Binding), 0,
                                   Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC, binding_slots};

/* The range warning of a call, at the caller's line: a C function has no
 * frame of its own, so stack level 1 is the caller. Its text is made once
 * per property; where the filters would do nothing with it at that line,
 * it is not made (warning_sites.c). */
static int warn_outside(int property, const kvh_report *report) {
  static PyObject *texts[6];
  if (texts[property] == NULL) {
    const char *text = kvh_range_text(property);
    texts[property] = PyUnicode_FromString(text != NULL ? text : "");
    if (texts[property] == NULL)
      return -1;
  }
  if (warning_sites_skip(property))
    return 0;
  PyObject *warning = PyObject_CallFunctionObjArgs(range_warning_class, texts[property], NULL);
  if (warning == NULL)
    return -1;
  const kvh_problem *first = &report->first_outside;
  PyObject *count = PyLong_FromLongLong((long long)report->outside);
  PyObject *T = PyFloat_FromDouble(first->value);
  PyObject *index = PyTuple_New(first->ndim > 0 ? first->ndim : 0);
  for (int k = 0; index != NULL && k < first->ndim; ++k)
    PyTuple_SetItem(index, k, PyLong_FromLongLong((long long)first->index[k]));
  PyObject *result = NULL;
  if (count != NULL && T != NULL && index != NULL &&
      PyObject_SetAttrString(warning, "count", count) == 0 &&
      PyObject_SetAttrString(warning, "T", T) == 0 &&
      (first->ndim == 0 || PyObject_SetAttrString(warning, "index", index) == 0))
    result = PyObject_CallFunctionObjArgs(warn_function, warning, NULL);
  Py_XDECREF(count);
  Py_XDECREF(T);
  Py_XDECREF(index);
  if (result != NULL)
    warning_sites_note(property, warning, texts[property]);
  Py_DECREF(warning);
  if (result == NULL)
    return -1;
  Py_DECREF(result);
  return 0;
}

/* Whether a keyword's value is the exact string `a` (0) or `b` (1); -1
 * for anything else, which the Python function words as an error. */
static int choice(PyObject *value, const char *a, const char *b) {
  if (!PyUnicode_CheckExact(value))
    return -1;
  if (PyUnicode_CompareWithASCIIString(value, a) == 0)
    return 0;
  if (PyUnicode_CompareWithASCIIString(value, b) == 0)
    return 1;
  return -1;
}

static PyObject *call_fallback(const Binding *self, PyObject *const *args, Py_ssize_t nargs,
                               PyObject *kwnames) {
  PyObject *positional = PyTuple_New(nargs);
  PyObject *keywords = NULL;
  for (Py_ssize_t k = 0; positional != NULL && k < nargs; ++k) {
    Py_INCREF(args[k]);
    PyTuple_SetItem(positional, k, args[k]);
  }
  if (positional != NULL && kwnames != NULL) {
    keywords = PyDict_New();
    for (Py_ssize_t k = 0; keywords != NULL && k < PyTuple_Size(kwnames); ++k) {
      if (PyDict_SetItem(keywords, PyTuple_GetItem(kwnames, k), args[nargs + k]) < 0)
        Py_CLEAR(keywords);
    }
  }
  PyObject *result = NULL;
  if (positional != NULL && (kwnames == NULL || keywords != NULL))
    result = PyObject_Call(self->fallback, positional, keywords);
  Py_XDECREF(positional);
  Py_XDECREF(keywords);
  return result;
}

/* Whether an object is an exact float; its value in *value. */
static int exact_float(PyObject *object, double *value) {
  if (!PyFloat_CheckExact(object))
    return 0;
  *value = PyFloat_AsDouble(object);
  return 1;
}

/* A call's verdict from its report: 0, or -1 with ValueError (the host's
 * message) or with what a warning raised. */
static int reported(int property, int status, const kvh_report *report) {
  if (status != 0) {
    PyObject *text = message_of(&report->refusal);
    if (text != NULL) {
      PyErr_SetObject(PyExc_ValueError, text);
      Py_DECREF(text);
    }
    return -1;
  }
  if (report->invalid != 0) {
    PyObject *first = message_of(&report->refusal);
    PyObject *result = first == NULL ? NULL
                                     : PyObject_CallFunction(invalid_warning, "LO",
                                                             (long long)report->invalid, first);
    Py_XDECREF(first);
    if (result == NULL)
      return -1;
    Py_DECREF(result);
  }
  return report->outside != 0 ? warn_outside(property, report) : 0;
}

/* numpy's ndarray and empty, once numpy is imported (by the caller: the
 * package never imports it). */
static PyObject *ndarray_type;
static PyObject *numpy_empty;

static int is_ndarray(PyObject *object) {
  if (ndarray_type == NULL) {
    PyObject *modules = PyImport_GetModuleDict();
    PyObject *numpy = modules != NULL ? PyDict_GetItemString(modules, "numpy") : NULL;
    if (numpy == NULL || numpy == Py_None)
      return 0;
    ndarray_type = PyObject_GetAttrString(numpy, "ndarray");
    numpy_empty = PyObject_GetAttrString(numpy, "empty");
    if (ndarray_type == NULL || numpy_empty == NULL) {
      PyErr_Clear();
      Py_CLEAR(ndarray_type);
      Py_CLEAR(numpy_empty);
      return 0;
    }
  }
  return (PyObject *)Py_TYPE(object) == ndarray_type;
}

static int native_doubles(const Py_buffer *view) {
  const char *f = view->format;
  return view->itemsize == 8 && f != NULL &&
         (strcmp(f, "d") == 0 || strcmp(f, "=d") == 0 || strcmp(f, "@d") == 0 ||
          strcmp(f, "<d") == 0);
}

/* A float64 numpy array of temperatures (any strides) against one
 * composition: the grid is the array's own view; the result a new array of
 * its shape. Anything else numpy would convert goes to the fallback. */
static PyObject *array_call(const Binding *self, const kvh_request *request, PyObject *T, double z1,
                            double z2, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
  Py_buffer in;
  if (PyObject_GetBuffer(T, &in, PyBUF_RECORDS_RO) < 0) {
    PyErr_Clear();
    return call_fallback(self, args, nargs, kwnames);
  }
  if (!native_doubles(&in) || in.ndim > KVH_MAX_DIMS) {
    PyBuffer_Release(&in);
    return call_fallback(self, args, nargs, kwnames);
  }
  PyObject *shape = PyTuple_New(in.ndim);
  for (int k = 0; shape != NULL && k < in.ndim; ++k)
    PyTuple_SetItem(shape, k, PyLong_FromSsize_t(in.shape[k]));
  PyObject *out = shape == NULL ? NULL : PyObject_CallFunctionObjArgs(numpy_empty, shape, NULL);
  Py_XDECREF(shape);
  Py_buffer cells;
  if (out == NULL || PyObject_GetBuffer(out, &cells, PyBUF_RECORDS) < 0) {
    Py_XDECREF(out);
    PyBuffer_Release(&in);
    return NULL;
  }
  kvh_grid grid;
  memset(&grid, 0, sizeof grid);
  grid.ndim = in.ndim;
  for (int k = 0; k < in.ndim; ++k) {
    grid.shape[k] = in.shape[k];
    grid.T.strides[k] = in.strides[k];
    grid.out_strides[k] = cells.strides[k];
  }
  grid.T.data = in.buf;
  grid.T.ndim = in.ndim;
  grid.z1.data = &z1;
  grid.z2.data = &z2;
  grid.out = cells.buf;
  kvh_report report;
  int status;
  Py_BEGIN_ALLOW_THREADS;
  status = kvh_evaluate(&((Handle *)self->handle)->module, request, &grid, &report);
  Py_END_ALLOW_THREADS;
  PyBuffer_Release(&cells);
  PyBuffer_Release(&in);
  if (reported(self->property, status, &report) < 0) {
    Py_DECREF(out);
    return NULL;
  }
  return out;
}

/* A plain function's call. Made here when T is a float (or a float64 numpy
 * array), z a tuple of two floats, a count (where there is one) an int and
 * basis and invalid keywords their exact words; else by the fallback. */
static PyObject *friendly(PyObject *object, PyObject *const *args, Py_ssize_t nargs,
                          PyObject *kwnames) {
  Binding *self = (Binding *)object;
  const Py_ssize_t z_at = self->property == KVH_MOLAR_MASS ? 0 : 1;
  double T = 0.0, z1, z2;
  PyObject *count_object = nargs == z_at + 2 ? args[z_at + 1] : NULL;
  kvh_request request = {self->property, 2, KVH_MOLAR, KVH_INVALID_RAISE};
  if (nargs < z_at + 1 || nargs > z_at + 1 + self->counted)
    return call_fallback(self, args, nargs, kwnames);
  for (Py_ssize_t k = 0; kwnames != NULL && k < PyTuple_Size(kwnames); ++k) {
    PyObject *name = PyTuple_GetItem(kwnames, k), *value = args[nargs + k];
    int found = -1;
    if (PyUnicode_CompareWithASCIIString(name, "basis") == 0)
      found = request.basis = choice(value, "molar", "mass");
    else if (PyUnicode_CompareWithASCIIString(name, "invalid") == 0)
      found = request.invalid = choice(value, "raise", "nan");
    else if (self->counted && count_object == NULL &&
             PyUnicode_CompareWithASCIIString(name, "count") == 0)
      found = (count_object = value) != NULL;
    if (found < 0)
      return call_fallback(self, args, nargs, kwnames);
  }
  PyObject *z = args[z_at];
  PyObject *z_array = NULL; /* T, when it is a numpy array of float64 */
  if (z_at == 1 && !exact_float(args[0], &T)) {
    if (!is_ndarray(args[0]))
      return call_fallback(self, args, nargs, kwnames);
    z_array = args[0];
  }
  if (!PyTuple_CheckExact(z) || PyTuple_Size(z) != 2 || !exact_float(PyTuple_GetItem(z, 0), &z1) ||
      !exact_float(PyTuple_GetItem(z, 1), &z2))
    return call_fallback(self, args, nargs, kwnames);
  if (count_object != NULL) {
    int overflow = 0;
    if (!PyLong_CheckExact(count_object))
      return call_fallback(self, args, nargs, kwnames);
    request.count = PyLong_AsLongLongAndOverflow(count_object, &overflow);
    if (overflow != 0)
      return call_fallback(self, args, nargs, kwnames);
  }
  if (self->handle == NULL) {
    PyObject *handle = PyObject_CallNoArgs(self->loader);
    if (handle == NULL)
      return NULL;
    if (!PyObject_TypeCheck(handle, handle_type)) {
      Py_DECREF(handle);
      return call_fallback(self, args, nargs, kwnames);
    }
    if (self->handle == NULL) /* another thread may have loaded it meanwhile */
      self->handle = handle;
    else
      Py_DECREF(handle);
  }
  if (z_array != NULL)
    return array_call(self, &request, z_array, z1, z2, args, nargs, kwnames);
  double out = 0.0;
  kvh_report report;
  int status =
      kvh_evaluate_one(&((Handle *)self->handle)->module, &request, T, z1, z2, &out, &report);
  if (reported(self->property, status, &report) < 0)
    return NULL;
  return PyFloat_FromDouble(out);
}

#define FRIENDLY(name, signature, doc)                                                             \
  {                                                                                                \
    name, (PyCFunction)(void (*)(void))friendly, METH_FASTCALL | METH_KEYWORDS,                    \
        name signature "\n--\n\n" doc                                                              \
  }
/* In the host library's property order. */
static PyMethodDef friendly_methods[6] = {
    FRIENDLY("molar_mass", "(z, basis='molar', *, invalid='raise')",
             "Mean molar mass of the mixture z = (z_N2, z_O2), g/mol."),
    FRIENDLY("enthalpy", "(T, z, count=2, basis='molar', *, invalid='raise')",
             "Enthalpy relative to 273.15 K at T in K: kJ/mol, or kJ/kg with basis='mass'."),
    FRIENDLY("cp", "(T, z, basis='molar', *, invalid='raise')",
             "Heat capacity at constant pressure at T in K: kJ/(mol K), or kJ/(kg K) with "
             "basis='mass'."),
    FRIENDLY("cv", "(T, z, basis='molar', *, invalid='raise')",
             "cp less 0.00813433 kJ/(mol K) at T in K: kJ/(mol K), or kJ/(kg K) with "
             "basis='mass'."),
    FRIENDLY("viscosity", "(T, z, count=2, basis='molar', *, invalid='raise')",
             "Viscosity at T in K, Pa s (a liquid-phase correlation; no mass basis)."),
    FRIENDLY("temperature_from_enthalpy", "(h, z, basis='molar', *, invalid='raise')",
             "The temperature in K whose enthalpy (kJ/mol, or kJ/kg with basis='mass', relative "
             "to 273.15 K) is h, where the enthalpy rises with T; ValueError outside that range."),
};

/* function(property, counted, module, fallback, reduce): the plain function
 * of a property, in C for one state: on a Module's Handle, or on the
 * default module's, which `module` (a callable) returns when first needed. */
static PyObject *function(PyObject *self, PyObject *args) {
  int property, counted;
  PyObject *loader, *fallback, *reduce;
  (void)self;
  if (!PyArg_ParseTuple(args, "iiOOO:function", &property, &counted, &loader, &fallback, &reduce))
    return NULL;
  if (property < 0 || property > 5) {
    PyErr_SetString(PyExc_ValueError, "property: 0 to 5 expected");
    return NULL;
  }
  Binding *binding = (Binding *)PyType_GenericAlloc(binding_type, 0);
  if (binding == NULL)
    return NULL;
  binding->property = property;
  binding->counted = counted != 0;
  if (PyObject_TypeCheck(loader, handle_type)) {
    Py_INCREF(loader);
    binding->handle = loader; /* a Module's own */
  } else {
    Py_INCREF(loader);
    binding->loader = loader;
  }
  Py_INCREF(fallback);
  binding->fallback = fallback;
  Py_INCREF(reduce);
  binding->reduce = reduce;
  PyObject *package = PyUnicode_FromString("kavendil");
  PyObject *found = package == NULL ? NULL
                                    : PyCFunction_NewEx(&friendly_methods[property],
                                                        (PyObject *)binding, package);
  Py_XDECREF(package);
  Py_DECREF(binding);
  return found;
}

static PyMethodDef methods[] = {
    {"module_load", module_load, METH_VARARGS,
     "module_load(path): a Handle; OSError with why the loader refused the file."},
    {"check_regular_file", check_regular_file, METH_VARARGS,
     "check_regular_file(path): None, or why it is not a file to read."},
    {"evaluate", evaluate, METH_VARARGS, "evaluate(module, request, grid, report): kvh_evaluate."},
    {"one", (PyCFunction)(void (*)(void))one, METH_FASTCALL,
     "one(module, property, count, basis, invalid, T, z1, z2): the property at one state."},
    {"message", message, METH_O, "message(problem): the text of a problem."},
    {"range_text", range_text, METH_O, "range_text(property): the text of its range warning."},
    {"address", address, METH_O, "address(array): where its first element lies."},
    {"export_info", export_info, METH_O,
     "export_info(property): (name, property, unit, mass unit, state layout, reads count)."},
    {"outside_range", outside_range, METH_VARARGS,
     "outside_range(property, count, T, z1, z2): outside the correlation's range."},
    {"configure", configure, METH_VARARGS,
     "configure(range_warning, invalid_warning, RangeWarning, warn): the package's warnings."},
    {"function", function, METH_VARARGS,
     "function(property, counted, loader, fallback, reduce): a plain function, in C for one "
     "state."},
    {"temperatures_parse", temperatures_parse, METH_VARARGS,
     "temperatures_parse(text, max_rows, temperatures): None, or why the text is refused."},
    {"composition_parse", composition_parse, METH_VARARGS,
     "composition_parse(text): (None, z1, z2), or (why the text is refused, 0, 0)."},
    {"format_number", format_number, METH_O,
     "format_number(value): the shortest decimal that reads back as value."},
    {"temperature_at", temperature_at, METH_VARARGS,
     "temperature_at(temperatures, row): kvh_temperature_at."},
    {"verify", verify, METH_VARARGS,
     "verify(module, name, data, grids, threads, report, line): (status, error)."},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef definition = {
    PyModuleDef_HEAD_INIT,
    "kavendil._vector",
    "The host library, linked in.",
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
  handle_type = (PyTypeObject *)PyType_FromSpec(&handle_spec);
  binding_type = (PyTypeObject *)PyType_FromSpec(&binding_spec);
  if (handle_type == NULL || binding_type == NULL ||
      PyModule_AddObjectRef(module, "Handle", (PyObject *)handle_type) < 0 ||
      PyModule_AddObjectRef(module, "Binding", (PyObject *)binding_type) < 0) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
