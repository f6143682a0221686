// The verification data (verification-cases.txt, format 1) for JavaScript:
// the reader, and the runner that puts every case through a module and
// judges it by the data's rules, as kavendil-eval --check does.
import { exportTable } from "./kavendil.mjs";

export const Y_FILL = 0x7ff8dead0000beefn;
const HEADER = "kavendil-verification 1";
const HEX = /^[0-9a-f]{16}$/;
const INT = /^-?[0-9]+$/;

function fail(where, line, what) {
  throw new Error(`${where}:${line}: ${what}`);
}

function int64(text, where, line, what) {
  if (!INT.test(text)) {
    fail(where, line, `${what}: a decimal integer expected, got "${text}"`);
  }
  const value = BigInt(text);
  if (value < -(2n ** 63n) || value > 2n ** 63n - 1n) {
    fail(where, line, `${what}: ${text} lies outside int64`);
  }
  return value;
}

function bits(text, where, line, what) {
  if (!HEX.test(text)) {
    fail(where, line, `${what}: 16 lower-case hex digits expected, got "${text}"`);
  }
  return BigInt(`0x${text}`);
}

const scratch = new DataView(new ArrayBuffer(8));
export function doubleOf(b) {
  scratch.setBigUint64(0, b);
  return scratch.getFloat64(0);
}
export function bitsOf(v) {
  scratch.setFloat64(0, v);
  return scratch.getBigUint64(0);
}

// The cases of the data in `text`; `where` names it in messages. Any line
// that breaks the format is an error naming the line.
export function readCases(text, where = "verification-cases.txt") {
  const cases = [];
  let header = false;
  const lines = text.split("\n");
  if (lines.length > 0 && lines[lines.length - 1] === "") {
    lines.pop();
  }
  lines.forEach((raw, i) => {
    const line = i + 1;
    const trimmed = raw.trim();
    if (trimmed === "" || trimmed.startsWith("#")) {
      return;
    }
    if (!header) {
      if (raw !== HEADER) {
        fail(where, line, `"${HEADER}" expected as the first line that is not a comment`);
      }
      header = true;
      return;
    }
    const mark = raw.indexOf(" # ");
    const body = mark >= 0 ? raw.slice(0, mark) : raw;
    const fields = body.split(" ");
    if (fields.length !== 8) {
      fail(where, line, `8 fields separated by single spaces expected, got ${fields.length}`);
    }
    const [name, countText, idxText, ioutText, xText, yText, expectedText, toleranceText] = fields;
    const info = exportTable.find((e) => e.name === name);
    if (info === undefined) {
      fail(where, line, `unknown export "${name}"`);
    }
    const count = int64(countText, where, line, "COUNT");
    const idx = idxText.split(",").map((t, k) => int64(t, where, line, `IDX(${k + 1})`));
    const iout = int64(ioutText, where, line, "IOUT");
    const x = xText.split(",").map((t, k) => bits(t, where, line, `X(${k + 1})`));
    const yIsX = yText === "X";
    const yLength = yIsX ? x.length : Number(int64(yText, where, line, "Y"));
    const anyResult = expectedText === "*";
    const expected = anyResult ? 0n : bits(expectedText, where, line, "EXPECTED");
    let tolerance = 0;
    if (toleranceText !== "0") {
      tolerance = doubleOf(bits(toleranceText, where, line, "TOLERANCE"));
      if (!(tolerance > 0) || !Number.isFinite(tolerance)) {
        fail(where, line, "TOLERANCE: a positive finite double expected");
      }
    }
    const c = { line, info, count, idx, iout, x, yIsX, yLength, anyResult, expected, tolerance };
    checkCasePositions(c, where);
    cases.push(c);
  });
  if (!header) {
    fail(where, lines.length, `no "${HEADER}" line`);
  }
  return cases;
}

