// tests/behaviour/cases.txt through the JavaScript package: each case one
// call of a function of values with a single temperature, whose result,
// warnings and refusal must be the case's verdict and message, as the
// evaluator's runner requires of kavendil-eval. The file's header states the
// format.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { load } from "kavendil";

const k = await load();
let warnings = [];
k.onWarning = (text) => warnings.push(text);

const functions = {
  "molar mass": (T, z, options) => k.molarMass(z, options),
  enthalpy: (T, z, options) => k.enthalpy(T, z, options),
  cp: (T, z, options) => k.cp(T, z, options),
  cv: (T, z, options) => k.cv(T, z, options),
  viscosity: (T, z, options) => k.viscosity(T, z, options),
  "temperature from enthalpy": (h, z, options) => k.temperatureFromEnthalpy(h, z, options),
};

// An argument as the table writes it: a decimal, nan, inf, -inf, or a
// quoted text, which stays a string.
function argument(text) {
  const quoted = /^'(.*)'$/.exec(text);
  if (quoted) {
    return quoted[1];
  }
  const special = { nan: NaN, inf: Infinity, "-inf": -Infinity };
  if (Object.hasOwn(special, text)) {
    return special[text];
  }
  assert.match(text, /^-?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/, `not a decimal: ${text}`);
  return Number(text);
}

function readCases(file) {
  return readFileSync(file, "utf8")
    .split("\n")
    .map((line, i) => ({ line, number: i + 1 }))
    .filter(({ line }) => !/^[ \t]*(#|$)/.test(line))
    .map(({ line, number }) => {
      const fields = line.split("|").map((f) => f.trim());
      if (fields.length === 7) {
        fields.push("");
      }
      assert.equal(fields.length, 8, `line ${number}: not eight fields: ${line}`);
      const [property, T, z1, z2, count, basis, verdict, message] = fields;
      assert.match(verdict, /^(value|warning|refused)$/, `line ${number}`);
      assert.ok(Object.hasOwn(functions, property), `line ${number}: no property '${property}'`);
      return { line, number, property, T, z1, z2, count, basis, verdict, message };
    });
}

test("every behaviour case gives its verdict and message", () => {
  const cases = readCases(process.env.KAVENDIL_BEHAVIOUR);
  assert.ok(cases.length > 0);
  const failures = [];
  for (const c of cases) {
    const where = `cases.txt:${c.number}: ${c.line}`;
    warnings = [];
    let value;
    let error = null;
    try {
      const options = { count: argument(c.count), basis: c.basis };
      value = functions[c.property](argument(c.T), [argument(c.z1), argument(c.z2)], options);
    } catch (e) {
      error = e;
    }
    if (c.verdict === "refused") {
      const wanted = c.message === "*" ? TypeError : RangeError;
      if (!(error instanceof wanted) || (c.message !== "*" && error.message !== c.message)) {
        failures.push(`${where}\n  got ${error ? `${error.name}: ${error.message}` : `the value ${value}`}`);
      } else if (warnings.length !== 0) {
        failures.push(`${where}\n  refused, but warned: ${warnings}`);
      }
      continue;
    }
    const expected = c.verdict === "warning" ? [c.message] : [];
    if (error !== null || typeof value !== "number") {
      failures.push(`${where}\n  got ${error ? `${error.name}: ${error.message}` : value}`);
    } else if (JSON.stringify(warnings) !== JSON.stringify(expected)) {
      failures.push(`${where}\n  warnings ${JSON.stringify(warnings)}, not ${JSON.stringify(expected)}`);
    }
  }
  assert.deepEqual(failures, []);
});
