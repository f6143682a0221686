/* A C host that loads the kavendil module at run time and looks its five
 * routines up by name (kavendil_values.h), then asks for the enthalpy of
 * air at 400 K: by value, and by the raw call a simulator makes, with the
 * host's own vectors and 1-based positions.
 *
 *   cc -I/opt/kavendil/include -o c-runtime-load main.c -ldl
 *   ./c-runtime-load /opt/kavendil/lib/kavendil.so
 *
 * Without an argument it loads ./kavendil.so. On Windows kavendil_load
 * calls LoadLibrary and GetProcAddress instead (windows.c). */
#include <stdio.h>

#include "kavendil_values.h"

int main(int argc, char **argv) {
  kavendil_module module;
  if (!kavendil_load(&module, argc > 1 ? argv[1] : "./kavendil.so")) {
    fprintf(stderr, "%s\n", module.error); /* no module, or an export missing */
    return 1;
  }

  /* Values in, value out. */
  printf("H = %.17g kJ/mol\n", kavendil_module_enthalpy(&module, 400.0, 0.79, 0.21, 2));

  /* The raw call through the looked-up address: the same bits. */
  double X[8] = {0, 0, 0, 0, 400.0, 0.0, 0.79, 0.21}; /* T at 5, z at 7 and 8 */
  double Y[4] = {0};
  int64_t IDX[3] = {5, 6, 7}, IOUT = 3, N = 2;
  module.routines.enthalpy(X, &N, Y, NULL, IDX, &IOUT, NULL);
  printf("H = %.17g kJ/mol\n", Y[2]); /* Y(3) */
  kavendil_unload(&module);
  return 0;
}