// Every position the export reads must lie inside the vectors given.
function checkCasePositions(c, where) {
  const xCells = BigInt(c.x.length);
  const wanted = c.info.stateLayout ? 3 : 1;
  if (c.idx.length < wanted) {
    fail(where, c.line, `IDX: ${c.info.name} reads ${wanted} positions, got ${c.idx.length}`);
  }
  const within = (p, cells, what) => {
    if (p < 1n || p > cells) {
      fail(where, c.line, `${what} = ${p} lies outside its vector (1 to ${cells})`);
    }
  };
  const read = c.info.readsCount ? (c.count < 0n ? 0n : c.count > 2n ? 2n : c.count) : 2n;
  const first = c.info.stateLayout ? c.idx[2] : c.idx[0];
  if (c.info.stateLayout) {
    within(c.idx[0], xCells, "IDX(1)");
    within(c.idx[1], xCells, "IDX(2)");
  }
  if (read > 0n) {
    within(first, xCells, c.info.stateLayout ? "IDX(3)" : "IDX(1)");
    within(first + read - 1n, xCells, "the last fraction's position");
  }
  within(c.iout, BigInt(c.yLength), "IOUT");
}

// The spacing of doubles at |v|.
function ulp(v) {
  const m = Math.abs(v);
  const b = bitsOf(m);
  const above = doubleOf(b + 1n);
  return Number.isFinite(above) ? above - m : m - doubleOf(b - 1n);
}

// A double as kavendil-eval writes it: the shortest decimal that reads back
// as the same double.
export function number(v) {
  if (Number.isNaN(v)) {
    return "nan";
  }
  if (!Number.isFinite(v)) {
    return v > 0 ? "inf" : "-inf";
  }
  if (v === 0) {
    return Object.is(v, -0) ? "-0" : "0";
  }
  const [digits, e] = v.toExponential().split("e");
  const scientific = `${digits}e${e[0] === "-" ? "-" : "+"}${e.replace(/^[-+]/, "").padStart(2, "0")}`;
  const fixed = Math.abs(v) < 1e21 ? String(v) : scientific;
  return fixed.includes("e") || scientific.length < fixed.length ? scientific : fixed;
}

function hex(v) {
  return bitsOf(v).toString(16).padStart(16, "0");
}

function shown(v) {
  return `${number(v)} [${hex(v)}]`;
}

export function ulpsText(ulps) {
  if (!Number.isFinite(ulps)) {
    return "over 1e308 ulps";
  }
  if (ulps === 1) {
    return "1 ulp";
  }
  return `${Number.isInteger(ulps) && ulps < 1e15 ? number(ulps) : number(Number(ulps.toPrecision(3)))} ulps`;
}

// Cells of fill around each vector: a module that writes or reads a little
// outside the given cells changes or meets them, and the case fails.
const GUARD = 8;

function cellName(i, xAt, xCells, yAt, yCells) {
  if (i >= yAt && i < yAt + yCells) {
    return `Y(${i - yAt + 1})`;
  }
  if (i >= xAt && i < xAt + xCells) {
    return `X(${i - xAt + 1})`;
  }
  return "a cell outside X and Y";
}

