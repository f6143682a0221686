/* The same host on Windows: kavendil_load loads kavendil.dll at run time
 * with LoadLibrary and looks the routines up with GetProcAddress; here the
 * molar mass of air, by value and by the raw call.
 * Build it with `cl /I include windows.c` or
 * `x86_64-w64-mingw32-gcc -I include -o host.exe windows.c` (include/ of the
 * zip or the installed tree), and put kavendil.dll beside host.exe. */
#include <stdio.h>

#include "kavendil_values.h"

int main(void) {
  kavendil_module module;
  if (!kavendil_load(&module, "kavendil.dll")) {
    fprintf(stderr, "%s\n", module.error);
    return 1;
  }
  printf("M = %.17g g/mol\n", kavendil_module_molar_mass(&module, 0.79, 0.21));

  double X[3] = {0.0, 0.79, 0.21}; /* z(N2) at position 2, z(O2) at 3 */
  double Y[2] = {0.0, 0.0};
  int64_t IDX[1] = {2}, IOUT = 2;
  module.routines.molar_mass(X, NULL, Y, NULL, IDX, &IOUT, NULL);
  printf("M = %.17g g/mol\n", Y[1]); /* Y(2): 28.850060000000003 */
  kavendil_unload(&module);
  return 0;
}
