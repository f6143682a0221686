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
// added, which no export touches otherwise. The functions of values and typed
// arrays run in kavendil-loops.wasm: kavendil.wasm's object files linked with
// the loops of loops.c, so that each call stays in one instance.
import { version } from "./version.mjs";
import {
  checkComposition,
  checkTemperature,
  checkTemperatures,
  checkCount,
  formatValue,
  notFinite,
  temperatureArray,
} from "./arguments.mjs";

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
// page.
const defaultWasm = new URL("./kavendil.wasm", import.meta.url);
const loopsWasm = new URL("./kavendil-loops.wasm", import.meta.url);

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
// URL, a path, the bytes or a WebAssembly.Module) with no imports. With the
// default module the functions of values run in kavendil-loops.wasm, built
// with it; a module of the caller's own runs them too, in JavaScript loops.
export async function load(source) {
  const instance =
    source instanceof WebAssembly.Module
      ? await WebAssembly.instantiate(source, {})
      : (await WebAssembly.instantiate(await wasmBytes(source), {})).instance;
  const loops =
    source === undefined ? (await WebAssembly.instantiate(await wasmBytes(loopsWasm), {})).instance : null;
  return new Kavendil(instance, loops);
}

export class Kavendil {
  // `loops`, an instance of kavendil-loops.wasm, runs the functions of values
  // and typed arrays; without it they loop in JavaScript over the exports.
  constructor(instance, loops = null) {
    this.exports = instance.exports;
    this.loops = null;
    if (loops !== null) {
      // Its own scratch pages, grown once: nothing there grows later.
      const memory = loops.exports.memory;
      const base = memory.grow(Math.ceil((8 * (2 * BATCH + 64)) / PAGE)) * PAGE;
      const buffer = memory.buffer;
      this.loops = { exports: loops.exports, base, f64: new Float64Array(buffer), i64: new BigInt64Array(buffer) };
    }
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
    return this.state("XT48IF_PUGHCAPM", T, z, 2, options.basis, options.out);
  }

  // Heat capacity at constant volume: kJ/(mol K), or kJ/(kg K).
  cv(T, z, options = {}) {
    return this.state("XT48IF_PUGHCAPMCV", T, z, 2, options.basis, options.out);
  }

  // Enthalpy relative to 273.15 K: kJ/mol, or kJ/kg; over the first
  // `count` components (default 2).
  enthalpy(T, z, options = {}) {
    return this.state("XT48IF_PUGENTHM", T, z, checkCount(options.count ?? 2), options.basis, options.out);
  }

  // Viscosity, Pa s, over the first `count` components (default 2); it has
  // no basis.
  viscosity(T, z, options = {}) {
    if (options.basis !== undefined && options.basis !== "molar") {
      throw new RangeError(`basis = ${options.basis}: the viscosity has no mass basis`);
    }
    return this.state("XT48IF_PUGVISC", T, z, checkCount(options.count ?? 2), "molar", options.out);
  }

  // `out`, for an array of temperatures: a Float64Array of its length that
  // receives the values and is returned, instead of a new one. A caller that
  // computes many arrays of one size saves the cost of fresh memory, which
  // the first write to each of its pages pays (several ns a value).
  state(name, T, z, count, basis = "molar", out = undefined) {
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
      if (out !== undefined) {
        throw new TypeError("out: only for an array of temperatures");
      }
      checkTemperature(T);
      const one = new Float64Array(1);
      this.many(name, Float64Array.of(T), one, z1, z2, count);
      return scale(one[0]);
    }
    // kavendil-loops.wasm refuses a non-finite temperature as it goes.
    const temperatures = this.loops ? temperatureArray(T) : checkTemperatures(T);
    if (out === undefined) {
      out = new Float64Array(temperatures.length);
    } else if (!(out instanceof Float64Array) || out.length !== temperatures.length) {
      throw new TypeError(`out: a Float64Array of length ${temperatures.length} expected`);
    }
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
  // results that follows; kavendil-loops.wasm makes the calls, a batch of
  // temperatures at a time.
  many(name, temperatures, out, z1, z2, count) {
    const routine = this.exports[name];
    const { f64, i64, base } = this.loops ?? this;
    const cell = base / 8;
    f64[cell + 1] = 0;
    f64[cell + 2] = z1;
    f64[cell + 3] = z2;
    const ints = cell + 4;
    i64[ints] = BigInt(count); // N
    i64[ints + 1] = 1n; // IOUT
    i64[ints + 2] = 1n; // IDX = (1, 2, 3)
    i64[ints + 3] = 2n;
    i64[ints + 4] = 3n;
    const x = base;
    const n = 8 * ints;
    const iout = 8 * (ints + 1);
    const idx = 8 * (ints + 2);
    const results = cell + 16;
    const inputs = results + BATCH;
    for (let start = 0; start < temperatures.length; start += BATCH) {
      const end = Math.min(start + BATCH, temperatures.length);
      if (this.loops) {
        f64.set(temperatures.subarray(start, end), inputs);
        const done = this.loops.exports[`loop_${name}`](x, n, idx, iout, 8 * inputs, 8 * results, end - start);
        if (done !== end - start) {
          throw notFinite(`T[${start + done}]`, temperatures[start + done]);
        }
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
