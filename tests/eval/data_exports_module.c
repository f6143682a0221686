/* A stand-in that exports the five names as data, not as functions: a
 * loader that called them would jump into a table of doubles. */
#define EXPORTED __attribute__((visibility("default")))

EXPORTED const double XT48IF_PUAVMOLW[4] = {1.0, 2.0, 3.0, 4.0};
EXPORTED const double XT48IF_PUGENTHM[4] = {1.0, 2.0, 3.0, 4.0};
EXPORTED const double XT48IF_PUGHCAPM[4] = {1.0, 2.0, 3.0, 4.0};
EXPORTED const double XT48IF_PUGHCAPMCV[4] = {1.0, 2.0, 3.0, 4.0};
EXPORTED const double XT48IF_PUGVISC[4] = {1.0, 2.0, 3.0, 4.0};