// One case through the module's raw export; { passed, deviation, problem }.
function runCase(k, c) {
  const xCells = c.x.length;
  const yCells = c.yIsX ? 0 : c.yLength;
  const total = GUARD + xCells + GUARD + yCells + GUARD;
  k.reserve(8 * (total + 8));
  const f64 = k.f64;
  const u64 = new BigUint64Array(k.memory.buffer);
  const start = k.base / 8;
  u64.fill(Y_FILL, start, start + total);
  const x = start + GUARD;
  c.x.forEach((b, i) => {
    u64[x + i] = b;
  });
  const y = c.yIsX ? x : x + xCells + GUARD;
  const ints = start + total;
  const i64 = k.i64;
  i64[ints] = c.count;
  i64[ints + 1] = c.iout;
  for (let j = 0; j < 3; ++j) {
    i64[ints + 2 + j] = j < c.idx.length ? c.idx[j] : 1n;
  }
  const before = u64.slice(start, start + total);
  k.exports[c.info.name](8 * x, 8 * ints, 8 * y, 0, 8 * (ints + 2), 8 * (ints + 1), 0);

  const outcome = { passed: true, deviation: 0, problem: "" };
  const resultAt = y + Number(c.iout) - 1;
  for (let i = 0; i < total; ++i) {
    if (start + i !== resultAt && u64[start + i] !== before[i]) {
      outcome.passed = false;
      outcome.problem =
        `the call changed ${cellName(i, x - start, xCells, y - start, c.yIsX ? xCells : c.yLength)} from ` +
        `${shown(doubleOf(before[i]))} to ${shown(f64[start + i])}; only Y(${c.iout}) may change`;
      break;
    }
  }
  if (c.anyResult) {
    return outcome;
  }
  const result = f64[resultAt];
  const expected = doubleOf(c.expected);
  if (u64[resultAt] === c.expected || (Number.isNaN(result) && Number.isNaN(expected))) {
    return outcome;
  }
  const comparable = Number.isFinite(result) && Number.isFinite(expected);
  outcome.deviation = comparable ? Math.abs(result - expected) / ulp(expected) : Infinity;
  if (c.tolerance > 0 && comparable && Math.abs(result - expected) <= c.tolerance) {
    return outcome;
  }
  const acceptedSoFar = outcome.passed;
  outcome.passed = false;
  if (acceptedSoFar) {
    outcome.problem =
      `Y(${c.iout}) = ${shown(result)}, expected ${shown(expected)}` +
      (c.tolerance > 0 ? ` within ${number(c.tolerance)}` : " exactly") +
      (Number.isNaN(result) ? ", not NaN" : ` (${ulpsText(outcome.deviation)} off)`);
  }
  return outcome;
}

function describe(c) {
  const x = c.x.map((b) => number(doubleOf(b))).join(", ");
  const y = c.yIsX ? "the same vector as X" : `of ${c.yLength} ${c.yLength === 1 ? "cell" : "cells"}`;
  return `count ${c.count}, IDX (${c.idx.join(",")}), IOUT ${c.iout}, X (${x}), Y ${y}`;
}

// Runs every case through the module `k` (a Kavendil). The report holds a
// tally per export (cases, failed, worst deviation in ulps, first failure)
// and `text`, the report as kavendil-eval --check prints it.
export function runCases(k, cases, where = "verification-cases.txt") {
  const tallies = exportTable.map((e) => ({ name: e.name, cases: 0, failed: 0, worst: 0, firstFailure: null }));
  const failures = [];
  for (const c of cases) {
    const tally = tallies[exportTable.indexOf(c.info)];
    const outcome = runCase(k, c);
    ++tally.cases;
    tally.worst = Math.max(tally.worst, outcome.deviation);
    if (!outcome.passed) {
      const failure = { line: c.line, name: c.info.name, description: describe(c), problem: outcome.problem };
      failures.push(failure);
      if (tally.failed++ === 0) {
        tally.firstFailure = failure;
      }
    }
  }
  const lines = [`verification data: ${where}`];
  const row = (a, b, c, d, e) => `${a.padEnd(18)} ${b.padStart(8)} ${c.padStart(8)} ${d.padStart(8)}  ${e}`;
  lines.push(row("export", "cases", "passed", "failed", "worst deviation"));
  for (const t of tallies) {
    lines.push(row(t.name, String(t.cases), String(t.cases - t.failed), String(t.failed), ulpsText(t.worst)));
  }
  for (const t of tallies) {
    if (t.firstFailure) {
      const f = t.firstFailure;
      lines.push(`first failure of ${t.name}, ${where}:${f.line}:`, `  ${f.description}`, `  ${f.problem}`);
    }
  }
  const failed = failures.length;
  const agree = cases.length - failed;
  lines.push(failed === 0 ? `all ${cases.length} cases passed` : `${failed} of ${cases.length} cases failed`);
  return { cases: cases.length, agree, failed, tallies, failures, text: lines.join("\n") };
}
