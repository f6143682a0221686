/* The dense grids of molar mass, cp and cv, inside the host library: the
 * verification reader asks for their digests, on threads. */
#ifndef KAVENDIL_HOST_DENSE_GRID_H
#define KAVENDIL_HOST_DENSE_GRID_H

#include "kavendil_host.h"

enum { KVH_GRIDS = 3 };

/* Whether an export has a dense grid. */
int kvh_has_grid(int property);

/* The digests of n grids (properties[k]'s into digests[k]), each grid on a
 * thread of its own while threads allow (threads < 1: as many as the
 * process may run on). 0, or -1 when memory ran out. */
int kvh_dense_grid_digests(const kvh_module *module, const int *properties, int n, int threads,
                           unsigned char (*digests)[32]);

#endif
