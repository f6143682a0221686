/* A C host that loads the kavendil module at run time, looks one routine up
 * by name and calls it as a simulator does: the enthalpy of air at 400 K,
 * with the host's own vectors and 1-based positions.
 *
 *   cc -I/opt/kavendil/include -o c-runtime-load main.c -ldl
 *   ./c-runtime-load /opt/kavendil/lib/kavendil.so
 *
 * Without an argument it loads ./kavendil.so. On Windows the same steps are
 * LoadLibraryA("kavendil.dll") and GetProcAddress. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "kavendil.h"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "./kavendil.so";
  void *module = dlopen(path, RTLD_NOW);
  if (!module) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  void *address = dlsym(module, "XT48IF_PUGENTHM");
  if (!address) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  kavendil_routine enthalpy;
  memcpy(&enthalpy, &address, sizeof enthalpy); /* C has no cast from void * to a function */

  double X[8] = {0, 0, 0, 0, 400.0, 0.0, 0.79, 0.21}; /* T at 5, z at 7 and 8 */
  double Y[4] = {0};
  int64_t IDX[3] = {5, 6, 7}, IOUT = 3, N = 2;
  enthalpy(X, &N, Y, NULL, IDX, &IOUT, NULL);
  printf("H = %.17g kJ/mol\n", Y[2]); /* Y(3) */
  dlclose(module);
  return 0;
}
