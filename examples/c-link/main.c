/* A C host linked against the kavendil module at build time: it calls the
 * exports as it calls any library, here for air at a few temperatures:
 * through the values API of kavendil_values.h, then once by the raw call.
 *
 *   cc -I/opt/kavendil/include -o c-link main.c /opt/kavendil/lib/kavendil.so \
 *      -Wl,-rpath,/opt/kavendil/lib
 *   (or: cc main.c $(pkg-config --cflags --libs kavendil), see the README) */
#include <stdio.h>

#include "kavendil_values.h"

int main(void) {
  /* Values in, value out: kavendil_values.h fills the host vectors. */
  printf("air: M = %.6f g/mol\n", kavendil_molar_mass(0.79, 0.21));
  printf("%8s %14s %14s %14s\n", "T [K]", "cp [kJ/mol K]", "cv [kJ/mol K]", "H [kJ/mol]");
  const double temperatures[] = {250.0, 300.0, 400.0, 600.0};
  for (size_t i = 0; i < sizeof temperatures / sizeof temperatures[0]; ++i) {
    const kavendil_properties air = kavendil_all(temperatures[i], 0.79, 0.21, 2);
    printf("%8.2f %14.8f %14.8f %14.8f\n", temperatures[i], air.cp, air.cv, air.enthalpy);
  }

  /* The raw call, as a simulator makes it. X = (T, pressure, z_N2, z_O2):
   * the pressure is a second state input that no routine reads; only the
   * positions tell the routine where to look. The result goes to Y(2). */
  double X[4] = {400.0, 101325.0, 0.79, 0.21};
  double Y[2] = {0};
  const int64_t state[3] = {1, 2, 3}, out = 2, N = 2;
  XT48IF_PUGENTHM(X, &N, Y, NULL, state, &out, NULL);
  printf("raw call: H(400 K) = %.8f kJ/mol\n", Y[1]);
  return 0;
}
