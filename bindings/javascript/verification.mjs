// The verification data (verification-cases.txt, format 1) for JavaScript:
// the reader, which accepts exactly what docs/verification.md states and
// refuses the rest with the C++ and Python readers' messages, and the runner
// that puts every case and every dense grid through a module and judges them
// by the data's rules, as kavendil-eval --check does.
import { exportTable } from "./kavendil.mjs";
import { GRID_STATES, gridDigest, hasGrid } from "./dense_grid.mjs";

export const HEADER = "kavendil-verification 1";
// Every cell of a separate Y holds this quiet NaN before the call.
export const Y_FILL = 0x7ff8dead0000beefn;
// Limits that keep a check's work proportional to the file's size.
export const MAX_LINE_BYTES = 4096;
export const MAX_CELLS = 64;

const INTEGER = /^(0|-?[1-9][0-9]{0,18})$/;
const BITS = /^[0-9a-f]{16}$/;
const DIGEST = /^[0-9a-f]{64}$/;
const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

// A malformed or missing data file; the message names the file and line.
export class VerificationFileError extends Error {
  constructor(message) {
    super(message);
    this.name = "VerificationFileError";
  }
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

// Fields are held as "binary strings", one character a byte, so that the
// patterns see bytes as the other readers do; a quoted field is shown as
// UTF-8, at most 40 bytes of it.
const utf8 = new TextDecoder("utf-8");
function quoted(field) {
  const bytes = Uint8Array.from(field.slice(0, 40), (c) => c.charCodeAt(0));
  return `'${utf8.decode(bytes)}${field.length > 40 ? "...'" : "'"}`;
}

function integer(field) {
  if (!INTEGER.test(field)) {
    return null;
  }
  const value = BigInt(field);
  return value >= INT64_MIN && value <= INT64_MAX ? value : null;
}

function bitsField(field) {
  return BITS.test(field) ? BigInt(`0x${field}`) : null;
}

// One case line (its comment cut off): the case, or why it is malformed.
function parseCase(line, content) {
  const fields = content.split(" ");
  if (fields.length !== 8) {
    return `a case has 8 fields separated by single spaces, this line has ${fields.length}`;
  }
  const [nameField, countField, idxField, ioutField, xField, yField, expectedField, toleranceField] = fields;
  const info = exportTable.find((e) => e.name === nameField);
  if (info === undefined) {
    return `unknown export ${quoted(nameField)}`;
  }
  const count = integer(countField);
  if (count === null) {
    return `COUNT ${quoted(countField)} is not a whole number`;
  }
  const idx = idxField.split(",").map(integer);
  if (idx.includes(null) || idx.length > 3) {
    return `IDX ${quoted(idxField)} is not a list of one to three whole numbers`;
  }
  const iout = integer(ioutField);
  if (iout === null) {
    return `IOUT ${quoted(ioutField)} is not a whole number`;
  }
  const parts = xField.split(",");
  if (parts.length > MAX_CELLS) {
    return `X has ${parts.length} cells, more than ${MAX_CELLS}`;
  }
  const x = [];
  for (const part of parts) {
    const b = bitsField(part);
    if (b === null) {
      return `X holds ${quoted(part)}, not 16 lower-case hex digits`;
    }
    x.push(b);
  }
  const yIsX = yField === "X";
  let yLength = x.length;
  if (!yIsX) {
    const length = integer(yField);
    if (length === null || length < 1n || length > BigInt(MAX_CELLS)) {
      return `Y ${quoted(yField)} is neither X nor a length of 1 to ${MAX_CELLS}`;
    }
    yLength = Number(length);
  }
  const anyResult = expectedField === "*";
  const expected = anyResult ? 0n : bitsField(expectedField);
  if (expected === null) {
    return `EXPECTED ${quoted(expectedField)} is neither * nor 16 lower-case hex digits`;
  }
  let tolerance = 0;
  if (toleranceField !== "0") {
    const b = bitsField(toleranceField);
    if (b === null) {
      return `TOLERANCE ${quoted(toleranceField)} is neither 0 nor 16 lower-case hex digits`;
    }
    tolerance = doubleOf(b);
    if (!(tolerance > 0 && Number.isFinite(tolerance))) {
      return `TOLERANCE ${quoted(toleranceField)} is not a positive finite double`;
    }
    if (anyResult || !Number.isFinite(doubleOf(expected))) {
      return "a TOLERANCE other than 0 needs a finite EXPECTED";
    }
  }

  // Every position lies inside the vectors given.
  const needed = info.stateLayout ? 3 : 1;
  if (idx.length < needed) {
    return `${info.name} reads ${needed} positions, IDX holds ${idx.length}`;
  }
  const xCells = BigInt(x.length);
  for (let k = 0; k < idx.length; ++k) {
    if (idx[k] < 1n || idx[k] > xCells) {
      return `IDX(${k + 1}) = ${idx[k]} lies outside X`;
    }
  }
  const first = info.stateLayout ? idx[2] : idx[0];
  const two = !info.readsCount || count >= 2n;
  if (two && first + 1n > xCells) {
    return `the mole fractions at ${first} lie outside X`;
  }
  if (iout < 1n || iout > BigInt(yLength)) {
    return `IOUT ${iout} lies outside Y`;
  }
  return { line, info, count, idx, iout, x, yIsX, yLength, anyResult, expected, tolerance };
}

// One digest line: the digest, or why it is malformed.
function parseDigest(line, content) {
  const fields = content.split(" ");
  if (fields.length !== 4) {
    return `a digest has 4 fields separated by single spaces, this line has ${fields.length}`;
  }
  const info = exportTable.find((e) => e.name === fields[1]);
  if (info === undefined || !hasGrid(info.name)) {
    return `no grid for ${quoted(fields[1])}`;
  }
  if (integer(fields[2]) !== BigInt(GRID_STATES)) {
    return `the grid of ${info.name} has ${GRID_STATES} states, not ${quoted(fields[2])}`;
  }
  if (!DIGEST.test(fields[3])) {
    return `DIGEST ${quoted(fields[3])} is not 64 lower-case hex digits`;
  }
  return { line, info, states: GRID_STATES, blake2b: fields[3] };
}

function bytesOf(input) {
  if (typeof input === "string") {
    return new TextEncoder().encode(input);
  }
  if (input instanceof ArrayBuffer) {
    return new Uint8Array(input);
  }
  if (ArrayBuffer.isView(input)) {
    return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  }
  throw new TypeError("the verification data: a string, an ArrayBuffer or a Uint8Array expected");
}

// The data of a file's contents (the bytes, or a string taken as UTF-8):
// { cases, digests }. `where` names the file in messages; any line that
// breaks the format throws a VerificationFileError naming the line.
export function readData(input, where = "verification-cases.txt") {
  const bytes = bytesOf(input);
  const data = { cases: [], digests: [] };
  let header = false;
  let line = 0;
  for (let start = 0; start < bytes.length; ) {
    ++line;
    const lf = bytes.indexOf(0x0a, start);
    const end = lf < 0 ? bytes.length : lf;
    const at = `${where}:${line}: `;
    if (end - start > MAX_LINE_BYTES) {
      throw new VerificationFileError(`${at}a line holds at most ${MAX_LINE_BYTES} bytes`);
    }
    const raw = bytes.subarray(start, end);
    start = end + 1;
    if (raw.includes(0x0d)) {
      throw new VerificationFileError(`${at}a carriage return: lines end in LF alone`);
    }
    const text = String.fromCharCode.apply(null, raw);
    const stripped = text.replace(/^[ \t]+/, "");
    if (stripped === "" || stripped.startsWith("#")) {
      continue;
    }
    if (!header) {
      if (text !== HEADER) {
        throw new VerificationFileError(`${at}not a verification file: the first line must be '${HEADER}'`);
      }
      header = true;
      continue;
    }
    const mark = text.indexOf(" # ");
    const content = mark >= 0 ? text.slice(0, mark) : text;
    if (content.startsWith("digest ")) {
      let digest = parseDigest(line, content);
      if (typeof digest !== "string" && data.digests.some((d) => d.info === digest.info)) {
        digest = `a second digest of ${digest.info.name}`;
      }
      if (typeof digest === "string") {
        throw new VerificationFileError(at + digest);
      }
      data.digests.push(digest);
      continue;
    }
    const c = parseCase(line, content);
    if (typeof c === "string") {
      throw new VerificationFileError(at + c);
    }
    data.cases.push(c);
  }
  if (!header) {
    throw new VerificationFileError(`${where}: not a verification file: no line '${HEADER}'`);
  }
  if (data.cases.length === 0) {
    throw new VerificationFileError(`${where}: holds no cases`);
  }
  return data;
}

// The cases of the data alone.
export function readCases(input, where = "verification-cases.txt") {
  return readData(input, where).cases;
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

function tallyCases(k, cases) {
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
  return { tallies, failures };
}

// The report as kavendil-eval --check prints it.
function reportText(where, caseCount, tallies, failures, grids) {
  const lines = [`verification data: ${where}`];
  const row = (a, b, c, d, e) => `${a.padEnd(18)} ${b.padStart(8)} ${c.padStart(8)} ${d.padStart(8)}  ${e}`;
  lines.push(row("export", "cases", "passed", "failed", "worst deviation"));
  for (const t of tallies) {
    lines.push(row(t.name, String(t.cases), String(t.cases - t.failed), String(t.failed), ulpsText(t.worst)));
  }
  for (const g of grids) {
    lines.push(
      `dense grid of ${g.name}: ${g.states} states, ` +
        (g.same
          ? "every result as expected"
          : `some result differs (digest ${g.found}, expected ${g.expected}, line ${g.line})`),
    );
  }
  for (const t of tallies) {
    if (t.firstFailure) {
      const f = t.firstFailure;
      lines.push(`first failure of ${t.name}, ${where}:${f.line}:`, `  ${f.description}`, `  ${f.problem}`);
    }
  }
  const gridsFailed = grids.filter((g) => !g.same).length;
  if (failures.length === 0 && gridsFailed === 0) {
    lines.push(`all ${caseCount} cases passed`);
  } else {
    if (gridsFailed > 0) {
      lines.push(`${gridsFailed} of ${grids.length} dense grids differ`);
    }
    lines.push(`${failures.length} of ${caseCount} cases failed`);
  }
  return lines.join("\n");
}

// Runs every case through the module `k` (a Kavendil). The report holds a
// tally per export (cases, failed, worst deviation in ulps, first failure)
// and `text`, the report as kavendil-eval --check prints it.
export function runCases(k, cases, where = "verification-cases.txt") {
  const { tallies, failures } = tallyCases(k, cases);
  const failed = failures.length;
  const text = reportText(where, cases.length, tallies, failures, []);
  return { cases: cases.length, agree: cases.length - failed, failed, tallies, failures, text };
}

// Runs the data of readData through the module `k`: every case, then every
// dense grid, whose digest is recomputed. The report is runCases' with
// `grids` ({ name, states, same, found, expected, line } each) and
// `gridsFailed`. Options: `casesDone(report)` is called with runCases'
// report before the grids start; `progress(name, done, total)` as each grid
// goes on. Either may return a promise, which is awaited (so that a page
// can draw in between).
export async function runData(k, data, where = "verification-cases.txt", options = {}) {
  const { casesDone = null, progress = null } = options;
  const { cases } = data;
  const { tallies, failures } = tallyCases(k, cases);
  const failed = failures.length;
  const report = { cases: cases.length, agree: cases.length - failed, failed, tallies, failures };
  await casesDone?.({ ...report, text: reportText(where, cases.length, tallies, failures, []) });
  const grids = [];
  for (const d of data.digests) {
    const found = await gridDigest(k, d.info.name, progress && ((done, total) => progress(d.info.name, done, total)));
    grids.push({ name: d.info.name, states: d.states, same: found === d.blake2b, found, expected: d.blake2b, line: d.line });
  }
  const gridsFailed = grids.filter((g) => !g.same).length;
  const text = reportText(where, cases.length, tallies, failures, grids);
  return { ...report, grids, gridsFailed, text };
}
