// The web page's rules that need no browser: the link's strict parameters,
// and the numbers as the page writes them for reading. Run with `node
// --test`. (The syntax of a number and of the temperatures is the host
// library's, tested with it and in the page by browser_test.py.)
import assert from "node:assert/strict";
import { test } from "node:test";

import { sixDigits, tickLabels } from "../../web/format.mjs";
import { quoted, readLink, writeLink } from "../../web/link.mjs";
// The longest text the library reads is the page's to give; any cap shows
// that readLink keeps to the one it is given.
const CAP = 100;

test("link: a state the page can take", () => {
  const { values, errors } = readLink("?T=200%3A1200%3A10&Tmu=63:80:1&zN2=0.79&basis=mass&properties=cp,H&verify=1", CAP);
  assert.deepEqual(errors, {});
  assert.deepEqual(values, { T: "200:1200:10", Tmu: "63:80:1", zN2: "0.79", basis: "mass", properties: "cp,H", verify: "1" });
  const state = { T: "300", Tmu: "70", zN2: "1", basis: "molar", properties: ["M", "mu"], verify: false };
  assert.equal(writeLink(state), "?T=300&Tmu=70&zN2=1&basis=molar&properties=M%2Cmu");
  assert.deepEqual(readLink(writeLink(state), CAP).values, { T: "300", Tmu: "70", zN2: "1", basis: "molar", properties: "M,mu" });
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
    const { errors } = readLink(query, CAP);
    assert.deepEqual(errors, { [field]: message }, query);
  }
  // The value stays, for the field to show.
  assert.equal(readLink("?zN2=0x1", CAP).values.zN2, "0x1");
  // A text at the cap is the field's, one more is the link's error.
  assert.deepEqual(readLink(`?zN2=${"1".repeat(CAP)}`, CAP).errors, {});
  assert.deepEqual(readLink(`?zN2=${"1".repeat(CAP + 1)}`, CAP).errors, { zN2: `zN2: ${CAP + 1} characters, longer than the ${CAP} the page takes` });
  assert.throws(() => readLink("?T=300"), TypeError);
});

test("link: a hostile value is refused by its length, at once", () => {
  const started = performance.now();
  const { values, errors } = readLink(`?T=${"9".repeat(60000)}x`, CAP);
  assert.equal(errors.T, `T: 60001 characters, longer than the ${CAP} the page takes`);
  assert.equal(values.T.length, 60001);
  assert.ok(performance.now() - started < 50);
  assert.equal(quoted("a\u0001b"), "'a\\u0001b'");
  assert.equal(quoted("x".repeat(50)), `'${"x".repeat(40)}...'`);
});

test("six significant digits, as %.6g writes them", () => {
  const cases = [
    [0.029221862260000002, "0.0292219"],
    [28.850060000000003, "28.8501"],
    [-0.09198791148014415, "-0.0919879"],
    [0.00034088194795979754, "0.000340882"],
    [4.1e-5, "4.1\u00d710\u207b\u2075"],
    [-2.5e-12, "-2.5\u00d710\u207b\u00b9\u00b2"],
    [1234567.8, "1.23457\u00d710\u2076"],
    [999999.7, "1\u00d710\u2076"],
    [999999.4, "999999"],
    [0.001, "0.001"],
    [300, "300"],
    [1 + 2 * 0.1, "1.2"], // 1.2000000000000002
    [63.5, "63.5"],
    [100000, "100000"],
    [0, "0"],
    [NaN, "NaN"],
  ];
  for (const [value, text] of cases) {
    assert.equal(sixDigits(value), text, String(value));
  }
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
