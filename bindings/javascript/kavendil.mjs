// kavendil for JavaScript: the WebAssembly module kavendil.wasm, its five
// exports with a host's vectors, and functions of values and typed arrays.
//
//   import { load } from "kavendil";
//   const k = await load();
//   k.cp(300, [0.79, 0.21]);                     // kJ/(mol K)
//   k.cp(new Float64Array([300, 400]), [0.79, 0.21], { basis: "mass" });
//
// The module keeps no state and allocates nothing. This binding grows the
// module's memory once and keeps the host vectors of each call in the pages it
// added, which no export touches otherwise.
import { version } from "./version.mjs";
import { checkComposition, checkTemperature, checkTemperatures, checkCount, formatValue } from "./arguments.mjs";

export { version };
export { formatValue };

// The exports in their table order, with what each reads.
export const exportTable = [
  { name: "XT48IF_PUAVMOLW", property: "M", stateLayout: false, readsCount: false },
  { name: "XT48IF_PUGENTHM", property: "H", stateLayout: true, readsCount: true },
  { name: "XT48IF_PUGHCAPM", property: "cp", stateLayout: true, readsCount: false },
  { name: "XT48IF_PUGHCAPMCV", property: "cv", stateLayout: true, readsCount: false },
  { name: "XT48IF_PUGVISC", property: "mu", stateLayout: true, readsCount: true },
];

const PAGE = 65536;
// Values computed a batch at a time: the results of one batch fill this
// many cells of the scratch pages.
const BATCH = 16384;

// Where the .wasm files lie: beside this file, in the package and in the
// page. loop.wasm is the loop of the typed-array functions (loop.wat).
const defaultWasm = new URL("./kavendil.wasm", import.meta.url);
const loopWasm = new URL("./loop.wasm", import.meta.url);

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

// Instantiates kavendil.wasm (by default the one beside this file; else a
// URL, a path, the bytes or a WebAssembly.Module) with no imports.
export async function load(source) {
  const instance =
    source instanceof WebAssembly.Module
      ? await WebAssembly.instantiate(source, {})
      : (await WebAssembly.instantiate(await wasmBytes(source), {})).instance;
  const loop = await WebAssembly.instantiate(await wasmBytes(loopWasm), { kavendil: instance.exports });
  return new Kavendil(instance, loop.instance.exports);
}

export class Kavendil {
  // `loops`, loop.wasm's exports over this instance, run the typed-array
  // functions; without them they loop in JavaScript.
  constructor(instance, loops = null) {
    this.exports = instance.exports;
    this.loops = loops;
    for (const e of exportTable) {
      if (typeof this.exports[e.name] !== "function") {
        throw new Error(`the module lacks the export ${e.name}`);
      }
    }
    this.memory = this.exports.memory;
    this.base = this.memory.grow(0) * PAGE;
    this.scratchBytes = 0;
    this.reserve(8 * (2 * BATCH + 64));
  }

  // At least `bytes` of scratch space at this.base; the views follow the
  // memory when it grows.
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
  // Float64Array out).

  // Mean molar mass, g/mol.
  molarMass(z) {
    const [z1, z2] = checkComposition(z);
    const cell = this.base / 8;
    this.f64[cell] = z1;
    this.f64[cell + 1] = z2;
    const ints = cell + 4;
    this.i64[ints] = 2n; // N (not read)
    this.i64[ints + 1] = 1n; // IOUT
    this.i64[ints + 2] = 1n; // IDX(1)
    this.exports.XT48IF_PUAVMOLW(this.base, 8 * ints, this.base + 16, 0, 8 * (ints + 2), 8 * (ints + 1), 0);
    return this.f64[cell + 2];
  }

  // Heat capacity at constant pressure: kJ/(mol K), or kJ/(kg K).
  cp(T, z, options = {}) {
    return this.state("XT48IF_PUGHCAPM", T, z, 2, options.basis);
  }

  // Heat capacity at constant volume: kJ/(mol K), or kJ/(kg K).
  cv(T, z, options = {}) {
    return this.state("XT48IF_PUGHCAPMCV", T, z, 2, options.basis);
  }

  // Enthalpy relative to 273.15 K: kJ/mol, or kJ/kg; over the first
  // `count` components (default 2).
  enthalpy(T, z, options = {}) {
    return this.state("XT48IF_PUGENTHM", T, z, checkCount(options.count ?? 2), options.basis);
  }

  // Viscosity, Pa s, over the first `count` components (default 2); it has
  // no basis.
  viscosity(T, z, options = {}) {
    if (options.basis !== undefined && options.basis !== "molar") {
      throw new RangeError(`basis = ${options.basis}: the viscosity has no mass basis`);
    }
    return this.state("XT48IF_PUGVISC", T, z, checkCount(options.count ?? 2), "molar");
  }

  state(name, T, z, count, basis = "molar") {
    if (basis !== "molar" && basis !== "mass") {
      throw new RangeError(`basis = ${basis}: "molar" or "mass" expected`);
    }
    const [z1, z2] = checkComposition(z);
    const perMass = basis === "mass";
    const M = perMass ? this.molarMass([z1, z2]) : 1;
    // The evaluator's order, two roundings: (v * 1000) / M. Neither
    // v * (1000 / M) nor (v / M) * 1000 gives the same bits everywhere.
    const scale = (v) => (perMass ? (v * 1000) / M : v);
    if (typeof T === "number") {
      checkTemperature(T);
      const out = new Float64Array(1);
      this.many(name, Float64Array.of(T), out, z1, z2, count);
      return scale(out[0]);
    }
    const temperatures = checkTemperatures(T);
    const out = new Float64Array(temperatures.length);
    this.many(name, temperatures, out, z1, z2, count);
    if (perMass) {
      for (let i = 0; i < out.length; ++i) {
        out[i] = scale(out[i]);
      }
    }
    return out;
  }

  // One call a temperature, as a host's loop makes them: X = (T, 0, z1, z2)
  // in the scratch pages, each result stored straight into the batch of
  // results that follows; loop.wasm makes the calls, a batch of temperatures
  // at a time.
  many(name, temperatures, out, z1, z2, count) {
    const routine = this.exports[name];
    const f64 = this.f64;
    const cell = this.base / 8;
    f64[cell + 1] = 0;
    f64[cell + 2] = z1;
    f64[cell + 3] = z2;
    const ints = cell + 4;
    this.i64[ints] = BigInt(count); // N
    this.i64[ints + 1] = 1n; // IOUT
    this.i64[ints + 2] = 1n; // IDX = (1, 2, 3)
    this.i64[ints + 3] = 2n;
    this.i64[ints + 4] = 3n;
    const x = this.base;
    const n = 8 * ints;
    const iout = 8 * (ints + 1);
    const idx = 8 * (ints + 2);
    const results = cell + 16;
    const inputs = results + BATCH;
    for (let start = 0; start < temperatures.length; start += BATCH) {
      const end = Math.min(start + BATCH, temperatures.length);
      if (this.loops) {
        f64.set(temperatures.subarray(start, end), inputs);
        this.loops[name](x, n, idx, iout, 8 * inputs, 8 * results, end - start);
      } else {
        for (let i = start; i < end; ++i) {
          f64[cell] = temperatures[i];
          routine(x, n, 8 * (results + i - start), 0, idx, iout, 0);
        }
      }
      out.set(f64.subarray(results, results + end - start), start);
    }
  }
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
