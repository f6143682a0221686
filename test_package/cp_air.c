/* The heat capacity of air (0.79 N2, 0.21 O2) at 300 K from the packaged
 * module, against the bits of the correlation evaluated on its own: each
 * component's cubic in nested form, then the fraction-weighted sum. */
#include "kavendil.h"

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const double x[4] = {300.0, 0.0, 0.79, 0.21}; /* T, second input, z_N2, z_O2 */
  const int64_t positions[3] = {1, 2, 3};
  const int64_t count = 2;
  const int64_t result_position = 1;
  double cp = 0.0;
  XT48IF_PUGHCAPM(x, &count, &cp, NULL, positions, &result_position, NULL);

  const uint64_t expected = UINT64_C(0x3f9dec55faf08dfe); /* 0.029221862260000002 */
  uint64_t bits;
  memcpy(&bits, &cp, sizeof bits);
  if (bits != expected) {
    printf("cp(300 K, air) = %.17g (0x%016" PRIx64 "), expected 0x%016" PRIx64 "\n", cp, bits,
           expected);
    return 1;
  }
  printf("cp(300 K, air) = %.17g kJ/(mol K): the expected bits\n", cp);
  return 0;
}
