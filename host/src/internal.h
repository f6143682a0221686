/* What the host library's sources share and the front ends do not see. */
#ifndef KVH_INTERNAL_H
#define KVH_INTERNAL_H

#include "kavendil_host.h"

/* One raw call of an export at one state, as any host makes it: T, the
 * unread second input, then the two fractions, in one vector. */
double kvh_raw_call(const kvh_module *module, int property, int64_t count, double T, double z1,
                    double z2);

/* The first problem of one state (code KVH_OK for none): T (unless the
 * property does not read it), each fraction, then their sum. Fills code,
 * operand and value; the caller adds the location. */
int kvh_check_state(int property, double T, double z1, double z2, kvh_problem *problem);

/* The inverse at one state whose inputs passed kvh_check_state: 0 and the
 * temperature, or -1 with the problem (h not finite, or outside the
 * enthalpies of the rising range). top: kvh_enthalpy_top(module). */
int kvh_inverse_state(const kvh_module *module, int basis, double h, double z1, double z2,
                      double top, double *T, kvh_problem *problem);
/* The lower of the two components' enthalpy peaks, as the module computes
 * them: the top of the range where every mixture's enthalpy rises. */
double kvh_enthalpy_top(const kvh_module *module);

/* A problem with no location yet. */
void kvh_problem_clear(kvh_problem *problem);

#endif
