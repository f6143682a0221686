// Numbers for reading: 6 significant digits in the tables, engineering
// notation on the plots' axes. The exact value (every digit that tells the
// double apart) is String(v), which the table shows on demand and the CSV
// and the copy always hold.

const SUPERSCRIPT = { "-": "\u207b", 0: "\u2070", 1: "\u00b9", 2: "\u00b2", 3: "\u00b3", 4: "\u2074", 5: "\u2075", 6: "\u2076", 7: "\u2077", 8: "\u2078", 9: "\u2079" };

const superscript = (n) => [...String(n)].map((c) => SUPERSCRIPT[c]).join("");

// m x 10^e as "1.5×10⁻⁴".
const timesTen = (mantissa, e) => `${mantissa}\u00d710${superscript(e)}`;

const exact = (v) => String(v);

// 6 significant digits as C's %.6g and the evaluator's table write them,
// with the power of ten written out: 0.0292219, 28.8501, 300, 0.000340882,
// 4.1×10⁻⁵.
export function sixDigits(v) {
  if (!Number.isFinite(v)) {
    return exact(v);
  }
  const [mantissa, exponent] = v.toExponential(5).split("e");
  const e = Number(exponent);
  if (e < -4 || e >= 6) {
    return timesTen(dropZeros(mantissa), e);
  }
  return dropZeros(v.toPrecision(6));
}

// "1.50000" as "1.5", "300.000" as "300".
const dropZeros = (text) => (text.includes(".") ? text.replace(/\.?0+$/, "") : text);

export { exact };

// An axis' tick labels, all with the digits the step between ticks needs:
// plain from 0.001 up to 10 000 (0.0295, 1200), else each tick as a
// mantissa and the axis' own power of ten (4.5×10⁻⁵, never 4.500000E-5).
export function tickLabels(values) {
  const finite = values.filter(Number.isFinite);
  if (finite.length === 0) {
    return values.map(String);
  }
  const largest = Math.max(...finite.map(Math.abs));
  // The usual step: an axis' first or last tick may sit closer, at a bound.
  const steps = finite
    .slice(1)
    .map((v, k) => Math.abs(v - finite[k]))
    .filter((d) => d > 0)
    .sort((a, b) => a - b);
  const step = steps.length > 0 ? steps[Math.floor(steps.length / 2)] : largest || 1;
  const stepPower = Math.floor(Math.log10(step) + 1e-9);
  // A tick that rounding left a hair off zero is zero.
  const clean = (v) => (Math.abs(v) < step * 1e-6 ? 0 : v);
  if (largest === 0 || (largest >= 1e-3 && largest < 1e4)) {
    const decimals = Math.min(20, Math.max(0, -stepPower));
    return values.map((v) => (Number.isFinite(v) ? clean(v).toFixed(decimals) : String(v)));
  }
  const e = Math.floor(Math.log10(largest) + 1e-9);
  const decimals = Math.min(20, Math.max(0, e - stepPower));
  return values.map((v) => {
    if (!Number.isFinite(v)) {
      return String(v);
    }
    return clean(v) === 0 ? "0" : timesTen((v / 10 ** e).toFixed(decimals), e);
  });
}
