/*
 * The range warnings' calling sites. CPython's warnings.warn costs several
 * times a whole call even where it then does nothing. A site here is a
 * property's warning at one line of one module (the caller's globals);
 * it holds what the filters decided there, under one state of the filters:
 *   ignore       the warning is dropped before anything is recorded: skip
 *                it while the filters stay the same;
 *   recorded     "default", "module" or "once": warn_explicit records the
 *                key (text, category, line) in the module's
 *                __warningregistry__ and returns early while it is there:
 *                skip while the registry holds it, under the same version;
 *   warn         anything else ("always", "error", a filter this code does
 *                not read exactly): the real warn, every call.
 * A miss is the real warn, then a decision for the next calls: CPython
 * decides everything that is shown, recorded or raised.
 *
 * A decision holds while the filters it read are the same: warnings.filters
 * (the list, and its items up to the one that took the warning, by
 * identity) and, where none took it, the whole list and
 * warnings.defaultaction. A miss under other filters forgets every site.
 * One difference, accepted: CPython also forgets what it showed when the
 * filters are merely touched (a `with catch_warnings(): pass` bumps a
 * version this code cannot read) and shows a "default" warning again;
 * here it stays shown while the filters are the same, as the warnings
 * documentation describes. A skipped call also does not make or
 * clear __warningregistry__, which only a reader of that dict can see.
 *
 * Only on CPython 3.11 to 3.13: 3.14 keeps filters per context. The GIL
 * guards this state (the extension is on the stable ABI, never
 * free-threaded); sites hold strong references to what they compare by
 * identity, so a dead module's globals cannot come back at the same
 * address, and there are at most SITES of them.
 */
#define Py_LIMITED_API 0x030B0000
#define PY_SSIZE_T_CLEAN
#include "warning_sites.h"

enum { SITE_WARN, SITE_IGNORE, SITE_RECORDED };
enum { SITES = 32 };

typedef struct {
  PyObject *globals; /* the caller's module globals */
  PyObject *name;    /* their __name__ when a filter read it, else NULL */
  PyObject *key;     /* (text, category, line) in the registry, for recorded */
  long version;      /* the registry's "version" when recorded */
  Py_ssize_t read;   /* the filters read: the one that took it is the last */
  int property;
  int line; /* -1: any line (an ignore that no filter's line decided) */
  int action;
} site;

static int enabled;
static PyObject *category;
static PyObject *pattern_type; /* re.Pattern, once re is imported */
static PyObject *s_warnings, *s_filters, *s_defaultaction, *s_name, *s_registry, *s_version,
    *s_match, *s_re;

/* The filter state the sites were decided under. */
static PyObject *warnings_module, *warnings_dict, *filters, *default_action, *items;
static Py_ssize_t item_count;
static PyObject **item_at; /* the items of `items`, for the comparison of every call */
static site sites[SITES];
static int site_count, next_site;

static void release(site *s) {
  Py_CLEAR(s->globals);
  Py_CLEAR(s->name);
  Py_CLEAR(s->key);
}

static void forget(void) {
  for (int k = 0; k < site_count; ++k)
    release(&sites[k]);
  site_count = next_site = 0;
  Py_CLEAR(warnings_module);
  warnings_dict = NULL;
  Py_CLEAR(filters);
  Py_CLEAR(default_action);
  Py_CLEAR(items);
  PyMem_Free(item_at);
  item_at = NULL;
  item_count = 0;
}

/* An entry of a dict, borrowed; NULL where it is missing (or its lookup
 * failed: the caller then asks CPython). */
static PyObject *entry(PyObject *dict, PyObject *key) {
  PyObject *found = PyDict_GetItemWithError(dict, key);
  if (found == NULL)
    PyErr_Clear();
  return found;
}

/* Whether warn_explicit reads the filters the sites were decided under:
 * sys.modules["warnings"] (a plain module: its attributes are its dict's)
 * and its filters list. */
static int same_list(void) {
  return entry(PyImport_GetModuleDict(), s_warnings) == warnings_module &&
         Py_TYPE(warnings_module) == &PyModule_Type && entry(warnings_dict, s_filters) == filters;
}

/* Whether the first `read` filters are those a site was decided under
 * (all of them and defaultaction where none took the warning). */
static int same_filters(Py_ssize_t read) {
  Py_ssize_t count = PyList_Size(filters);
  if (count < read || (read == item_count && count != item_count))
    return 0;
  for (Py_ssize_t k = 0; k < read; ++k)
    if (PyList_GetItem(filters, k) != item_at[k])
      return 0;
  return read < item_count || entry(warnings_dict, s_defaultaction) == default_action;
}

static int current(void) {
  return warnings_module != NULL && same_list() && same_filters(item_count);
}

/* Forgets every site and takes the filter state as it is now; 0 where it
 * is not one this code reads. */
