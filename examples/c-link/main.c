/* A C host linked against the kavendil module at build time: it calls the
 * exports by their names as it calls any library, here for air at a few
 * temperatures. The host vectors hold the state the way a simulator keeps
 * it; only the positions tell the routines where to look.
 *
 *   cc -I/opt/kavendil/include -o c-link main.c /opt/kavendil/lib/kavendil.so \
 *      -Wl,-rpath,/opt/kavendil/lib
 *   (or: cc main.c $(pkg-config --cflags --libs kavendil), see the README) */
#include <stdio.h>

#include "kavendil.h"

int main(void) {
  /* X = (T, pressure, z_N2, z_O2): the pressure is a second state input
   * that no routine reads. Results go to Y(1) ... Y(5). */
  double X[4] = {0.0, 101325.0, 0.79, 0.21};
  double Y[5] = {0};
  const int64_t state[3] = {1, 2, 3}, composition[1] = {3};
  const int64_t out[5] = {1, 2, 3, 4, 5};
  const int64_t N = 2;

  XT48IF_PUAVMOLW(X, &N, Y, NULL, composition, &out[0], NULL);
  printf("air: M = %.6f g/mol\n", Y[0]);
  printf("%8s %14s %14s %14s\n", "T [K]", "cp [kJ/mol K]", "cv [kJ/mol K]", "H [kJ/mol]");
  const double temperatures[] = {250.0, 300.0, 400.0, 600.0};
  for (size_t i = 0; i < sizeof temperatures / sizeof temperatures[0]; ++i) {
    X[0] = temperatures[i];
    XT48IF_PUGHCAPM(X, &N, Y, NULL, state, &out[1], NULL);
    XT48IF_PUGHCAPMCV(X, &N, Y, NULL, state, &out[2], NULL);
    XT48IF_PUGENTHM(X, &N, Y, NULL, state, &out[3], NULL);
    printf("%8.2f %14.8f %14.8f %14.8f\n", X[0], Y[1], Y[2], Y[3]);
  }
  return 0;
}
