/*
 * kavendil._vector: one export evaluated over a buffer of temperatures.
 *
 * The package loads the module with ctypes and hands this loop the address
 * of an export; the loop calls it once a value with the same host vectors
 * the scalar path builds (X = (T, 0, z1, z2), IDX = (1, 2, 3), the result
 * to Y(1)), so every result has the scalar call's bits. Built against
 * CPython's stable ABI; the buffer protocol is all it needs of the arrays,
 * so no numpy is needed to build it.
 */
#define Py_LIMITED_API 0x030B0000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>
#include <string.h>

typedef void (*kavendil_routine)(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                 const int64_t *IDX, const int64_t *IOUT, void *ARG7);

static int is_double_buffer(const Py_buffer *view) {
  const char *format = view->format ? view->format : "B";
  if (view->itemsize != (Py_ssize_t)sizeof(double))
    return 0;
  if (format[0] == '<' || format[0] == '=' || format[0] == '@')
    format++;
  return strcmp(format, "d") == 0;
}

/* The contiguous buffers of doubles to read and to write, or -1 with the
 * exception set (what names them in the message). */
static int double_buffers(PyObject *source, PyObject *target, Py_buffer *in, Py_buffer *out,
                          const char *what) {
  if (PyObject_GetBuffer(source, in, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0)
    return -1;
  if (PyObject_GetBuffer(target, out, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE) < 0) {
    PyBuffer_Release(in);
    return -1;
  }
  if (!is_double_buffer(in) || !is_double_buffer(out)) {
    PyErr_Format(PyExc_TypeError, "%s: buffers of doubles expected", what);
    PyBuffer_Release(out);
    PyBuffer_Release(in);
    return -1;
  }
  return 0;
}

/* evaluate(address, temperatures, results, z1, z2, count) */
static PyObject *evaluate(PyObject *self, PyObject *args) {
  unsigned long long address;
  PyObject *source;
  PyObject *target;
  double z1;
  double z2;
  long long count;
  (void)self;
  if (!PyArg_ParseTuple(args, "KOOddL:evaluate", &address, &source, &target, &z1, &z2, &count))
    return NULL;
  if (address == 0) {
    PyErr_SetString(PyExc_ValueError, "address: a null export address");
    return NULL;
  }

  Py_buffer in;
  Py_buffer out;
  if (double_buffers(source, target, &in, &out, "temperatures and results") < 0)
    return NULL;
  PyObject *result = NULL;
  if (in.len != out.len) {
    PyErr_SetString(PyExc_ValueError, "results: as many cells as temperatures expected");
  } else {
    kavendil_routine routine = (kavendil_routine)(uintptr_t)address;
    const double *temperatures = (const double *)in.buf;
    double *results = (double *)out.buf;
    Py_ssize_t n = in.len / (Py_ssize_t)sizeof(double);
    double X[4] = {0.0, 0.0, z1, z2};
    const int64_t N = (int64_t)count;
    static const int64_t IDX[3] = {1, 2, 3};
    static const int64_t IOUT = 1;
    Py_BEGIN_ALLOW_THREADS;
    for (Py_ssize_t i = 0; i < n; ++i) {
      X[0] = temperatures[i];
      routine(X, &N, results + i, NULL, IDX, &IOUT, NULL);
    }
    Py_END_ALLOW_THREADS;
    result = Py_NewRef(Py_None);
  }
  PyBuffer_Release(&out);
  PyBuffer_Release(&in);
  return result;
}

/* evaluate_cells(address, cells, width, results, count, idx1, idx2, idx3):
 * results[i] = the export with X = cells[i * width ...], the given IDX. */
static PyObject *evaluate_cells(PyObject *self, PyObject *args) {
  unsigned long long address;
  PyObject *source;
  PyObject *target;
  Py_ssize_t width;
  long long count;
  long long idx1, idx2, idx3;
  (void)self;
  if (!PyArg_ParseTuple(args, "KOnOLLLL:evaluate_cells", &address, &source, &width, &target, &count,
                        &idx1, &idx2, &idx3))
    return NULL;
  if (address == 0 || width < 1 || idx1 < 1 || idx2 < 1 || idx3 < 1 || idx1 > width ||
      idx2 > width || idx3 > width) {
    PyErr_SetString(PyExc_ValueError, "a null export address or positions outside a cell group");
    return NULL;
  }
  Py_buffer in;
  Py_buffer out;
  if (double_buffers(source, target, &in, &out, "cells and results") < 0)
    return NULL;
  PyObject *result = NULL;
  const Py_ssize_t n = out.len / (Py_ssize_t)sizeof(double);
  if (in.len / (Py_ssize_t)sizeof(double) != n * width) {
    PyErr_SetString(PyExc_ValueError, "cells: width cells a result expected");
  } else {
    kavendil_routine routine = (kavendil_routine)(uintptr_t)address;
    const double *cells = (const double *)in.buf;
    double *results = (double *)out.buf;
    const int64_t N = (int64_t)count;
    const int64_t IDX[3] = {(int64_t)idx1, (int64_t)idx2, (int64_t)idx3};
    static const int64_t IOUT = 1;
    Py_BEGIN_ALLOW_THREADS;
    for (Py_ssize_t i = 0; i < n; ++i) {
      routine(cells + i * width, &N, results + i, NULL, IDX, &IOUT, NULL);
    }
    Py_END_ALLOW_THREADS;
    result = Py_NewRef(Py_None);
  }
  PyBuffer_Release(&out);
  PyBuffer_Release(&in);
  return result;
}

static PyMethodDef methods[] = {
    {"evaluate", evaluate, METH_VARARGS,
     "evaluate(address, temperatures, results, z1, z2, count): results[i] = the export at "
     "temperatures[i]."},
    {"evaluate_cells", evaluate_cells, METH_VARARGS,
     "evaluate_cells(address, cells, width, results, count, idx1, idx2, idx3): results[i] = the "
     "export with X = cells[i * width:]."},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef definition = {
    PyModuleDef_HEAD_INIT,
    "kavendil._vector",
    "The compiled loop over arrays of temperatures.",
    0,
    methods,
    NULL,
    NULL,
    NULL,
    NULL,
};

PyMODINIT_FUNC PyInit__vector(void) { return PyModule_Create(&definition); }
