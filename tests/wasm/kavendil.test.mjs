// The JavaScript package as installed from its npm tarball: the raw exports
// with host vectors, the functions of values and typed arrays, and their
// refusals. Expected bits come from the verification data, which the
// generator computes from the correlations alone.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { load, version } from "kavendil";
import { readCases, bitsOf, doubleOf } from "kavendil/verification";

const k = await load();
const cases = readCases(readFileSync(process.env.KAVENDIL_CASES, "utf8"));
const AIR = [0.79, 0.21];
const bits = (v) => bitsOf(v).toString(16).padStart(16, "0");

// The states of the data that a function of values can take: a normalised
// composition of fractions in [0, 1], a finite temperature, both rows summed.
function valueCases(name) {
  return cases.filter((c) => {
    if (c.info.name !== name || c.anyResult || (c.info.readsCount && c.count !== 2n)) {
      return false;
    }
    const x = c.x.map(doubleOf);
    const at = Number(c.info.stateLayout ? c.idx[2] : c.idx[0]) - 1;
    const [z1, z2] = [x[at], x[at + 1]];
    const T = c.info.stateLayout ? x[Number(c.idx[0]) - 1] : 0;
    c.state = { T, z: [z1, z2] };
    return z1 >= 0 && z1 <= 1 && z2 >= 0 && z2 <= 1 && Math.abs(z1 + z2 - 1) <= 1e-6 && Number.isFinite(T);
  });
}

test("the version is the project's", () => {
  assert.match(version, /^\d+\.\d+\.\d+$/);
  assert.equal(k.version, version);
});

test("raw export: cp of air at 300 K lands in Y(IOUT) and nothing else changes", () => {
  const X = new Float64Array([300, NaN, 0.79, 0.21]);
  const Y = new Float64Array([7, 8, 9]);
  k.XT48IF_PUGHCAPM(X, 2, Y, [1, 2, 3], 2);
  assert.equal(bits(Y[1]), "3f9dec55faf08dfe");
  assert.deepEqual([Y[0], Y[2]], [7, 9]);
  assert.equal(bits(X[0]), bits(300));
});

test("raw export: one vector as X and Y, positions as BigInts", () => {
  const X = new Float64Array([0, 0.79, 0.21, 0]);
  k.XT48IF_PUAVMOLW(X, 2n, X, [2n], 4n);
  assert.equal(bits(X[3]), "403cd99d883ba345");
  assert.deepEqual(Array.from(X.subarray(0, 3)), [0, 0.79, 0.21]);
});

test("raw export: positions outside the vectors are refused", () => {
  const X = new Float64Array([300, 0, 0.79, 0.21]);
  const Y = new Float64Array(1);
  const refusals = [
    [[1, 2, 4], 1, /IDX\(3\) = 4: X\(4\) to X\(5\) lies outside X \(positions 1 to 4\)/],
    [[5, 2, 3], 1, /IDX\(1\) = 5: X\(5\) lies outside X/],
    [[1, 2, 3], 2, /IOUT = 2: Y\(2\) lies outside Y \(positions 1 to 1\)/],
    [[1, 2], 1, /reads 3 positions, got 2/],
  ];
  for (const [idx, iout, message] of refusals) {
    assert.throws(() => k.XT48IF_PUGHCAPM(X, 2, Y, idx, iout), message);
  }
  // A count of 1 reads only the nitrogen fraction: the last cell may hold it.
  k.XT48IF_PUGVISC(new Float64Array([77, 0, 1]), 1, Y, [1, 2, 3], 1);
  assert.ok(Y[0] > 0);
});

const functions = [
  ["XT48IF_PUAVMOLW", (s) => k.molarMass(s.z)],
  ["XT48IF_PUGHCAPM", (s) => k.cp(s.T, s.z)],
  ["XT48IF_PUGHCAPMCV", (s) => k.cv(s.T, s.z)],
  ["XT48IF_PUGENTHM", (s) => k.enthalpy(s.T, s.z)],
  ["XT48IF_PUGVISC", (s) => k.viscosity(s.T, s.z)],
];

