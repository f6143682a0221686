// The dense grids of molar mass, cp and cv: the exports whose result bits the
// formulas fix. Each grid is a product of two short axes of doubles drawn by
// SplitMix64 (docs/verification.md states them; tools/verification/ and
// kavendil/_verification.py draw the same); the digest is BLAKE2b-256 over
// the little-endian bits of every result, outer axis first, inner fastest.
import { loadBlake2b } from "./blake2b.mjs";

export const GRID_STATES = 2 ** 26; // each
export const GRID_EXPORTS = ["XT48IF_PUAVMOLW", "XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV"];

export function hasGrid(name) {
  return GRID_EXPORTS.includes(name);
}

const MASK = (1n << 64n) - 1n;

// The draws of one seed. The axes are short (at most 2^17 draws), so BigInt
// arithmetic costs little next to the 2^26 calls.
export function* draws(seed) {
  let state = BigInt(seed);
  for (;;) {
    state = (state + 0x9e3779b97f4a7c15n) & MASK;
    let z = state;
    z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & MASK;
    z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & MASK;
    yield z ^ (z >> 31n);
  }
}

const scratch = new DataView(new ArrayBuffer(8));
function bitsOf(v) {
  scratch.setFloat64(0, v);
  return scratch.getBigUint64(0);
}
function doubleOf(b) {
  scratch.setBigUint64(0, b);
  return scratch.getFloat64(0);
}

// Per segment [low, high, n]: n doubles evenly over the bit patterns from
// low to high (both positive), or, for [0, 1], evenly in [0, 1); a negative
// n negates every other draw.
export function axis(seed, segments) {
  const stream = draws(seed);
  const out = [];
  for (const [low, high, n] of segments) {
    const a = bitsOf(low);
    const span = bitsOf(high) - a + 1n;
    const unit = low === 0 && high === 1;
    for (let k = 0; k < Math.abs(n); ++k) {
      const r = stream.next().value;
      const value = unit ? Number(r >> 11n) * 2 ** -53 : doubleOf(a + (r % span));
      out.push(n < 0 && k % 2 === 1 ? -value : value);
    }
  }
  return out;
}

// 2^13 fractions for the molar mass: 0 and 1, then 4094 in [0, 1) and 4096
// of either sign from 1e-30 to 1e30.
function fractions(seed) {
  return [
    0,
    1,
    ...axis(seed, [
      [0, 1, 4094],
      [1e-30, 1e30, -4096],
    ]),
  ];
}

// 2^17 temperatures, most where a coefficient's term decides the last bits:
// near 1638.5 K oxygen's d T + c cancels, so that b alone sets the inner sum;
// near 2293.7 K nitrogen's does; near 2294.3 K and 2189.1 K each cubic has
// its root.
const TEMPERATURES = [
  [1638.3, 1638.7, 65536],
  [200, 3000, 16384],
  [1e-3, 1e8, 16384],
  [2293.46, 2293.86, 16384],
  [2294.2, 2294.4, 8192],
  [2189.0, 2189.1, 8192],
];

// 2^9 compositions: pure, air, half and half, 254 that sum to 1 and 254
// pairs drawn apart, each in [0, 1).
function compositions() {
  const u = axis(2, [[0, 1, 254]]);
  const v = axis(3, [[0, 1, 508]]);
  const out = [
    [1, 0],
    [0, 1],
    [0.79, 0.21],
    [0.5, 0.5],
  ];
  u.forEach((a) => out.push([a, 1 - a]));
  for (let k = 0; k + 1 < v.length; k += 2) {
    out.push([v[k], v[k + 1]]);
  }
  return out;
}

// { outer, inner }: for the molar mass the outer axis gives z1 and the inner
// z2 (X = (z1, z2)); for cp and cv the outer axis gives (z1, z2) and the
// inner T (X = (T, 0, z1, z2)).
export function gridAxes(name) {
  if (name === "XT48IF_PUAVMOLW") {
    return { outer: fractions(4).map((z) => [z, 0]), inner: Float64Array.from(fractions(5)) };
  }
  if (!hasGrid(name)) {
    throw new RangeError(`${name} has no dense grid`);
  }
  return { outer: compositions(), inner: Float64Array.from(axis(1, TEMPERATURES)) };
}

let defaultBlake2b = null;

// The digest of the export's results over its grid, in lower-case hex, as
// the data writes it, from the module `k` (a Kavendil). `progress(done,
// total)`, if given, is called after each row of the outer axis; it may
// return a promise (to let a page draw), which is awaited.
export async function gridDigest(k, name, progress = null) {
  defaultBlake2b ??= loadBlake2b();
  const Blake2b = await defaultBlake2b;
  const { outer, inner } = gridAxes(name);
  const hash = new Blake2b(32);
  const results = new Float64Array(inner.length);
  for (let row = 0; row < outer.length; ++row) {
    const [z1, z2] = outer[row];
    gridRow(k, name, z1, z2, inner, results);
    hash.update(results);
    await progress?.(row + 1, outer.length);
  }
  return hash.hexDigest();
}

// One row of the grid through the module's own export, one call a state as
// a host's loop makes them, count 2, the result in Y(1): for the molar mass
// X = (z1, z2) with z2 from `inner`, IDX(1) = 1; for cp and cv X = (T, 0,
// z1, z2) with T from `inner`, IDX = (1, 2, 3). X and the integers lie in
// the scratch pages, each result goes straight into the row that follows.
function gridRow(k, name, z1, z2, inner, results) {
  const n = inner.length;
  k.reserve(8 * (n + 16));
  const f64 = k.f64;
  const cell = k.base / 8;
  const ints = cell + 4;
  k.i64.set([2n, 1n, 1n, 2n, 3n], ints); // N, IOUT, IDX
  const row = cell + 16;
  const x = k.base;
  const count = 8 * ints;
  const iout = 8 * (ints + 1);
  const idx = 8 * (ints + 2);
  const routine = k.exports[name];
  if (name === "XT48IF_PUAVMOLW") {
    f64[cell] = z1;
    for (let i = 0; i < n; ++i) {
      f64[cell + 1] = inner[i];
      routine(x, count, 8 * (row + i), 0, idx, iout, 0);
    }
  } else {
    f64[cell + 1] = 0;
    f64[cell + 2] = z1;
    f64[cell + 3] = z2;
    for (let i = 0; i < n; ++i) {
      f64[cell] = inner[i];
      routine(x, count, 8 * (row + i), 0, idx, iout, 0);
    }
  }
  results.set(f64.subarray(row, row + n));
}
