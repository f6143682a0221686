/* Built with the host's flags alone (not the module's strict arithmetic):
 * exits 0 when those flags contract a * b + c into one fused multiply-add.
 * 0.1 * 10 rounds to exactly 1, so the separately rounded sum is 0 and the
 * fused one 2^-54 + 2^-56 (5.55e-17). If the host's flags contract here but
 * the module's results do not move, the module is protected from them. */
#include <stdio.h>

static volatile double a = 0.1, b = 10.0, c = -1.0;

int main(void) {
  const double x = a, y = b, z = c;
  const double r = x * y + z;
  if (r == 0.0) {
    printf("the host's flags did not contract 0.1 * 10 - 1 (got 0): this build tests nothing\n");
    return 1;
  }
  printf("0.1 * 10 - 1 = %a: contracted into a fused multiply-add\n", r);
  return 0;
}
