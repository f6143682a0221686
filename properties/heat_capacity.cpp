// Molar heat capacity at constant pressure of the nitrogen-oxygen mixture,
// kJ/(mol K), and the same less a fixed constant for the constant-volume
// export. One cubic per component, weighted by the mole fractions:
//   c_i(T) = ((d_i T + c_i) T + b_i) T + a_i
//   Cp     = c_1(T) z1 + c_2(T) z2
//   Cv     = Cp - 0.00813433
// The cubics follow the ideal gas within about 0.5 % from 250 K to 1100 K;
// they are evaluated at any T, without clipping.
#include "properties.h"

namespace kavendil {
namespace {

// c(T) = a + b T + c T^2 + d T^3, kJ/(mol K); the nearest doubles of the
// decimals.
struct Cubic {
  double a, b, c, d;
};
constexpr Cubic cubics[component_rows] = {
    {0.03115, -1.356e-05, 2.679e-08, -1.168e-11}, // 1, nitrogen
    {0.028106, -3.68e-09, 1.745e-08, -1.065e-11}, // 2, oxygen
};

// Subtracted by the constant-volume variant (this value, not the gas constant).
constexpr double cv_offset = 0.00813433;

// Nested form from the cubic coefficient down; the order is fixed.
double horner(const Cubic &k, double T) { return ((k.d * T + k.c) * T + k.b) * T + k.a; }

// Each product first, then the sum, nitrogen term first.
double mixture_cp(const double *T, const double *Z) {
  const double t = *T;
  const double z1 = Z[0];
  const double z2 = Z[1];
  return horner(cubics[0], t) * z1 + horner(cubics[1], t) * z2;
}

} // namespace

void PUGHCAPM(const double *T, const double * /*S2*/, const double *Z, const std::int64_t * /*N*/,
              double *RES, void * /*ARG7*/) {
  *RES = mixture_cp(T, Z);
}

void PUGHCAPMCV(const double *T, const double * /*S2*/, const double *Z, const std::int64_t * /*N*/,
                double *RES, void * /*ARG7*/) {
  *RES = mixture_cp(T, Z) - cv_offset;
}

} // namespace kavendil
