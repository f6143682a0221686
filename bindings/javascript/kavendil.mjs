// kavendil for JavaScript: the WebAssembly module kavendil.wasm, its five
// exports with a host's vectors, and functions of values and typed arrays.
//
//   import { load } from "kavendil";
//   const k = await load();
//   k.cp(300, [0.79, 0.21]);                     // kJ/(mol K)
//   k.cp(new Float64Array([300, 400]), [0.79, 0.21], { basis: "mass" });
//
// Two instances. kavendil.wasm, the module as every WebAssembly host loads
// it, serves the raw exports: `exports`, `memory` and the checked
// XT48IF_* methods. kavendil-host.wasm, the host library (every check,
// message, range, the mass basis, the loops, the inverse and the -T syntax)
// linked with the module's own object files, serves the functions of values:
// this file only copies arguments into its memory and calls it. That
// instance is private to this object, so no raw call, whatever address it
// forms, writes into the memory the functions of values read.
import { version } from "./version.mjs";
import { Host } from "./host.mjs";

export { version };

// The exports in their table order, with what each reads.
export const exportTable = [
  { name: "XT48IF_PUAVMOLW", property: "M", stateLayout: false, readsCount: false },
  { name: "XT48IF_PUGENTHM", property: "H", stateLayout: true, readsCount: true },
  { name: "XT48IF_PUGHCAPM", property: "cp", stateLayout: true, readsCount: false },
  { name: "XT48IF_PUGHCAPMCV", property: "cv", stateLayout: true, readsCount: false },
  { name: "XT48IF_PUGVISC", property: "mu", stateLayout: true, readsCount: true },
];

const PAGE = 65536;

// Where the .wasm files lie: beside this file, in the package and in the
// page.
const defaultWasm = new URL("./kavendil.wasm", import.meta.url);
const hostWasm = new URL("./kavendil-host.wasm", import.meta.url);

async function wasmBytes(source) {
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) {
    return source;
  }
  const url = source === undefined ? defaultWasm : source instanceof URL ? source : new URL(source, import.meta.url);
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`cannot load the module ${url}: HTTP ${response.status}`);
  }
  return response.arrayBuffer();
}

// Instantiates kavendil.wasm for the raw exports (by default the one beside
// this file; else a URL, a path, the bytes or a WebAssembly.Module) with no
// imports, and kavendil-host.wasm for the functions of values.
export async function load(source) {
  const raw =
    source instanceof WebAssembly.Module
      ? await WebAssembly.instantiate(source, {})
      : (await WebAssembly.instantiate(await wasmBytes(source), {})).instance;
  const host = (await WebAssembly.instantiate(await wasmBytes(hostWasm), {})).instance;
  return new Kavendil(raw, new Host(host));
}

export class Kavendil {
  #host;
  #warned = new Set();

  constructor(instance, host) {
    this.#host = host;
    this.exports = instance.exports;
    for (const e of exportTable) {
      if (typeof this.exports[e.name] !== "function") {
        throw new Error(`the module lacks the export ${e.name}`);
      }
    }
    this.memory = this.exports.memory;
    this.base = this.memory.grow(0) * PAGE;
    this.scratchBytes = 0;
    this.reserve(8 * 64);
    // Called once per call that had a temperature outside the range where
    // the correlation holds, with the property's constant text and
    // { outside: how many states, first: the first one's index }. By
    // default each text is printed once (console.warn); set it to see every
    // call's.
    this.onWarning = (text) => {
      if (!this.#warned.has(text)) {
        this.#warned.add(text);
        console.warn(`kavendil: ${text}`);
      }
    };
  }

  // At least `bytes` of scratch space at this.base in kavendil.wasm's
  // memory; the views follow the memory when it grows.
  reserve(bytes) {
    if (bytes > this.scratchBytes) {
      const pages = Math.ceil((bytes - this.scratchBytes) / PAGE);
      this.memory.grow(pages);
      this.scratchBytes += pages * PAGE;
    }
    this.f64 = new Float64Array(this.memory.buffer);
    this.i64 = new BigInt64Array(this.memory.buffer);
  }

  get version() {
    return version;
  }

