/* The same host on Windows: loads kavendil.dll at run time with LoadLibrary,
 * looks a routine up with GetProcAddress and calls it; here the molar mass of
 * air. Build it with `cl /I include windows.c` or
 * `x86_64-w64-mingw32-gcc -I include -o host.exe windows.c` (include/ of the
 * zip or the installed tree), and put kavendil.dll beside host.exe. */
#include <stdio.h>
#include <windows.h>

#include "kavendil.h"

int main(void) {
  HMODULE module = LoadLibraryA("kavendil.dll");
  if (module == NULL) {
    fprintf(stderr, "kavendil.dll: LoadLibrary failed, error %lu\n", GetLastError());
    return 1;
  }
  kavendil_routine molar_mass =
      (kavendil_routine)(void (*)(void))GetProcAddress(module, "XT48IF_PUAVMOLW");
  if (molar_mass == NULL) {
    fprintf(stderr, "XT48IF_PUAVMOLW not found\n");
    return 1;
  }
  double X[3] = {0.0, 0.79, 0.21}; /* z(N2) at position 2, z(O2) at 3 */
  double Y[2] = {0.0, 0.0};
  int64_t IDX[1] = {2}, IOUT = 2;
  molar_mass(X, NULL, Y, NULL, IDX, &IOUT, NULL);
  printf("M = %.17g g/mol\n", Y[1]); /* Y(2): 28.850060000000003 */
  FreeLibrary(module);
  return 0;
}