static int take(void) {
  forget();
  PyObject *module = entry(PyImport_GetModuleDict(), s_warnings);
  if (module == NULL || Py_TYPE(module) != &PyModule_Type)
    return 0;
  PyObject *dict = PyModule_GetDict(module);
  PyObject *list = entry(dict, s_filters);
  PyObject *action = entry(dict, s_defaultaction);
  if (list == NULL || !PyList_CheckExact(list) || action == NULL)
    return 0;
  PyObject *copy = PyList_AsTuple(list);
  Py_ssize_t count = copy != NULL ? PyTuple_Size(copy) : 0;
  item_at = copy != NULL ? PyMem_Malloc((size_t)(count > 0 ? count : 1) * sizeof *item_at) : NULL;
  if (item_at == NULL) {
    PyErr_Clear();
    Py_XDECREF(copy);
    return 0;
  }
  for (Py_ssize_t k = 0; k < count; ++k)
    item_at[k] = PyTuple_GetItem(copy, k); /* held by the copy */
  item_count = count;
  Py_INCREF(module);
  Py_INCREF(list);
  Py_INCREF(action);
  warnings_module = module;
  warnings_dict = dict;
  filters = list;
  default_action = action;
  items = copy;
  return 1;
}

/* A filter's message or module field against a value, as check_matched
 * does: None matches, an exact str must be equal, a compiled re pattern
 * must match at the start. -1 for anything else (user code decides). */
static int matches(PyObject *field, PyObject *value) {
  if (field == Py_None)
    return 1;
  if (value == NULL)
    return -1;
  if (PyUnicode_CheckExact(field)) {
    int order = PyUnicode_Compare(field, value);
    if (order == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return -1;
    }
    return order == 0;
  }
  if (pattern_type == NULL) {
    PyObject *re = entry(PyImport_GetModuleDict(), s_re);
    pattern_type = re != NULL ? PyObject_GetAttrString(re, "Pattern") : NULL;
    PyErr_Clear();
  }
  if (pattern_type == NULL || (PyObject *)Py_TYPE(field) != pattern_type)
    return -1;
  PyObject *match = PyObject_CallMethodObjArgs(field, s_match, value, NULL);
  if (match == NULL) {
    PyErr_Clear();
    return -1;
  }
  int found = match != Py_None;
  Py_DECREF(match);
  return found;
}

static int action_of(PyObject *action) {
  if (!PyUnicode_CheckExact(action))
    return SITE_WARN;
  if (PyUnicode_CompareWithASCIIString(action, "ignore") == 0)
    return SITE_IGNORE;
  if (PyUnicode_CompareWithASCIIString(action, "default") == 0 ||
      PyUnicode_CompareWithASCIIString(action, "module") == 0 ||
      PyUnicode_CompareWithASCIIString(action, "once") == 0)
    return SITE_RECORDED;
  return SITE_WARN;
}

/* What decided a site: the filters read, whether one read the module's
 * name or compared the line. */
typedef struct {
  Py_ssize_t read;
  int by_name, by_line;
} reading;

/* The action of the first filter that takes the warning, or
 * warnings.defaultaction: get_filter's walk for a text, module name (NULL:
 * not a str) and line. */
static int decide(PyObject *text, PyObject *name, int line, reading *how) {
  *how = (reading){0, 0, 0};
  for (Py_ssize_t k = 0; k < PyTuple_Size(items); ++k) {
    PyObject *item = PyTuple_GetItem(items, k);
    how->read = k + 1;
    if (!PyTuple_CheckExact(item) || PyTuple_Size(item) != 5)
      return SITE_WARN;
    PyObject *action = PyTuple_GetItem(item, 0), *cat = PyTuple_GetItem(item, 2);
    PyObject *module = PyTuple_GetItem(item, 3), *at = PyTuple_GetItem(item, 4);
    how->by_name |= module != Py_None;
    int good_text = matches(PyTuple_GetItem(item, 1), text);
    int good_module = matches(module, name);
    /* A class whose metaclass is type: issubclass is its MRO, no code. */
    if (!PyUnicode_CheckExact(action) || good_text < 0 || good_module < 0 ||
        Py_TYPE(cat) != &PyType_Type || !PyLong_CheckExact(at))
      return SITE_WARN;
    Py_ssize_t filter_line = PyLong_AsSsize_t(at);
    if (filter_line == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return SITE_WARN;
    }
    if (good_text && good_module &&
        PyType_IsSubtype((PyTypeObject *)category, (PyTypeObject *)cat)) {
      how->by_line |= filter_line != 0;
      if (filter_line == 0 || filter_line == line)
        return action_of(action);
    }
  }
  how->read = PyTuple_Size(items);
  return action_of(default_action);
}

/* The site of a property at a line (-1: any) of the caller's module; the
 * module's __name__ is looked up once, where a site was decided by it. */
static site *find(int property, PyObject *globals, PyObject **name, int line) {
  for (int k = 0; k < site_count; ++k) {
    site *s = &sites[k];
    if (s->property != property || s->globals != globals || s->line != line)
      continue;
    if (s->name != NULL && *name == NULL)
      *name = entry(globals, s_name);
    if (s->name == NULL || s->name == *name)
      return s;
  }
  return NULL;
}

/* Whether the module's registry holds the key, under the version it had
 * when the key was recorded: already_warned's early return. */