  // --- The exports as a host calls them: X, N, Y, IDX, IOUT ---------------
  // X: a Float64Array (or an array of numbers); Y: a Float64Array, or X
  // itself for one vector as both; IDX: positions (numbers or BigInts),
  // 1-based; IOUT: the 1-based result position. Y(IOUT) receives the result.
  // Every position the call reads is checked against the vectors' lengths.
  call(name, X, N, Y, IDX, IOUT) {
    const info = exportTable.find((e) => e.name === name);
    if (info === undefined) {
      throw new TypeError(`${name}: not one of the exports (${exportTable.map((e) => e.name).join(", ")})`);
    }
    const x = hostVector(X, "X");
    const same = Y === X;
    const y = same ? x : hostVector(Y, "Y");
    if (!same && !(Y instanceof Float64Array)) {
      throw new TypeError("Y: a Float64Array expected (or X itself)");
    }
    const count = int64(N, "N");
    const idx = positions(IDX, info);
    const iout = int64(IOUT, "IOUT");
    checkPositions(info, x, y, idx, count, iout);

    const xCells = x.length;
    const yCells = same ? 0 : y.length;
    this.reserve(8 * (xCells + yCells + 8));
    const xAt = this.base;
    const yAt = same ? xAt : xAt + 8 * xCells;
    const intAt = xAt + 8 * (xCells + yCells);
    const cells = this.base / 8;
    this.f64.set(x, cells);
    if (!same) {
      this.f64.set(y, cells + xCells);
    }
    const ints = intAt / 8;
    this.i64[ints] = BigInt(count);
    this.i64[ints + 1] = BigInt(iout);
    idx.forEach((p, k) => {
      this.i64[ints + 2 + k] = BigInt(p);
    });
    this.exports[name](xAt, intAt, yAt, 0, intAt + 16, intAt + 8, 0);
    const r = Number(iout) - 1;
    const target = same ? X : Y;
    target[r] = this.f64[yAt / 8 + r];
  }

  XT48IF_PUAVMOLW(X, N, Y, IDX, IOUT) {
    this.call("XT48IF_PUAVMOLW", X, N, Y, IDX, IOUT);
  }
  XT48IF_PUGENTHM(X, N, Y, IDX, IOUT) {
    this.call("XT48IF_PUGENTHM", X, N, Y, IDX, IOUT);
  }
  XT48IF_PUGHCAPM(X, N, Y, IDX, IOUT) {
    this.call("XT48IF_PUGHCAPM", X, N, Y, IDX, IOUT);
  }
  XT48IF_PUGHCAPMCV(X, N, Y, IDX, IOUT) {
    this.call("XT48IF_PUGHCAPMCV", X, N, Y, IDX, IOUT);
  }
  XT48IF_PUGVISC(X, N, Y, IDX, IOUT) {
    this.call("XT48IF_PUGVISC", X, N, Y, IDX, IOUT);
  }

  // --- Values ---------------------------------------------------------------
  // z = [z_N2, z_O2], mole fractions. basis "molar" (per mol) or "mass" (per
  // kg: the molar value times 1000 divided by the molar mass in g/mol).
  // T: a temperature in K (a number out) or an array/typed array of them (a
  // Float64Array out). A state the library refuses throws a RangeError with
  // its message, and nothing is written. Every function takes the count
  // (0, 1 or 2, default 2), which only the enthalpy and the viscosity read.

  // Mean molar mass, g/mol.
  molarMass(z, options = {}) {
    return this.#evaluate(PROPERTY.molarMass, 0, z, options.count ?? 2, options.basis, undefined);
  }

  // Heat capacity at constant pressure: kJ/(mol K), or kJ/(kg K).
  cp(T, z, options = {}) {
    return this.#evaluate(PROPERTY.cp, T, z, options.count ?? 2, options.basis, options.out);
  }

  // Heat capacity at constant volume: kJ/(mol K), or kJ/(kg K).
  cv(T, z, options = {}) {
    return this.#evaluate(PROPERTY.cv, T, z, options.count ?? 2, options.basis, options.out);
  }

  // Enthalpy relative to 273.15 K: kJ/mol, or kJ/kg; over the first
  // `count` components (default 2).
  enthalpy(T, z, options = {}) {
    return this.#evaluate(PROPERTY.enthalpy, T, z, options.count ?? 2, options.basis, options.out);
  }

  // Viscosity, Pa s, over the first `count` components (default 2); it has
  // no mass basis.
  viscosity(T, z, options = {}) {
    return this.#evaluate(PROPERTY.viscosity, T, z, options.count ?? 2, options.basis, options.out);
  }

  // The temperature, K, at which the enthalpy (kJ/mol, or kJ/kg on the mass
  // basis) of the mixture is h: a number or an array of them, as T above.
  temperatureFromEnthalpy(h, z, options = {}) {
    return this.#evaluate(PROPERTY.temperatureFromEnthalpy, h, z, options.count ?? 2, options.basis, options.out);
  }

