// The N2 fraction's text as a number: the decimal forms only (no "+" in
// front, no spaces, no hexadecimal, binary or octal), and nan and inf, for
// the library's checks to name the value that is not finite. The
// temperatures' texts are read by the library itself (temperatures() of the
// JavaScript package); the library reads no fraction from text, so this is
// the page's one reader of a number. The text is capped before the one
// linear pattern reads it.

// The longest fraction (and, in a link, temperature) text the page reads:
// as long as the longest temperature text the library reads.
export const MAX_TEXT = 256;

const DECIMAL = /^-?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?$/;
const NOT_FINITE = /^-?(?:inf|infinity|nan)$/i;

// { value } or { why }.
export function parseNumber(text) {
  if (text.length <= 10 && NOT_FINITE.test(text)) {
    return { value: /nan/i.test(text) ? NaN : text.startsWith("-") ? -Infinity : Infinity };
  }
  if (text.length > MAX_TEXT || !DECIMAL.test(text)) {
    return { why: "not a number" };
  }
  const value = Number(text);
  // Beyond a double either way: too large, or a non-zero that reads as 0.
  if (!Number.isFinite(value) || (value === 0 && /[1-9]/.test(text.replace(/[eE].*$/, "")))) {
    return { why: "beyond the range of a double" };
  }
  return { value };
}
