// The web page's rules that need no browser: the temperatures' syntax and
// its exact row limit, the link's strict parameters, and the numbers as the
// page writes them for reading. Run with `node --test`.
import assert from "node:assert/strict";
import { test } from "node:test";

import { sixDigits, shortTemperature, tickLabels } from "../../web/format.mjs";
import { quoted, readLink, writeLink } from "../../web/link.mjs";
import { MAX_TEXT, parseNumber, parseTemperatures, temperaturesOf } from "../../web/temperatures.mjs";

test("temperatures: the rows of a range, STOP included when a step lands on it", () => {
  const cases = [
    // text, rows, first, last
    ["300", 1, 300, 300],
    ["200:1200:10", 101, 200, 1200],
    ["1:2:0.1", 11, 1, 2], // 10 steps of 0.1 land on 2 within rounding: 2 itself
    ["1:2.05:0.1", 11, 1, 1 + 10 * 0.1], // STOP between steps: not a row
    ["300:200:-10", 11, 300, 200],
    ["5:5:1", 1, 5, 5],
    ["1e2:2E2:.5e2", 3, 100, 200],
  ];
  for (const [text, rows, first, last] of cases) {
    const t = parseTemperatures(text, 10000);
    assert.equal(t.error, undefined, text);
    const T = temperaturesOf(t);
    assert.equal(T.length, rows, text);
    assert.equal(T[0], first, text);
    assert.equal(T[T.length - 1], last, text);
  }
});

test("temperatures: the row limit is exact", () => {
  // 1 to 10000 in steps of 1: 10000 rows, the limit itself.
  assert.equal(parseTemperatures("1:10000:1", 10000).rows, 10000);
  // 9999.99999999999 steps round up to 10000 within the landing: 10001 rows.
  assert.equal(parseTemperatures("1:10000.99999999999:1", 10000).error,
               "temperature range '1:10000.99999999999:1' has more than 10000 rows");
  assert.equal(parseTemperatures("1:10001:1", 10000).error,
               "temperature range '1:10001:1' has more than 10000 rows");
  assert.equal(parseTemperatures("1:1e300:1e-300", 10000).error,
               "temperature range '1:1e300:1e-300' has more than 10000 rows");
});

test("temperatures: what is refused, and why", () => {
  const cases = [
    ["-5", "T = -5 K: a temperature must lie above 0 K"],
    ["0", "T = 0 K: a temperature must lie above 0 K"],
    ["nan", "T = nan: not a finite number"],
    ["-inf", "T = -inf: not a finite number"],
    ["1e999", "temperature '1e999' is beyond the range of a double"],
    ["", "temperature '' is not a number"],
    ["300\n400", "temperature '300\n400' is not a number"],
    [" 300", "temperature ' 300' is not a number"],
    ["+300", "temperature '+300' is not a number"],
    ["0x1", "temperature '0x1' is not a number"],
    ["0b1", "temperature '0b1' is not a number"],
    ["0o1", "temperature '0o1' is not a number"],
    ["1e", "temperature '1e' is not a number"],
    ["300K", "temperature '300K' is not a number"],
    ["1:2", "temperature range '1:2' is not START:STOP:STEP"],
    ["1:2:3:4", "temperature range '1:2:3:4' is not START:STOP:STEP"],
    ["1:x:1", "temperature range '1:x:1': STOP is not a number"],
    ["1:inf:1", "STOP = inf: not a finite number"],
    ["1:2:0", "temperature range '1:2:0' has a step of zero"],
    ["300:200:10", "temperature range '300:200:10' is empty: the step points away from STOP"],
    ["-10:10:1", "temperature range '-10:10:1' reaches 0 K or below"],
  ];
  for (const [text, message] of cases) {
    assert.equal(parseTemperatures(text, 10000).error, message, JSON.stringify(text));
  }
});

test("temperatures: a hostile text is refused at once, by its length", () => {
  const text = `${"9".repeat(60000)}x`;
  const started = performance.now();
  assert.equal(parseTemperatures(text, 10000).error,
               `temperature text of 60001 characters is longer than ${MAX_TEXT}`);
  // Digits that fill the cap but end badly: the patterns stay linear.
  const capped = `${"9".repeat(MAX_TEXT - 1)}x`;
  assert.match(parseTemperatures(capped, 10000).error, /is not a number$/);
  assert.ok(performance.now() - started < 50);
});

test("numbers: the decimal forms only", () => {
  assert.deepEqual(parseNumber("0.79"), { value: 0.79 });
  assert.deepEqual(parseNumber("1."), { value: 1 });
  assert.deepEqual(parseNumber(".5"), { value: 0.5 });
  assert.deepEqual(parseNumber("-0"), { value: -0 });
  for (const text of ["0x1", "0b1", "0o1", "1_0", "Infinity1", "", "1,5", "½"]) {
    assert.deepEqual(parseNumber(text), { why: "not a number" }, text);
  }
  assert.deepEqual(parseNumber("1e-400"), { why: "beyond the range of a double" });
  assert.ok(Number.isNaN(parseNumber("NaN").value));
});

