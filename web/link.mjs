// The page's state in its link: ?T=200:1200:10&Tmu=63:80:0.5&zN2=0.79
// &basis=molar&properties=M,cp,cv,H,mu&verify=1. Each parameter is taken
// only as written: a length cap first, then one linear pattern; anything
// else is an error for its field, never rewritten or dropped. Case matters
// (basis=MASS is refused), a key may appear once, and an unknown key is an
// error of the link.

// The field each parameter fills, its cap in characters and its pattern.
// A temperature's or the fraction's text is checked here only for what a
// field cannot hold (spaces, control characters); its syntax is the
// form's, with the form's messages. Their cap (null here) is the longest
// text the library reads, which readLink is given.
const PRINTABLE = /^[!-~]*$/;
// Longer than any value the pattern takes, short enough to quote.
const SHORT = 64;
const PARAMETERS = {
  T: { field: "T", cap: null, pattern: PRINTABLE },
  Tmu: { field: "Tmu", cap: null, pattern: PRINTABLE },
  zN2: { field: "zN2", cap: null, pattern: PRINTABLE },
  basis: { field: "basis", cap: SHORT, pattern: /^(?:molar|mass)$/ },
  properties: { field: "properties", cap: SHORT, pattern: /^(?:M|cp|cv|H|mu)(?:,(?:M|cp|cv|H|mu))*$/ },
  verify: { field: "verify", cap: SHORT, pattern: /^1$/ },
};

const WHY = {
  T: "spaces or control characters in a temperature",
  Tmu: "spaces or control characters in a temperature",
  zN2: "spaces or control characters in a number",
  basis: "not molar or mass",
  properties: "not a list of M, cp, cv, H, mu",
  verify: "not 1",
};

// A value as a message quotes it: control characters escaped, so that a
// newline shows as \n, and cut to a readable length.
export function quoted(text) {
  const shown = text.length > 40 ? `${text.slice(0, 40)}...` : text;
  return `'${shown.replace(/[\u0000-\u001f\u007f\\']/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`).replace(/\\u000a/g, "\\n")}'`;
}

// The query as { values: {field: text}, errors: {field: message} }; the
// link's own faults (too long, an unknown key) under errors.link. maxText:
// the longest temperature or number text the library reads (its maxText).
export function readLink(search, maxText) {
  if (!Number.isSafeInteger(maxText) || maxText < 1) {
    throw new TypeError(`maxText: a positive integer expected, got ${maxText}`);
  }
  const values = {};
  const errors = {};
  // Splitting the query is linear in its length; each value is capped
  // before any pattern reads it.
  const query = search.startsWith("?") ? search.slice(1) : search;
  const seen = new Set();
  for (const [key, text] of new URLSearchParams(query)) {
    const parameter = Object.hasOwn(PARAMETERS, key) ? PARAMETERS[key] : null;
    if (parameter === null) {
      errors.link = `the link has an unknown parameter ${quoted(key)} (the page takes ${Object.keys(PARAMETERS).join(", ")})`;
      continue;
    }
    const { field, pattern } = parameter;
    const cap = parameter.cap ?? maxText;
    if (seen.has(key)) {
      errors[field] = `${key} appears more than once in the link`;
      continue;
    }
    seen.add(key);
    values[field] = text;
    if (text.length > cap) {
      errors[field] = `${key}: ${text.length} characters, longer than the ${cap} the page takes`;
    } else if (!pattern.test(text)) {
      errors[field] = `${key} = ${quoted(text)}: ${WHY[key]}`;
    } else if (key === "properties" && new Set(text.split(",")).size !== text.split(",").length) {
      errors[field] = `properties = ${quoted(text)}: a property named twice`;
    }
  }
  return { values, errors };
}

// The query of a state the form holds, in a fixed order.
export function writeLink(state) {
  const params = new URLSearchParams({
    T: state.T,
    Tmu: state.Tmu,
    zN2: state.zN2,
    basis: state.basis,
    properties: state.properties.join(","),
  });
  if (state.verify) {
    params.set("verify", "1");
  }
  return `?${params}`;
}
