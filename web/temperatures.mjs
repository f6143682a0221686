// ADAPTER, to go when the JavaScript package exposes the host library's
// kvh_temperatures_parse and kvh_temperature_at: the same syntax, limits and
// messages, written here only until then. Nothing else in the page parses
// temperatures.
//
// One temperature, or START:STOP:STEP with STOP included when a step lands
// on it within rounding. Every pattern below is linear (no nested or
// adjacent repeats that can share a digit) and the text is capped first, so
// a hostile text costs no more than a short one.

export const MAX_TEXT = 256;
const LANDING = 1e-9;

const DECIMAL = /^-?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?$/;
const NOT_FINITE = /^-?(?:inf|infinity|nan)$/i;

// The shortest decimal that reads back as the same double, as the
// library's messages write a number.
export function formatNumber(v) {
  if (Number.isNaN(v)) {
    return "nan";
  }
  if (!Number.isFinite(v)) {
    return v < 0 ? "-inf" : "inf";
  }
  return String(v).replace(/e\+?/, "e");
}

// A double from text, or why the text is not one: the plain decimal forms
// (no "+" in front, no spaces, no hexadecimal, binary or octal), and nan
// and inf, for the caller to name the value that is not finite.
export function parseNumber(text) {
  if (NOT_FINITE.test(text)) {
    return { value: /nan/i.test(text) ? NaN : text.startsWith("-") ? -Infinity : Infinity };
  }
  if (text.length > MAX_TEXT || !DECIMAL.test(text)) {
    return { why: "not a number" };
  }
  const value = Number(text);
  if (!Number.isFinite(value) || (value === 0 && /[1-9]/.test(text.replace(/[eE].*$/, "")))) {
    return { why: "beyond the range of a double" };
  }
  return { value };
}

// { start, step, stop, rows, stopOnStep } or { error }; at most maxRows rows,
// exactly: a range of maxRows rows is taken, one more is refused.
export function parseTemperatures(text, maxRows) {
  if (text.length > MAX_TEXT) {
    return { error: `temperature text of ${text.length} characters is longer than ${MAX_TEXT}` };
  }
  const parts = text.split(":");
  const range = parts.length !== 1;
  const what = `${range ? "temperature range" : "temperature"} '${text}'`;
  if (range && parts.length !== 3) {
    return { error: `${what} is not START:STOP:STEP` };
  }
  const names = ["START", "STOP", "STEP"];
  const v = [];
  for (const [k, part] of parts.entries()) {
    const { value, why } = parseNumber(part);
    if (why) {
      return { error: `${what}${range ? `: ${names[k]}` : ""} is ${why}` };
    }
    if (range && !Number.isFinite(value)) {
      return { error: `${names[k]} = ${formatNumber(value)}: not a finite number` };
    }
    v.push(value);
  }
  if (!range) {
    const T = v[0];
    if (!Number.isFinite(T)) {
      return { error: `T = ${formatNumber(T)}: not a finite number` };
    }
    if (!(T > 0)) {
      return { error: `T = ${formatNumber(T)} K: a temperature must lie above 0 K` };
    }
    return { start: T, step: 0, stop: T, rows: 1, stopOnStep: false };
  }
  const [start, stop, step] = v;
  const steps = (stop - start) / step;
  if (step === 0) {
    return { error: `${what} has a step of zero` };
  }
  if (steps < 0) {
    return { error: `${what} is empty: the step points away from STOP` };
  }
  // Only a count of steps below the limit fits an integer; the limit is
  // then on the rows themselves, the last one included.
  const last = steps < maxRows ? Math.floor(steps + LANDING) : Infinity;
  if (last + 1 > maxRows) {
    return { error: `${what} has more than ${maxRows} rows` };
  }
  if (!(start > 0) || !(stop > 0)) {
    return { error: `${what} reaches 0 K or below` };
  }
  return { start, step, stop, rows: last + 1, stopOnStep: Math.abs(steps - last) <= LANDING };
}

export function temperatureAt(t, row) {
  return t.stopOnStep && row === t.rows - 1 ? t.stop : t.start + row * t.step;
}

export function temperaturesOf(t) {
  return Float64Array.from({ length: t.rows }, (_, row) => temperatureAt(t, row));
}
