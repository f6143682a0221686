// Viscosity of the nitrogen-oxygen mixture, Pa s, over the first n components:
//   log10 mu_i = B_i (1/T - 1/T0_i)         mu_i in mPa s
//   mu = (sum_i mu_i z_i) * 0.001
// A liquid-phase correlation (triple point to a little above the normal
// boiling point); in the gas it is far off and falls as T rises. A count of 0
// or below gives +0 without reading T; a count above 2 sums the two rows of
// the table and reads no third fraction.
#include "c_runtime_pow.h"
#include "properties.h"

namespace kavendil {
namespace {

// B and T0 (K) are the single-precision values of 90.3, 46.14, 85.68 and 51.5
// widened to double.
struct Andrade {
  double B, T0;
};
constexpr Andrade correlations[component_rows] = {
    {90.30000305175781, 46.13999938964844}, // 1, nitrogen
    {85.68000030517578, 51.5},              // 2, oxygen
};
static_assert(correlations[0].B == double(90.3f) && correlations[0].T0 == double(46.14f));
static_assert(correlations[1].B == double(85.68f) && correlations[1].T0 == double(51.5f));

constexpr double base = 10.0;
constexpr double millipascal_to_pascal = 0.001;

// log10 mu = (1/T - 1/T0) * B: the reciprocal difference first, then the
// product.
double exponent(const Andrade &row, double r) { return (r - 1.0 / row.T0) * row.B; }

} // namespace

void PUGVISC(const double *T, const double * /*S2*/, const double *Z, const std::int64_t *N,
             double *RES, void * /*ARG7*/) {
  const std::int64_t n = *N;
  // The two rows written out rather than looped over: a loop keeps its index
  // in saved registers across each call of pow. A count above 2 sums both.
  double S = 0.0;
  if (n >= 1) {
    const double r = 1.0 / *T;
    S += c_runtime_pow(base, exponent(correlations[0], r)) * Z[0];
    if (n >= 2) {
      S += c_runtime_pow(base, exponent(correlations[1], r)) * Z[1];
    }
  }
  *RES = S * millipascal_to_pascal;
}

} // namespace kavendil
