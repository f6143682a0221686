/*
 * What the parts of kavendil._vector share: the five exports of one module
 * file (_vector.c), the loop over states (_vector_loop.c) and the friendly
 * functions (_vector_friendly.c). Built against CPython's stable ABI.
 */
#ifndef KAVENDIL_VECTOR_H
#define KAVENDIL_VECTOR_H

#define Py_LIMITED_API 0x030B0000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>

typedef void (*kavendil_routine)(const double *X, const int64_t *N, double *Y, const void *ARG4,
                                 const int64_t *IDX, const int64_t *IOUT, void *ARG7);

typedef struct {
  PyObject_HEAD void *library;
  kavendil_routine routines[5];
} Exports;

/* The type of Exports objects (_vector.c). */
extern PyTypeObject *exports_type;

/* The host vectors of one state: X = (T, 0, z1, z2), IDX = (1, 2, 3) (the
 * molar mass reads IDX = (3)), the result to Y(1). */
static const int64_t state_idx[3] = {1, 2, 3};
static const int64_t result_position = 1;

enum { max_dims = 64 };

/* One input of evaluate(): a float (the same at every state) or a strided
 * buffer of doubles. */
typedef struct {
  Py_buffer view;
  int held;
  double constant;
} Input;

typedef struct {
  Py_ssize_t refused; /* flat index of the first state refused, or -1 */
  Py_ssize_t outside; /* how many states lie outside the ranges */
  Py_ssize_t first_outside;
} Tally;

/* Whether T lies in [low, high]; NaN bounds hold everywhere. */
static inline int within(double T, double low, double high) { return !(T < low) & !(T > high); }

/* A state the friendly functions refuse: T or a fraction not finite, a
 * fraction outside 0 to 1, or fractions summing to 1 +- 1e-6 no closer. */
static inline int refused(double T, double z1, double z2) {
  const double huge = 1.7976931348623157e308;
  const double off = (z1 + z2) - 1.0;
  return !((T >= -huge) & (T <= huge) & (z1 >= 0.0) & (z1 <= 1.0) & (z2 >= 0.0) & (z2 <= 1.0) &
           (off <= 1e-6) & (off >= -1e-6));
}
/* Whether a buffer holds native doubles. */
int is_double_buffer(const Py_buffer *view);
/* An Input from a float or a strided buffer of doubles; -1 with an exception. */
int input_of(PyObject *object, Input *input, int writable);
/* Whether every held input has the shape of `shape_of`; else ValueError. */
int same_shapes(Input inputs[4], const Py_buffer *shape_of);
/* The export at every state of inputs[0..2] into inputs[3] (see _vector_loop.c). */
void run(kavendil_routine routine, int which, int64_t N, Input inputs[4], const Py_buffer *shape_of,
         const double *ranges, Tally *tally);

/* The friendly functions' and methods' docstrings (with their signatures). */
#define DOC_MOLAR_MASS                                                                             \
  "molar_mass(z, basis='molar')\n--\n\nMean molar mass of the mixture z = (z_N2, z_O2), g/mol "    \
  "(on either "                                                                                    \
  "basis: it is the mass of a mole). z: a pair or an array whose last axis has length 2."
#define DOC_ENTHALPY                                                                               \
  "enthalpy(T, z, count=2, basis='molar')\n--\n\nEnthalpy relative to 273.15 K at T in K over "    \
  "the "                                                                                           \
  "first count components: kJ/mol, or kJ/kg with basis='mass'. z: a pair (z_N2, z_O2) or an "      \
  "array of "                                                                                      \
  "pairs, broadcast against T."
#define DOC_CP                                                                                     \
  "cp(T, z, basis='molar')\n--\n\nHeat capacity at constant pressure at T in K: kJ/(mol K), or "   \
  "kJ/(kg K) with basis='mass'. z: a pair (z_N2, z_O2) or an array of pairs, broadcast against "   \
  "T."
#define DOC_CV                                                                                     \
  "cv(T, z, basis='molar')\n--\n\ncp less 0.00813433 kJ/(mol K) at T in K: kJ/(mol K), or "        \
  "kJ/(kg K) "                                                                                     \
  "with basis='mass'. z: a pair (z_N2, z_O2) or an array of pairs, broadcast against T."
#define DOC_VISCOSITY                                                                              \
  "viscosity(T, z, count=2, basis='molar')\n--\n\nViscosity at T in K over the first count "       \
  "components, Pa s on either basis (a liquid-phase correlation). z: a pair (z_N2, z_O2) or an "   \
  "array of "                                                                                      \
  "pairs, broadcast against T."

/* The friendly functions and what they need of the package (_vector_friendly.c). */
PyObject *friendly_molar_mass(PyObject *self, PyObject *const *args, Py_ssize_t nargs,
                              PyObject *kwnames);
PyObject *friendly_enthalpy(PyObject *self, PyObject *const *args, Py_ssize_t nargs,
                            PyObject *kwnames);
PyObject *friendly_cp(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);
PyObject *friendly_cv(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);
PyObject *friendly_viscosity(PyObject *self, PyObject *const *args, Py_ssize_t nargs,
                             PyObject *kwnames);
PyObject *bind_methods(PyObject *self, PyObject *module);
PyObject *configure(PyObject *self, PyObject *args);

#endif