test("functions of values give the verification data's bits", () => {
  for (const [name, f] of functions) {
    const selected = valueCases(name);
    assert.ok(selected.length > 50, `${name}: ${selected.length} states`);
    for (const c of selected) {
      const got = f(c.state);
      const expected = doubleOf(c.expected);
      if (Number.isNaN(got) && Number.isNaN(expected)) {
        continue; // NaN payloads differ by platform
      }
      if (name === "XT48IF_PUGVISC" && got !== expected) {
        // The platform's pow may be one ulp off: the data's tolerance.
        assert.ok(Math.abs(got - expected) <= c.tolerance, `${name} line ${c.line}: ${got} vs ${expected}`);
      } else {
        assert.equal(bits(got), bits(expected), `${name} line ${c.line} T=${c.state.T}`);
      }
    }
  }
});

test("typed arrays in, Float64Array out, the same values as one at a time", () => {
  // More temperatures than one batch of the binding, in several array types.
  const T = Float64Array.from({ length: 40000 }, (_, i) => 200 + i * 0.07);
  for (const name of ["cp", "cv", "enthalpy", "viscosity"]) {
    const many = k[name](T, AIR);
    assert.ok(many instanceof Float64Array);
    assert.equal(many.length, T.length);
    for (const i of [0, 1, 16383, 16384, 16385, 39999]) {
      assert.equal(bits(many[i]), bits(k[name](T[i], AIR)), `${name}[${i}]`);
    }
  }
  assert.deepEqual(Array.from(k.cp([300, 400], AIR)), [k.cp(300, AIR), k.cp(400, AIR)]);
  assert.deepEqual(Array.from(k.cp(new Float32Array([300]), AIR)), [k.cp(300, AIR)]);
  assert.equal(k.cp(new Float64Array(0), AIR).length, 0);
  // Into a caller's array: the same object back, the same bits, any basis.
  const out = new Float64Array(T.length).fill(NaN);
  for (const [name, options] of [["cp", { basis: "mass" }], ["viscosity", {}], ["enthalpy", { count: 1 }]]) {
    assert.equal(k[name](T, AIR, { ...options, out }), out);
    assert.deepEqual(Array.from(out, bits), Array.from(k[name](T, AIR, options), bits), name);
  }
  const wrongLength = { message: "out: a Float64Array of length 40000 expected" };
  assert.throws(() => k.cp(T, AIR, { out: new Float64Array(3) }), wrongLength);
  assert.throws(() => k.cp([300], AIR, { out: [0] }), { message: "out: a Float64Array of length 1 expected" });
  assert.throws(() => k.cp(300, AIR, { out }), { message: "out: only for an array of temperatures" });
});

test("kavendil-loops.wasm gives kavendil.wasm's bits", async () => {
  // The same kavendil.wasm with the functions looping in JavaScript over its
  // own exports: every value from the package's loops module must match it.
  const plain = await load(readFileSync(new URL("./node_modules/kavendil/kavendil.wasm", import.meta.url)));
  assert.equal(plain.loops, null);
  assert.notEqual(k.loops, null);
  for (const module of [k, plain]) {
    assert.throws(() => module.enthalpy(pastOneBatch, AIR), { message: "T[16390] = -inf: not a finite number" });
  }
  // Air from 1e-3 K to 1e8 K evenly in the logarithm, the liquid and the
  // gas ranges finely, negative and subnormal temperatures, and the largest.
  const T = Float64Array.from([
    ...Array.from({ length: 20000 }, (_, i) => 10 ** (-3 + (11 * i) / 20000)),
    ...Array.from({ length: 10000 }, (_, i) => 50 + i * 0.005),
    ...Array.from({ length: 10000 }, (_, i) => 200 + i * 0.09),
    -300, -0, 0, 5e-324, 2.2250738585072014e-308, 273.15, 1.7976931348623157e308,
  ]);
  const cases = [
    ["cp", {}],
    ["cv", {}],
    ["enthalpy", {}],
    ["enthalpy", { count: 1 }],
    ["enthalpy", { count: 0 }],
    ["viscosity", {}],
    ["viscosity", { count: 1 }],
  ];
  for (const z of [AIR, [1, 0], [0, 1], [0.5, 0.5]]) {
    for (const [name, options] of cases) {
      const fast = k[name](T, z, options);
      const slow = plain[name](T, z, options);
      for (let i = 0; i < T.length; ++i) {
        if (!(Number.isNaN(fast[i]) && Number.isNaN(slow[i])) && bits(fast[i]) !== bits(slow[i])) {
          assert.fail(`${name} ${JSON.stringify(options)} z=${z} T=${T[i]}: ${bits(fast[i])} vs ${bits(slow[i])}`);
        }
      }
    }
  }
});