static int recorded(PyObject *globals, PyObject *key, long version) {
  PyObject *registry = entry(globals, s_registry);
  if (registry == NULL || !PyDict_CheckExact(registry))
    return 0;
  Py_INCREF(registry);
  Py_INCREF(key);
  PyObject *held = entry(registry, s_version);
  long found = held != NULL && PyLong_CheckExact(held) ? PyLong_AsLong(held) : -1;
  int yes =
      held != NULL && found == version && !PyErr_Occurred() && entry(registry, key) == Py_True;
  PyErr_Clear();
  Py_DECREF(key);
  Py_DECREF(registry);
  return yes;
}

void warning_sites_configure(PyObject *warn, PyObject *warning_category) {
  forget();
  enabled = 0;
  Py_CLEAR(category);
  if (Py_Version < 0x030B0000 || Py_Version >= 0x030E0000)
    return;
  PyObject *module = PyImport_ImportModule("_warnings");
  PyObject *builtin = module != NULL ? PyObject_GetAttrString(module, "warn") : NULL;
  int plain = builtin != NULL && builtin == warn && Py_TYPE(warning_category) == &PyType_Type;
  Py_XDECREF(builtin);
  Py_XDECREF(module);
  PyErr_Clear();
  if (!plain)
    return;
  PyObject **names[] = {&s_warnings, &s_filters, &s_defaultaction, &s_name,
                        &s_registry, &s_version, &s_match,         &s_re};
  const char *texts[] = {
      "warnings", "filters", "defaultaction", "__name__", "__warningregistry__", "version",
      "match",    "re"};
  for (int k = 0; k < 8; ++k) {
    if (*names[k] == NULL)
      *names[k] = PyUnicode_InternFromString(texts[k]);
    if (*names[k] == NULL) {
      PyErr_Clear();
      return;
    }
  }
  Py_INCREF(warning_category);
  category = warning_category;
  enabled = 1;
}

int warning_sites_skip(int property) {
  if (!enabled || site_count == 0 || !same_list())
    return 0;
  PyObject *globals = PyEval_GetGlobals();
  if (globals == NULL)
    return 0;
  PyObject *name = NULL;
  site *s = find(property, globals, &name, -1);
  if (s == NULL) {
    PyFrameObject *frame = PyEval_GetFrame();
    if (frame == NULL)
      return 0;
    s = find(property, globals, &name, PyFrame_GetLineNumber(frame));
  }
  if (s == NULL || s->action == SITE_WARN || !same_filters(s->read))
    return 0;
  return s->action == SITE_IGNORE || recorded(globals, s->key, s->version);
}

/* The registry's key and version once warn_explicit recorded the warning
 * at that line; 0 where it did not. */
static int key_of(PyObject *globals, PyObject *text, int line, PyObject **key, long *version) {
  PyObject *number = PyLong_FromLong(line);
  *key = number != NULL ? PyTuple_Pack(3, text, category, number) : NULL;
  Py_XDECREF(number);
  PyObject *registry = entry(globals, s_registry);
  PyObject *held =
      registry != NULL && PyDict_CheckExact(registry) ? entry(registry, s_version) : NULL;
  *version = held != NULL && PyLong_CheckExact(held) ? PyLong_AsLong(held) : -1;
  PyErr_Clear();
  if (*key != NULL && held != NULL && recorded(globals, *key, *version))
    return 1;
  PyErr_Clear();
  Py_CLEAR(*key);
  return 0;
}

void warning_sites_note(int property, PyObject *warning, PyObject *text) {
  if (!enabled || (PyObject *)Py_TYPE(warning) != category)
    return;
  /* The registry's key holds str(warning): it must be the text. */
  PyObject *said = PyObject_Str(warning);
  int same = said != NULL && PyUnicode_Compare(said, text) == 0;
  Py_XDECREF(said);
  PyErr_Clear();
  if (!same || (!current() && !take()))
    return;
  PyObject *globals = PyEval_GetGlobals();
  PyFrameObject *frame = PyEval_GetFrame();
  if (globals == NULL || frame == NULL)
    return;
  PyObject *name = entry(globals, s_name);
  if (name != NULL && !PyUnicode_CheckExact(name))
    name = NULL; /* None or else: a filter on the module decides warn */
  int line = PyFrame_GetLineNumber(frame);
  reading how;
  int action = decide(text, name, line, &how);
  PyObject *key = NULL;
  long version = 0;
  if (action == SITE_RECORDED && !key_of(globals, text, line, &key, &version))
    return;
  int at = action == SITE_IGNORE && !how.by_line ? -1 : line;
  PyObject *by_name = how.by_name ? name : NULL;
  if (how.by_name && name == NULL) {
    Py_XDECREF(key);
    return;
  }
  site *s = NULL; /* one site a line: the latest decision replaces it */
  for (int k = 0; k < site_count && s == NULL; ++k)
    if (sites[k].property == property && sites[k].globals == globals && sites[k].line == at)
      s = &sites[k];
  if (s == NULL)
    s = site_count < SITES ? &sites[site_count++] : &sites[next_site++ % SITES];
  release(s);
  Py_INCREF(globals);
  Py_XINCREF(by_name);
  *s = (site){globals, by_name, key, version, how.read, property, at, action};
}
