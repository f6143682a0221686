// Checks of the values a caller hands to the functions of values, with the
// messages the Python package and the evaluator give for the same faults.

// A double as Python's repr writes it (nan, inf, 1.0, 1e-07), so that a
// message reads the same in every binding.
export function formatValue(v) {
  if (Number.isNaN(v)) {
    return "nan";
  }
  if (!Number.isFinite(v)) {
    return v > 0 ? "inf" : "-inf";
  }
  if (v === 0) {
    return Object.is(v, -0) ? "-0.0" : "0.0";
  }
  const [digits, exponent] = v.toExponential().split("e");
  const e = Number(exponent);
  if (e < -4 || e >= 16) {
    return `${digits}e${e < 0 ? "-" : "+"}${String(Math.abs(e)).padStart(2, "0")}`;
  }
  const fixed = String(v);
  return fixed.includes(".") ? fixed : `${fixed}.0`;
}

// The largest amount by which the fractions may miss a sum of 1.
export const SUM_TOLERANCE = 1e-6;

// The refusal of a non-finite value named `name` (as "T" or "T[3]").
export function notFinite(name, value) {
  return new RangeError(`${name} = ${formatValue(value)}: not a finite number`);
}

function finite(value, name) {
  if (typeof value !== "number") {
    throw new TypeError(`${name}: a number expected, got ${typeof value}`);
  }
  if (!Number.isFinite(value)) {
    throw notFinite(name, value);
  }
  return value;
}

// [z_N2, z_O2]: two finite fractions, each from 0 to 1, summing to 1.
export function checkComposition(z) {
  if (z === null || typeof z !== "object" || typeof z.length !== "number") {
    throw new TypeError("z: an array of two mole fractions [z_N2, z_O2] expected");
  }
  if (z.length !== 2) {
    throw new RangeError(`z: exactly two mole fractions [z_N2, z_O2] expected, got ${z.length}`);
  }
  const pair = [0, 1].map((k) => finite(z[k], `z[${k}]`));
  pair.forEach((v, k) => {
    if (v < 0 || v > 1) {
      throw new RangeError(`z[${k}] = ${formatValue(v)}: a mole fraction must lie between 0 and 1`);
    }
  });
  const sum = pair[0] + pair[1];
  if (Math.abs(sum - 1) > SUM_TOLERANCE) {
    throw new RangeError(
      `z = (${formatValue(pair[0])}, ${formatValue(pair[1])}): the mole fractions sum to ` +
        `${formatValue(sum)}, not 1 (within ${formatValue(SUM_TOLERANCE)})`,
    );
  }
  return pair;
}

export function checkTemperature(T) {
  return finite(T, "T");
}

// An array or typed array of temperatures as a Float64Array: a
// Float64Array as it is, unchecked; the elements of anything else each
// checked as they are copied.
export function temperatureArray(T) {
  if (T === null || typeof T !== "object" || typeof T.length !== "number") {
    throw new TypeError("T: a number, an array or a typed array of temperatures expected");
  }
  return T instanceof Float64Array ? T : Float64Array.from(T, (v, i) => finite(v, `T[${i}]`));
}

// An array or typed array of finite temperatures, as a Float64Array.
export function checkTemperatures(T) {
  const values = temperatureArray(T);
  for (let i = 0; i < values.length; ++i) {
    if (!Number.isFinite(values[i])) {
      throw notFinite(`T[${i}]`, values[i]);
    }
  }
  return values;
}

// The component count of the enthalpy and the viscosity: 0, 1 or 2.
export function checkCount(count) {
  if (!Number.isInteger(count)) {
    throw new TypeError(`count: an integer expected, got ${count}`);
  }
  if (count < 0 || count > 2) {
    throw new RangeError(`count = ${count} lies outside 0 to 2 (the number of components)`);
  }
  return count;
}
