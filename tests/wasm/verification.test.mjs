// The verification data through the package: the host library's reader and
// judge (the same C code as kavendil-eval --check) over the module linked
// into kavendil-host.wasm, whose values tests/wasm/kavendil.test.mjs
// compares with kavendil.wasm's own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { load } from "kavendil";

const bytes = readFileSync(process.env.KAVENDIL_CASES);
const k = await load();

test("every case and every dense grid of the data pass", () => {
  const report = k.verify(bytes, { grids: true });
  assert.equal(report.passed, true, report.text);
  assert.ok(report.cases > 20000, `${report.cases} cases`);
  assert.equal(report.cases, report.expectedCases);
  assert.equal(report.casesPassed, report.cases);
  assert.equal(report.casesFailed, 0);
  assert.deepEqual(report.grids, [
    { name: "XT48IF_PUAVMOLW", passed: 1 },
    { name: "XT48IF_PUGHCAPM", passed: 1 },
    { name: "XT48IF_PUGHCAPMCV", passed: 1 },
  ]);
  assert.equal(report.gridsRun, 3);
  assert.equal(report.gridsPassed, 3);
  assert.match(report.text, /dense grid of XT48IF_PUGHCAPM: 67108864 states, every result as expected/);
});

test("the cases alone, from the text or the bytes: the grids not run", () => {
  for (const data of [bytes, bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length), bytes.toString("latin1")]) {
    const report = k.verify(data);
    assert.equal(report.passed, true, report.text);
    assert.equal(report.gridsRun, 0);
    assert.ok(report.grids.every((g) => g.passed === -1));
  }
});

test("a file cut short, or with a byte changed, is refused naming the file", () => {
  const text = bytes.toString("latin1");
  const lastCase = text.lastIndexOf("\nXT48IF_");
  const cuts = [
    ["before the closing line", text.slice(0, text.lastIndexOf("\nend ") + 1)],
    ["inside a case line", text.slice(0, lastCase + 20)],
    ["after the header", text.slice(0, text.indexOf("\n") + 1)],
  ];
  for (const [where, cut] of cuts) {
    assert.throws(() => k.verify(cut, { name: "cut.txt" }), { message: /^cut\.txt/ }, where);
  }
  // A NUL inside the text is a byte like any other, not its end.
  const nul = `${text.slice(0, lastCase + 1)}\0${text.slice(lastCase + 2)}`;
  assert.throws(() => k.verify(nul, { name: "nul.txt" }), { message: /^nul\.txt:\d+: / });
  assert.throws(() => k.verify(42), TypeError);
});