  // `out`, for an array of temperatures: a Float64Array of its length that
  // receives the values and is returned, instead of a new one. It may share
  // its buffer with T: T is copied into the library's memory first.
  #evaluate(property, T, z, count, basis = "molar", out = undefined) {
    const host = this.#host;
    const result = host.evaluate(property, T, z, count, basisCode(basis), out);
    const outside = host.outside();
    if (outside > 0) {
      this.onWarning(host.rangeText(property), { outside, first: host.firstOutside() });
    }
    return result;
  }

  // The evaluator's and the page's temperature syntax, T or START:STOP:STEP
  // (STOP included when a step lands on it), at most maxRows rows: the
  // temperatures as a Float64Array, or a RangeError with the message.
  temperatures(text, maxRows = 10000) {
    return this.#host.temperatures(text, maxRows);
  }

  // A number's text as the evaluator and the page read one: the decimal
  // forms ("0.79", "1e-6", "-.5"), inf, infinity and nan in any case; no
  // "+", spaces, hexadecimal or "nan(...)". The number, or a RangeError
  // whose message says why not ("not a number", "beyond the range of a
  // double").
  number(text) {
    return this.#host.number(text);
  }

  // The longest text number() and temperatures() read; a longer one is
  // refused unread.
  get maxText() {
    return this.#host.maxText();
  }

  // Runs the verification data (its text, or its bytes as read) through
  // the module, and with { grids: true } the dense grids' digests too:
  // { passed, text (the evaluator's report), cases, casesPassed,
  // casesFailed, expectedCases, grids: [{ name, passed: 1 | 0 | -1 }],
  // gridsRun, gridsPassed }. A malformed or incomplete file throws an Error
  // naming the file and the line. The grids take seconds.
  verify(data, { name = "verification-cases.txt", grids = false } = {}) {
    const report = this.#host.verify(data, name, grids);
    report.grids = report.grids.map((g) => ({ name: exportTable[g.property].name, passed: g.passed }));
    return report;
  }

  // Where a property's correlation holds ("cp", "enthalpy", ...):
  // { nitrogen: [low, high], oxygen: [low, high], phase } in K, or null for
  // one that holds everywhere.
  validity(name) {
    return this.#host.validity(propertyOf(name));
  }

  // Whether a temperature lies outside the range where the property's
  // correlation holds for the components its value sums (those with a
  // fraction other than 0, within the count): the states a call warns of.
  outsideRange(name, T, z, options = {}) {
    return this.#host.outsideRange(propertyOf(name), T, z, options.count ?? 2);
  }

  // The constant text of a property's range warning ("cp", "enthalpy", ...),
  // or null for one that holds everywhere.
  rangeText(name) {
    return this.#host.rangeText(propertyOf(name));
  }
}

// The host library's property numbers (enum kvh_property).
const PROPERTY = {
  molarMass: 0,
  enthalpy: 1,
  cp: 2,
  cv: 3,
  viscosity: 4,
  temperatureFromEnthalpy: 5,
};

function propertyOf(name) {
  if (!Object.hasOwn(PROPERTY, name)) {
    throw new TypeError(`${name}: one of ${Object.keys(PROPERTY).join(", ")} expected`);
  }
  return PROPERTY[name];
}

function basisCode(basis) {
  if (basis === "molar" || basis === undefined) {
    return 0;
  }
  if (basis === "mass") {
    return 1;
  }
  throw new RangeError(`basis = ${basis}: "molar" or "mass" expected`);
}

// A host vector as a Float64Array (copied from an array of numbers).
function hostVector(value, name) {
  if (value instanceof Float64Array) {
    return value;
  }
  if (Array.isArray(value) && value.every((v) => typeof v === "number")) {
    return Float64Array.from(value);
  }
  throw new TypeError(`${name}: a Float64Array or an array of numbers expected`);
}

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

function int64(value, name) {
  if (typeof value === "bigint") {
    if (value < INT64_MIN || value > INT64_MAX) {
      throw new RangeError(`${name} = ${value} lies outside int64`);
    }
    return value;
  }
  if (typeof value !== "number" || !Number.isSafeInteger(value)) {
    throw new TypeError(`${name}: an integer expected, got ${value}`);
  }
  return BigInt(value);
}

function positions(value, info) {
  const wanted = info.stateLayout ? 3 : 1;
  if (value === null || typeof value !== "object" || typeof value.length !== "number") {
    throw new TypeError("IDX: an array of positions expected");
  }
  if (value.length < wanted) {
    throw new RangeError(`IDX: ${info.name} reads ${wanted} positions, got ${value.length}`);
  }
  return Array.from({ length: wanted }, (_, k) => int64(value[k], `IDX(${k + 1})`));
}

function inside(vector, name, what, first, last = first) {
  if (first < 1n || last > BigInt(vector.length)) {
    const cells = last === first ? `${name}(${first})` : `${name}(${first}) to ${name}(${last})`;
    throw new RangeError(`${what} = ${first}: ${cells} lies outside ${name} (positions 1 to ${vector.length})`);
  }
}

// Every cell the call reads lies in X, the result cell in Y. IDX(2) of the
// state layout names a cell that is never read.
function checkPositions(info, x, y, idx, count, iout) {
  let first = idx[0];
  let what = "IDX(1)";
  if (info.stateLayout) {
    inside(x, "X", "IDX(1)", idx[0]);
    first = idx[2];
    what = "IDX(3)";
  }
  const read = info.readsCount ? (count < 0n ? 0n : count > 2n ? 2n : count) : 2n;
  if (read > 0n) {
    inside(x, "X", what, first, first + read - 1n);
  }
  inside(y, "Y", "IOUT", iout);
}
