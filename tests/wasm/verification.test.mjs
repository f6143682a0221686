// The JavaScript reader and runner of the verification data: every case
// passes on kavendil.wasm, a module that computes the wrong thing fails with
// the evaluator's report, and a malformed file is refused naming the line.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { load } from "kavendil";
import { readCases, runCases, bitsOf, doubleOf } from "kavendil/verification";

const text = readFileSync(process.env.KAVENDIL_CASES, "utf8");
const k = await load();

test("every case of the data passes on kavendil.wasm", () => {
  const report = runCases(k, readCases(text));
  assert.ok(report.cases > 20000, `${report.cases} cases`);
  assert.equal(report.failed, 0, report.text);
  assert.equal(report.agree, report.cases);
  assert.match(report.text, /^all \d+ cases passed$/m);
  for (const t of report.tallies) {
    // Molar mass, cp, cv and the enthalpy are the data's bits exactly.
    if (t.name !== "XT48IF_PUGVISC") {
      assert.equal(t.worst, 0, t.name);
    }
  }
});

// The module with one export replaced by a faulty one.
function faulty(name, fault) {
  const exports = { ...k.exports };
  exports[name] = (x, n, y, a4, idx, iout, a7) => {
    k.exports[name](x, n, y, a4, idx, iout, a7);
    fault(y + 8 * (Number(k.i64[iout / 8]) - 1));
  };
  return Object.assign(Object.create(Object.getPrototypeOf(k)), k, { exports });
}

test("faults of a module fail cases, reported as the evaluator reports them", () => {
  const cases = readCases(text);
  const u64 = () => new BigUint64Array(k.memory.buffer);
  const faults = [
    // cp one ulp high.
    ["XT48IF_PUGHCAPM", (at) => (u64()[at / 8] += 1n), /Y\(\d+\) = .*, expected .* exactly \(1 ulp off\)/],
    // A finite viscosity 3 ulps high: beyond any pow's allowance.
    [
      "XT48IF_PUGVISC",
      (at) => Number.isFinite(doubleOf(u64()[at / 8])) && (u64()[at / 8] += 3n),
      /expected .* \(3 ulps off\)/,
    ],
    // A write into the next cell.
    ["XT48IF_PUAVMOLW", (at) => (new Float64Array(k.memory.buffer)[at / 8 + 1] = 0), /the call changed /],
  ];
  for (const [name, fault, problem] of faults) {
    const report = runCases(faulty(name, fault), cases, "cases.txt");
    const tally = report.tallies.find((t) => t.name === name);
    assert.ok(tally.failed > 0, name);
    assert.equal(report.failed, tally.failed);
    assert.match(report.text, new RegExp(`first failure of ${name}, cases.txt:\\d+:\n  count `));
    assert.match(report.text, problem);
    assert.match(report.text, new RegExp(`^${report.failed} of ${report.cases} cases failed$`, "m"));
  }
});

test("a malformed file is refused, naming the line", () => {
  const good =
    "XT48IF_PUGHCAPM 2 1,2,3 2 4072c00000000000,7ff80000000bad02,3fe947ae147ae148,3fcae147ae147ae1 3 3f9dec55faf08dfe 0";
  const header = "# a comment\n\nkavendil-verification 1\n";
  assert.equal(readCases(`${header}${good} # T=300\n`).length, 1);
  const broken = [
    ["kavendil-verification 2\n" + good, /:1: "kavendil-verification 1" expected/],
    [header + good.replace(" 0", ""), /:4: 8 fields/],
    [header + good.replace("  ", " ") + "  # two spaces", /:4: 8 fields/],
    [header + good.replace("4072c00000000000", "4072C00000000000"), /:4: X\(1\): 16 lower-case hex/],
    [header + good.replace("3f9dec55faf08dfe", "3f9dec55faf08df"), /:4: EXPECTED/],
    [header + good.replace("XT48IF_PUGHCAPM", "XT48IF_PUGHCAPX"), /:4: unknown export/],
    [header + good.replace(" 1,2,3 ", " 1,2,5 "), /:4: IDX\(3\) = 5 lies outside/],
    [header + good.replace(" 3 3f9d", " 1 3f9d"), /:4: IOUT = 2 lies outside/],
    [header + good.replace(/ 0$/, " bff0000000000000"), /:4: TOLERANCE: a positive finite double/],
    ["# only comments\n", /no "kavendil-verification 1" line/],
  ];
  for (const [data, message] of broken) {
    assert.throws(() => readCases(data, "f.txt"), message);
  }
});

test("bits and doubles convert both ways", () => {
  assert.equal(bitsOf(300), 0x4072c00000000000n);
  assert.equal(doubleOf(0x3fcae147ae147ae1n), 0.21);
});