test("link: a state the page can take", () => {
  const { values, errors } = readLink("?T=200%3A1200%3A10&Tmu=63:80:1&zN2=0.79&basis=mass&properties=cp,H&verify=1");
  assert.deepEqual(errors, {});
  assert.deepEqual(values, { T: "200:1200:10", Tmu: "63:80:1", zN2: "0.79", basis: "mass", properties: "cp,H", verify: "1" });
  const state = { T: "300", Tmu: "70", zN2: "1", basis: "molar", properties: ["M", "mu"], verify: false };
  assert.equal(writeLink(state), "?T=300&Tmu=70&zN2=1&basis=molar&properties=M%2Cmu");
  assert.deepEqual(readLink(writeLink(state)).values, { T: "300", Tmu: "70", zN2: "1", basis: "molar", properties: "M,mu" });
});

test("link: what the page cannot take is an error for its field, never dropped", () => {
  const cases = [
    ["?T=300%0A400", "T", "T = '300\\n400': spaces or control characters in a temperature"],
    ["?T=300%20", "T", "T = '300 ': spaces or control characters in a temperature"],
    ["?basis=MASS", "basis", "basis = 'MASS': not molar or mass"],
    ["?basis=", "basis", "basis = '': not molar or mass"],
    ["?properties=cp,rho", "properties", "properties = 'cp,rho': not a list of M, cp, cv, H, mu"],
    ["?properties=CP", "properties", "properties = 'CP': not a list of M, cp, cv, H, mu"],
    ["?properties=cp,,H", "properties", "properties = 'cp,,H': not a list of M, cp, cv, H, mu"],
    ["?properties=cp,cp", "properties", "properties = 'cp,cp': a property named twice"],
    ["?T=300&T=400", "T", "T appears more than once in the link"],
    ["?zN2=0.5&zN2=0.5", "zN2", "zN2 appears more than once in the link"],
    ["?verify=yes", "verify", "verify = 'yes': not 1"],
    ["?zN2=0.79&colour=red", "link", "the link has an unknown parameter 'colour' (the page takes T, Tmu, zN2, basis, properties, verify)"],
  ];
  for (const [query, field, message] of cases) {
    const { errors } = readLink(query);
    assert.deepEqual(errors, { [field]: message }, query);
  }
  // The value stays, for the field to show.
  assert.equal(readLink("?zN2=0x1").values.zN2, "0x1");
});

test("link: a hostile value is refused by its length, at once", () => {
  const started = performance.now();
  const { values, errors } = readLink(`?T=${"9".repeat(60000)}x`);
  assert.equal(errors.T, `T: 60001 characters, longer than the ${MAX_TEXT} the page takes`);
  assert.equal(values.T.length, 60001);
  assert.ok(performance.now() - started < 50);
  assert.equal(quoted("a\u0001b"), "'a\\u0001b'");
  assert.equal(quoted("x".repeat(50)), `'${"x".repeat(40)}...'`);
});

test("six significant digits, and temperatures as typed", () => {
  const cases = [
    [0.029221862260000002, "0.0292219"],
    [28.850060000000003, "28.8501"],
    [-0.09198791148014415, "-0.0919879"],
    [0.00034088194795979754, "0.000340882"],
    [4.1e-5, "4.10000\u00d710\u207b\u2075"],
    [-2.5e-12, "-2.50000\u00d710\u207b\u00b9\u00b2"],
    [1234567.8, "1.23457\u00d710\u2076"],
    [999999.7, "1.00000\u00d710\u2076"],
    [0.001, "0.00100000"],
    [0, "0.00000"],
    [NaN, "NaN"],
  ];
  for (const [value, text] of cases) {
    assert.equal(sixDigits(value), text, String(value));
  }
  assert.equal(shortTemperature(300), "300");
  assert.equal(shortTemperature(1 + 2 * 0.1), "1.2");
  assert.equal(shortTemperature(63.5), "63.5");
});

test("axis labels in engineering notation", () => {
  const cases = [
    [[4e-5, 4.5e-5, 5e-5], ["4.0\u00d710\u207b\u2075", "4.5\u00d710\u207b\u2075", "5.0\u00d710\u207b\u2075"]],
    [[0.029, 0.0295, 0.03], ["0.0290", "0.0295", "0.0300"]],
    [[-5, 0, 5, 10], ["-5", "0", "5", "10"]],
    [[200, 400, 600], ["200", "400", "600"]],
    [[0.1 + 0.2 - 0.3, 0.1, 0.2], ["0.0", "0.1", "0.2"]],
    [[1e4, 2e4], ["1\u00d710\u2074", "2\u00d710\u2074"]],
    [[0.00016, 0.0002, 0.00024], ["1.6\u00d710\u207b\u2074", "2.0\u00d710\u207b\u2074", "2.4\u00d710\u207b\u2074"]],
  ];
  for (const [values, labels] of cases) {
    assert.deepEqual(tickLabels(values), labels, String(values));
  }
});
