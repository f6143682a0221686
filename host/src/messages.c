/* The one table of messages, in the user's terms: the operand as the user
 * named it ("T", "z_N2"), with its index where the user passed an array
 * ("T[3]", "z_N2[2, 1]"), the value as the shortest decimal that reads
 * back, then what the rule is. */
#include "kavendil_host.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

/* The formats take, in order: the operand's name, the value, then the
 * fields the code needs (see kvh_message). */
static const char *const formats[KVH_CODES] = {
    [KVH_OK] = "%s = %s: no problem",
    [KVH_T_NOT_FINITE] = "%s = %s: not a finite number",
    [KVH_T_NOT_ABOVE_ZERO] = "%s = %s K: a temperature must lie above 0 K",
    [KVH_Z_NOT_FINITE] = "%s = %s: not a finite number",
    [KVH_Z_OUTSIDE] = "%s = %s: a mole fraction must lie between 0 and 1",
    [KVH_Z_SUM] = "%s = %s: the mole fractions must sum to 1 within %s",
    [KVH_COUNT] = "%s = %s: the count must be 0, 1 or 2",
    [KVH_NO_MASS_BASIS] = "%s = %s: the %s has no mass basis",
    [KVH_H_NOT_FINITE] = "%s = %s: not a finite number",
    [KVH_H_OUTSIDE] = ("%s = %s %s lies outside %s to %s %s, the enthalpies from 0 K to %s K where "
                       "the enthalpy rises with T"),
    [KVH_BAD_CALL] = "%s = %s: not a call this library knows",
};

/* "T", "T[3]", "z_N2[2, 1]"; for the sum "z_N2 + z_O2" with the index of each. */
static void operand_name(const kvh_problem *p, char *name, size_t size) {
  static const char *const names[] = {"T", "z_N2", "z_O2", ""};
  const int operand =
      p->operand >= KVH_OPERAND_T && p->operand <= KVH_OPERAND_NONE ? p->operand : KVH_OPERAND_NONE;
  const char *base = p->property == KVH_TEMPERATURE_FROM_ENTHALPY && operand == KVH_OPERAND_T
                         ? "h"
                         : names[operand];
  char index[KVH_MAX_DIMS * 22 + 3] = "";
  const int ndim = p->ndim < 0 ? 0 : p->ndim > KVH_MAX_DIMS ? KVH_MAX_DIMS : p->ndim;
  size_t at = 0;
  for (int k = 0; k < ndim; ++k) {
    at += (size_t)snprintf(index + at, sizeof index - at, "%s%" PRId64, k == 0 ? "[" : ", ",
                           p->index[k]);
  }
  if (ndim > 0) {
    snprintf(index + at, sizeof index - at, "]");
  }
  if (p->code == KVH_Z_SUM) {
    snprintf(name, size, "z_N2%s + z_O2%s", index, index);
  } else if (p->code == KVH_COUNT) {
    snprintf(name, size, "count");
  } else if (p->code == KVH_NO_MASS_BASIS) {
    snprintf(name, size, "basis");
  } else {
    snprintf(name, size, "%s%s", base, index);
  }
}

size_t kvh_message(const kvh_problem *p, char *buffer, size_t size) {
  const int code = p->code >= 0 && p->code < KVH_CODES ? p->code : KVH_BAD_CALL;
  char name[KVH_MAX_DIMS * 44 + 32];
  char value[40], low[40], high[40], top[40], tolerance[40];
  operand_name(p, name, sizeof name);
  kvh_format_number(p->value, value, sizeof value);
  kvh_format_number(p->low, low, sizeof low);
  kvh_format_number(p->high, high, sizeof high);
  kvh_format_number(KVH_SUM_TOLERANCE, tolerance, sizeof tolerance);
  /* The top as the inverse's message has always shown it: six digits. */
  snprintf(top, sizeof top, "%.6g", p->top);
  const kvh_export_info *info = kvh_export(p->property);
  const char *unit = info == NULL ? "" : p->basis == KVH_MASS ? info->mass_unit : info->unit;
  if (p->property == KVH_TEMPERATURE_FROM_ENTHALPY) {
    unit =
        p->basis == KVH_MASS ? kvh_export(KVH_ENTHALPY)->mass_unit : kvh_export(KVH_ENTHALPY)->unit;
  }
  int length = 0;
  switch (code) {
  case KVH_Z_SUM:
    length = snprintf(buffer, size, formats[code], name, value, tolerance);
    break;
  case KVH_COUNT:
    snprintf(value, sizeof value, "%" PRId64, p->index[0]);
    length = snprintf(buffer, size, formats[code], name, value);
    break;
  case KVH_NO_MASS_BASIS:
    length = snprintf(buffer, size, formats[code], name, "mass",
                      info == NULL ? "property" : info->property);
    break;
  case KVH_H_OUTSIDE:
    length = snprintf(buffer, size, formats[code], name, value, unit, low, high, unit, top);
    break;
  default:
    length = snprintf(buffer, size, formats[code], name, value);
    break;
  }
  return length < 0 ? 0 : (size_t)length;
}