test("mass basis: the molar value times 1000 over the molar mass", () => {
  const M = k.molarMass(AIR);
  for (const name of ["cp", "cv", "enthalpy"]) {
    assert.equal(k[name](300, AIR, { basis: "mass" }), (k[name](300, AIR) * 1000) / M);
    assert.equal(k[name](new Float64Array([300]), AIR, { basis: "mass" })[0], (k[name](300, AIR) * 1000) / M);
  }
  // cp of air at 300 K: about 1.0129 kJ/(kg K).
  assert.ok(Math.abs(k.cp(300, AIR, { basis: "mass" }) - 1.0129) < 1e-3);
  // The evaluator's order, (value * 1000) / M, to the bit: cp of air at 450 K
  // (the verification data's 0x3f9e6298ec8c8efc kJ/(mol K), M 0x403cd99d883ba345
  // g/mol) is 0x3ff074d62032dd26 kJ/(kg K); value * (1000 / M) and
  // (value / M) * 1000 round to ...27.
  const [cp450, mAir] = [doubleOf(0x3f9e6298ec8c8efcn), doubleOf(0x403cd99d883ba345n)];
  assert.equal(bits((cp450 * 1000) / mAir), "3ff074d62032dd26");
  assert.notEqual(bits(cp450 * (1000 / mAir)), "3ff074d62032dd26");
  assert.equal(bits(k.cp(450, AIR, { basis: "mass" })), "3ff074d62032dd26");
  assert.equal(bits(k.cp(new Float64Array([300, 450]), AIR, { basis: "mass" })[1]), "3ff074d62032dd26");
  assert.throws(() => k.viscosity(300, AIR, { basis: "mass" }), /no mass basis/);
  assert.throws(() => k.cp(300, AIR, { basis: "volume" }), /"molar" or "mass" expected/);
});

// 20000 temperatures whose 16390th and 16395th are not finite.
const pastOneBatch = Float64Array.from({ length: 20000 }, (_, i) => 300 + i / 100);
pastOneBatch[16390] = -Infinity;
pastOneBatch[16395] = NaN;

test("bad inputs are refused with the Python package's messages", () => {
  const refusals = [
    [() => k.cp(300, [-0.5, 1.5]), "z[0] = -0.5: a mole fraction must lie between 0 and 1"],
    [() => k.cp(300, [0.5, 1.5]), "z[1] = 1.5: a mole fraction must lie between 0 and 1"],
    [() => k.cp(300, [0.5, NaN]), "z[1] = nan: not a finite number"],
    [() => k.molarMass([Infinity, 0]), "z[0] = inf: not a finite number"],
    [() => k.cp(Infinity, AIR), "T = inf: not a finite number"],
    [() => k.cp(new Float64Array([300, NaN]), AIR), "T[1] = nan: not a finite number"],
    // The first non-finite one, in the second batch of the loops.
    [() => k.viscosity(pastOneBatch, AIR), "T[16390] = -inf: not a finite number"],
    [() => k.cp([300, 400, Infinity], AIR), "T[2] = inf: not a finite number"],
    [() => k.cp(300, [0.9, 0.3]), "z = (0.9, 0.3): the mole fractions sum to 1.2, not 1 (within 1e-06)"],
    [() => k.cp(300, [0.5, 0.4]), "z = (0.5, 0.4): the mole fractions sum to 0.9, not 1 (within 1e-06)"],
    [() => k.enthalpy(300, AIR, { count: 3 }), "count = 3 lies outside 0 to 2 (the number of components)"],
    [() => k.cp(300, [1]), "z: exactly two mole fractions [z_N2, z_O2] expected, got 1"],
  ];
  for (const [call, message] of refusals) {
    assert.throws(call, { message });
  }
  // Within 1e-6 of 1 is accepted.
  assert.ok(k.cp(300, [0.79, 0.2100009]) > 0);
});
