/*
 * What CPython's warnings.warn decided for a range warning at each calling
 * site, so that a call whose warning it would neither show, record nor
 * raise skips it (warning_sites.c says when that holds).
 */
#ifndef KAVENDIL_WARNING_SITES_H
#define KAVENDIL_WARNING_SITES_H

#include <Python.h>

/* Whether the cache may be used: CPython 3.11 to 3.13, `warn` being
 * _warnings.warn and `category` a plain class. Anything else: never. */
void warning_sites_configure(PyObject *warn, PyObject *category);

/* 1: the property's range warning at the caller's line would do nothing
 * there now; 0: call warnings.warn. Never fails. */
int warning_sites_skip(int property);

/* After warnings.warn(warning) returned at the caller's line: what the
 * filters decide there, for the next calls. Never fails. */
void warning_sites_note(int property, PyObject *warning, PyObject *text);

#endif
