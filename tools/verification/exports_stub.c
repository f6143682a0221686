/* The export table as kavendil_host.h gives it, for the verification code
 * until the host library's generated table replaces this file. */
#include "kavendil_host.h"

#include <string.h>

static const kvh_export_info table[KVH_EXPORTS] = {
    {"XT48IF_PUAVMOLW", "molar mass", "g/mol", NULL, 0, 0},
    {"XT48IF_PUGENTHM", "enthalpy", "kJ/mol", "kJ/kg", 1, 1},
    {"XT48IF_PUGHCAPM", "cp", "kJ/(mol K)", "kJ/(kg K)", 1, 0},
    {"XT48IF_PUGHCAPMCV", "cv", "kJ/(mol K)", "kJ/(kg K)", 1, 0},
    {"XT48IF_PUGVISC", "viscosity", "Pa s", NULL, 1, 1},
};

const kvh_export_info *kvh_export(int property) {
  return property >= 0 && property < KVH_EXPORTS ? &table[property] : NULL;
}

int kvh_find_export(const char *name) {
  for (int k = 0; k < KVH_EXPORTS; ++k) {
    if (strcmp(table[k].name, name) == 0) {
      return k;
    }
  }
  return -1;
}
