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
#include "_vector.h"

#include <dlfcn.h>
#include <string.h>

/* In ordinal order, as the package's export table. */
static const char *const export_names[5] = {"XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM",
                                            "XT48IF_PUGHCAPMCV", "XT48IF_PUGVISC"};

PyTypeObject *exports_type;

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
static PyMethodDef methods[] = {
    {"evaluate", evaluate, METH_VARARGS,
     "evaluate(exports, which, count, T, z1, z2, results, ranges): results[i] = export `which` "
     "at (T[i], z1[i], z2[i]); returns (first refused, how many outside the ranges, first "
     "outside)."},
    {"scalar", (PyCFunction)(void (*)(void))scalar, METH_FASTCALL,
     "scalar(exports, which, count, T, z1, z2): export `which` at one state."},
    {"methods", bind_methods, METH_O,
     "methods(module): the Module's friendly methods, on its exports, in ordinal order."},
    {"configure", configure, METH_VARARGS,
     "configure(load_default, fallbacks, validity, warn): what the friendly functions need of the "
     "package."},
    {"molar_mass", (PyCFunction)(void (*)(void))friendly_molar_mass, METH_FASTCALL | METH_KEYWORDS,
     DOC_MOLAR_MASS},
    {"cp", (PyCFunction)(void (*)(void))friendly_cp, METH_FASTCALL | METH_KEYWORDS, DOC_CP},
    {"cv", (PyCFunction)(void (*)(void))friendly_cv, METH_FASTCALL | METH_KEYWORDS, DOC_CV},
    {"enthalpy", (PyCFunction)(void (*)(void))friendly_enthalpy, METH_FASTCALL | METH_KEYWORDS,
     DOC_ENTHALPY},
    {"viscosity", (PyCFunction)(void (*)(void))friendly_viscosity, METH_FASTCALL | METH_KEYWORDS,
     DOC_VISCOSITY},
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
