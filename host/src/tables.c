/* The export table and the validity table with the range warnings' texts,
 * as generated from their data files. */
#include "kavendil_host.h"

#include "internal.h"

#include <string.h>

static const kvh_export_info exports[KVH_EXPORTS] = {
#include "kvh_export_table.inc"
};

typedef struct {
  const char *name;
  kvh_validity validity;
  const char *range_text;
} named_validity;

static const named_validity validity_table[] = {
#include "kvh_validity_table.inc"
};

const kvh_export_info *kvh_export(int property) {
  return property >= 0 && property < KVH_EXPORTS ? &exports[property] : NULL;
}

int kvh_find_export(const char *name) {
  for (int k = 0; name != NULL && k < KVH_EXPORTS; ++k) {
    if (strcmp(exports[k].name, name) == 0) {
      return k;
    }
  }
  return -1;
}

/* The inverse is the enthalpy's correlation read backwards. */
static int export_of(int property) {
  return property == KVH_TEMPERATURE_FROM_ENTHALPY ? KVH_ENTHALPY : property;
}

static const named_validity *validity_row(int property) {
  const kvh_export_info *info = kvh_export(export_of(property));
  for (size_t k = 0; info != NULL && k < sizeof validity_table / sizeof validity_table[0]; ++k) {
    if (strcmp(validity_table[k].name, info->name) == 0) {
      return &validity_table[k];
    }
  }
  return NULL;
}

const kvh_validity *kvh_validity_of(int property) {
  const named_validity *row = validity_row(property);
  return row == NULL ? NULL : &row->validity;
}

const char *kvh_version(void) { return KAVENDIL_VERSION_STRING; }

kvh_range_rule kvh_range_rule_of(int property, int64_t count) {
  kvh_range_rule rule = {{0, 0}, {0.0, 0.0}, {0.0, 0.0}};
  const kvh_validity *v = kvh_validity_of(property);
  if (v == NULL) {
    return rule;
  }
  /* The inverse always sums both components; of the exports, those that
   * read the count sum the first count components. */
  const int counted =
      property != KVH_TEMPERATURE_FROM_ENTHALPY && kvh_export(property)->reads_count;
  const int64_t summed = counted ? count : 2;
  for (int k = 0; k < 2; ++k) {
    rule.enters[k] = summed > k;
    rule.low[k] = v->low[k];
    rule.high[k] = v->high[k];
  }
  return rule;
}

int kvh_outside_range(int property, int64_t count, double T, double z1, double z2) {
  const kvh_range_rule rule = kvh_range_rule_of(property, count);
  return kvh_rule_outside(&rule, T, z1, z2);
}

const char *kvh_range_text(int property) {
  const named_validity *row = validity_row(property);
  return row == NULL ? NULL : row->range_text;
}
