// The JavaScript reader and runner of the verification data: every case
// passes and every dense grid gives its digest on kavendil.wasm, a module that
// computes the wrong thing fails with the evaluator's report, and the shared
// table of malformed files is refused with the other readers' messages.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { load } from "kavendil";
import { gridAxes } from "kavendil/dense_grid";
import {
  readCases,
  readData,
  runCases,
  runData,
  bitsOf,
  doubleOf,
  HEADER,
  VerificationFileError,
} from "kavendil/verification";

const data = readData(readFileSync(process.env.KAVENDIL_CASES));
const k = await load();

test("every case and every dense grid of the data pass on kavendil.wasm", async () => {
  const report = await runData(k, data);
  assert.ok(report.cases > 20000, `${report.cases} cases`);
  assert.equal(report.failed, 0, report.text);
  assert.equal(report.agree, report.cases);
  assert.match(report.text, /^all \d+ cases passed$/m);
  assert.deepEqual(
    report.grids.map((g) => [g.name, g.same]),
    [
      ["XT48IF_PUAVMOLW", true],
      ["XT48IF_PUGHCAPM", true],
      ["XT48IF_PUGHCAPMCV", true],
    ],
  );
  assert.equal(report.gridsFailed, 0);
  assert.match(report.text, /^dense grid of XT48IF_PUGHCAPM: 67108864 states, every result as expected$/m);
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
    fault(y + 8 * (Number(k.i64[iout / 8]) - 1), x, idx);
  };
  return Object.assign(Object.create(Object.getPrototypeOf(k)), k, { exports, loops: null });
}

test("faults of a module fail cases, reported as the evaluator reports them", () => {
  const { cases } = data;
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

test("a fault in one state of a grid fails its digest, passing every case", async () => {
  // The molar mass of (1, z2) one ulp high for one z2 of the grid: no case
  // holds that state.
  const z2 = gridAxes("XT48IF_PUAVMOLW").inner[1000];
  const f64 = () => new Float64Array(k.memory.buffer);
  const wrong = faulty("XT48IF_PUAVMOLW", (at, x, idx) => {
    const cells = f64();
    const first = x / 8 + Number(k.i64[idx / 8]) - 1;
    if (cells[first] === 1 && cells[first + 1] === z2) {
      new BigUint64Array(k.memory.buffer)[at / 8] += 1n;
    }
  });
  const digest = data.digests.find((d) => d.info.name === "XT48IF_PUAVMOLW");
  const report = await runData(wrong, { cases: data.cases, digests: [digest] }, "cases.txt");
  assert.equal(report.failed, 0, report.text);
  assert.equal(report.gridsFailed, 1);
  assert.match(
    report.text,
    new RegExp(
      `^dense grid of XT48IF_PUAVMOLW: 67108864 states, some result differs ` +
        `\\(digest [0-9a-f]{64}, expected ${digest.blake2b}, line ${digest.line}\\)$`,
      "m",
    ),
  );
  assert.match(report.text, /^1 of 1 dense grids differ\n0 of \d+ cases failed$/m);
});

// tests/verification/malformed-lines.txt, as test_format.py reads it:
// NAME|CONTENT|MESSAGE with escapes, {H} the header line and {C} a case.
function malformedTable() {
  const GOOD_CASE =
    "XT48IF_PUGHCAPM 2 1,2,3 1 4072c00000000000,0000000000000000,3fe947ae147ae148,3fcae147ae147ae1 1 * 0";
  const escapes = { n: [0x0a], r: [0x0d], t: [0x09], 0: [0], "\\": [0x5c], L: Array(4097).fill(0x23) };
  const unescape = (field) => {
    const chars = [...field.replaceAll("{H}", `${HEADER}\\n`).replaceAll("{C}", GOOD_CASE)];
    const out = [];
    for (let i = 0; i < chars.length; ++i) {
      out.push(...(chars[i] === "\\" ? escapes[chars[++i]] : new TextEncoder().encode(chars[i])));
    }
    return Uint8Array.from(out);
  };
  return readFileSync(process.env.KAVENDIL_MALFORMED, "utf8")
    .split("\n")
    .filter((line) => line !== "" && !line.startsWith("#"))
    .map((line) => {
      const [name, content, message] = line.split("|");
      return { name, content: unescape(content), message: new TextDecoder().decode(unescape(message)) };
    });
}

test("every malformed file of the shared table is refused with the other readers' message", () => {
  const rows = malformedTable();
  assert.ok(rows.length > 40, `${rows.length} rows`);
  for (const { name, content, message } of rows) {
    const where = `${name}.txt`;
    assert.throws(
      () => readData(content, where),
      (error) => error instanceof VerificationFileError && error.message.startsWith(where + message),
      `${name}: "${where}${message}" expected`,
    );
  }
});

test("a well-formed file reads: comments, blank lines, no final LF", () => {
  const good =
    "XT48IF_PUGHCAPM 2 1,2,3 2 4072c00000000000,7ff80000000bad02,3fe947ae147ae148,3fcae147ae147ae1 3 3f9dec55faf08dfe 0";
  const file = `# a comment\n\t \n${HEADER}\n${good} # T=300\n${good}`;
  assert.deepEqual(
    readCases(file).map((c) => c.line),
    [4, 5],
  );
  const digest = `digest XT48IF_PUGHCAPM 67108864 ${"0".repeat(64)} # cp`;
  assert.equal(readData(`${HEADER}\n${good}\n${digest}\n`).digests[0].info.name, "XT48IF_PUGHCAPM");
});

test("bits and doubles convert both ways", () => {
  assert.equal(bitsOf(300), 0x4072c00000000000n);
  assert.equal(doubleOf(0x3fcae147ae147ae1n), 0.21);
});
