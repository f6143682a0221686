/*
 * The compiled loop is built on CPython's stable ABI of 3.11. An older
 * CPython would load it all the same (the .abi3.so suffix names no
 * version) and run it against an ABI it was not built for. Reading
 * Py_Version, which the stable ABI has from 3.11 on, makes the loader
 * refuse the file there instead: the import fails and the package takes its
 * ctypes path, as on any interpreter without the loop.
 */
#include <Python.h>

__attribute__((constructor)) static void kavendil_needs_stable_abi_3_11(void) {
  volatile unsigned long version = Py_Version;
  (void)version;
}
