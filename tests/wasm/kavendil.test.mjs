// The JavaScript package as installed from its npm tarball: the raw exports
// with host vectors, the functions of values and typed arrays, their
// refusals and warnings. Expected bits come from the verification data,
// which the generator computes from the correlations alone;
// verification.test.mjs runs all of it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { load, version } from "kavendil";

const k = await load();
// Every warning of every call, for the tests that look at them.
const warnings = [];
k.onWarning = (text, where) => warnings.push({ text, ...where });
const AIR = [0.79, 0.21];
const bits = (v) => {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, v);
  return view.getBigUint64(0).toString(16).padStart(16, "0");
};
const doubleOf = (b) => {
  const view = new DataView(new ArrayBuffer(8));
  view.setBigUint64(0, b);
  return view.getFloat64(0);
};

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

test("functions of values give the verification data's bits", () => {
  // States of the data (tools/verification/cases.txt) and their results
  // there, one value a call and as arrays; the viscosity within the data's
  // tolerance for the platform's pow.
  const expected = [
    ["molarMass", null, "403cd99d883ba345"],
    ["cp", 300, "3f9dec55faf08dfe"],
    ["cp", 450, "3f9e6298ec8c8efc"],
    ["cv", 300, "3f9597f855a3e2d4"],
    ["enthalpy", 77, "c0176724f1998179"],
    ["enthalpy", 300, "3fe91b8082b07bf9"],
    ["enthalpy", 400, "400de684d55e5411"],
    ["viscosity", 300, "3efb81c1f1ab2b48", "3bc0000000000000"],
    ["viscosity", 400, "3ef7332a18f6bccf", "3bb0000000000000"],
  ];
  for (const [name, T, value, tolerance] of expected) {
    const got = T === null ? [k.molarMass(AIR)] : [k[name](T, AIR), k[name]([T], AIR)[0], k[name](new Float64Array([T, T]), AIR)[1]];
    for (const v of got) {
      if (tolerance === undefined) {
        assert.equal(bits(v), value, `${name} at ${T} K`);
      } else {
        assert.ok(Math.abs(v - doubleOf(BigInt(`0x${value}`))) <= doubleOf(BigInt(`0x${tolerance}`)), `${name} at ${T} K`);
      }
    }
  }
});

test("typed arrays in, Float64Array out, the same values as one at a time", () => {
  // A long array, whose values the library writes in one call, and arrays of
  // several types.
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

test("the package's instance gives kavendil.wasm's bits", () => {
  // The same states through the raw exports of kavendil.wasm, one call a
  // value in JavaScript: the host library's instance links the same object
  // files, so every value must match.
  const raw = (name, T, z, count) => {
    const X = new Float64Array([0, 0, z[0], z[1]]);
    const Y = new Float64Array(1);
    return Float64Array.from(T, (t) => {
      X[0] = t;
      k[name](X, count, Y, [1, 2, 3], 1);
      return Y[0];
    });
  };
  // Air from 1e-3 K to 1e8 K evenly in the logarithm, the liquid and the
  // gas ranges finely, subnormal temperatures, and the largest.
  const T = Float64Array.from([
    ...Array.from({ length: 20000 }, (_, i) => 10 ** (-3 + (11 * i) / 20000)),
    ...Array.from({ length: 10000 }, (_, i) => 50 + i * 0.005),
    ...Array.from({ length: 10000 }, (_, i) => 200 + i * 0.09),
    5e-324, 2.2250738585072014e-308, 273.15, 1.7976931348623157e308,
  ]);
  const cases = [
    ["cp", "XT48IF_PUGHCAPM", 2],
    ["cv", "XT48IF_PUGHCAPMCV", 2],
    ["enthalpy", "XT48IF_PUGENTHM", 2],
    ["enthalpy", "XT48IF_PUGENTHM", 1],
    ["enthalpy", "XT48IF_PUGENTHM", 0],
    ["viscosity", "XT48IF_PUGVISC", 2],
    ["viscosity", "XT48IF_PUGVISC", 1],
  ];
  for (const z of [AIR, [1, 0], [0, 1], [0.5, 0.5]]) {
    for (const [name, exportName, count] of cases) {
      const fast = k[name](T, z, { count: name === "enthalpy" || name === "viscosity" ? count : undefined });
      const slow = raw(exportName, T, z, count);
      for (let i = 0; i < T.length; ++i) {
        if (!(Number.isNaN(fast[i]) && Number.isNaN(slow[i])) && bits(fast[i]) !== bits(slow[i])) {
          assert.fail(`${name} count ${count} z=${z} T=${T[i]}: ${bits(fast[i])} vs ${bits(slow[i])}`);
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
const withTwoNonFinite = Float64Array.from({ length: 20000 }, (_, i) => 300 + i / 100);
withTwoNonFinite[16390] = -Infinity;
withTwoNonFinite[16395] = NaN;

test("bad inputs are refused with the library's messages, as RangeErrors", () => {
  // The policy itself is tests/behaviour/cases.txt's; here what the package
  // adds: the index of an array element, scalars without one, each function.
  const refusals = [
    [() => k.cp(-1, AIR), "T = -1 K: a temperature must lie above 0 K"],
    [() => k.cv(0, AIR), "T = 0 K: a temperature must lie above 0 K"],
    [() => k.cp(Infinity, AIR), "T = inf: not a finite number"],
    [() => k.cp(new Float64Array([300, NaN]), AIR), "T[1] = nan: not a finite number"],
    [() => k.viscosity(withTwoNonFinite, AIR), "T[16390] = -inf: not a finite number"],
    [() => k.cp([300, 400, -5], AIR), "T[2] = -5 K: a temperature must lie above 0 K"],
    [() => k.cp(300, [-0.5, 1.5]), "z_N2 = -0.5: a mole fraction must lie between 0 and 1"],
    [() => k.cp(300, [0.5, NaN]), "z_O2 = nan: not a finite number"],
    [() => k.molarMass([Infinity, 0]), "z_N2 = inf: not a finite number"],
    [() => k.cp(300, [0.5, 0.4]), "z_N2 + z_O2 = 0.9: the mole fractions must sum to 1 within 1e-06"],
    [() => k.enthalpy(300, AIR, { count: 3 }), "count = 3: the count must be 0, 1 or 2"],
    [() => k.viscosity(70, AIR, { count: -1 }), "count = -1: the count must be 0, 1 or 2"],
    [() => k.viscosity(300, AIR, { basis: "mass" }), "basis = mass: the viscosity has no mass basis"],
  ];
  for (const [call, message] of refusals) {
    assert.throws(call, { name: "RangeError", message });
  }
  // Within 1e-6 of 1 is accepted.
  assert.ok(k.cp(300, [0.79, 0.2100009]) > 0);
  // Values of the wrong kind are the package's to refuse.
  const typeErrors = [
    [() => k.cp("300", AIR), /T: a number, an array or a typed array/],
    [() => k.cp(["300"], AIR), /T\[0\]: a number expected, got string/],
    [() => k.cp(300, [1]), /exactly two mole fractions \[z_N2, z_O2\] expected, got 1/],
    [() => k.cp(300, [0.79, "0.21"]), /z_O2: a number expected, got string/],
    [() => k.enthalpy(300, AIR, { count: 1.5 }), /count: an integer expected, got 1.5/],
    [() => k.cp(new BigInt64Array(1), AIR), /not of BigInts/],
  ];
  for (const [call, message] of typeErrors) {
    assert.throws(call, { name: "TypeError", message });
  }
  assert.throws(() => k.cp(300, AIR, { basis: "volume" }), { name: "RangeError", message: /"molar" or "mass" expected/ });
});

test("a refused call writes nothing into out", () => {
  const out = new Float64Array(withTwoNonFinite.length).fill(7);
  assert.throws(() => k.cp(withTwoNonFinite, AIR, { out }), RangeError);
  assert.ok(out.every((v) => v === 7));
});

test("an out that overlaps T gets the values of T as it was", () => {
  const T = Float64Array.from({ length: 1000 }, (_, i) => 250 + i);
  const expected = k.cp(T, AIR);
  for (const shift of [1, -1, 0]) {
    const buffer = new Float64Array(T.length + 1);
    const input = shift >= 0 ? buffer.subarray(0, T.length) : buffer.subarray(1);
    const out = shift > 0 ? buffer.subarray(1) : shift < 0 ? buffer.subarray(0, T.length) : input;
    input.set(T);
    assert.equal(k.cp(input, AIR, { out }), out);
    assert.deepEqual(Array.from(out, bits), Array.from(expected, bits), `shift ${shift}`);
  }
});

test("outside a correlation's range: the value and one warning per call, its text constant", () => {
  warnings.length = 0;
  // cp of air at 1e308 K is -inf, given with a warning rather than refused.
  assert.equal(k.cp(1e308, AIR), -Infinity);
  assert.equal(k.cp(200, AIR), k.cp([200], AIR)[0]);
  assert.ok(k.cp(new Float64Array([100, 300, 2000, 3000]), AIR).every((v) => v !== 0));
  assert.equal(k.cp(300, AIR) > 0, true);
  const text = "cp: the correlation holds from 250 K to 1100 K (ideal gas)";
  assert.deepEqual(warnings, [
    { text, outside: 1, first: 0 },
    { text, outside: 1, first: 0 },
    { text, outside: 1, first: 0 },
    { text, outside: 3, first: 0 },
  ]);
  assert.equal(k.rangeText("cp"), text);
  assert.equal(k.rangeText("molarMass"), null);
  // The range itself, and which states lie outside it: only the components
  // the value sums count.
  assert.deepEqual(k.validity("viscosity"), { nitrogen: [63, 80], oxygen: [55, 90], phase: "liquid" });
  assert.equal(k.validity("molarMass"), null);
  assert.equal(k.outsideRange("viscosity", 85, AIR), true);
  assert.equal(k.outsideRange("viscosity", 85, [0, 1]), false);
  assert.equal(k.outsideRange("viscosity", 85, AIR, { count: 0 }), false);
  assert.equal(k.outsideRange("cp", 1100, AIR), false);
  assert.equal(k.outsideRange("cp", 1100.0000000000002, AIR), true);
  assert.throws(() => k.rangeText("density"), TypeError);
  // Inside the range, no warning at all.
  warnings.length = 0;
  k.cp(Float64Array.from({ length: 100 }, (_, i) => 300 + i), AIR);
  k.viscosity(70, AIR);
  assert.deepEqual(warnings, []);
});

test("no raw call changes the results of later calls", () => {
  const h = (T) => k.enthalpy(T, AIR);
  const before = [h(300), h(1000), k.cp(400, AIR), k.viscosity(70, AIR)].map(bits);
  // Each raw export of kavendil.wasm at 70 K, through the package's checked
  // wrappers; the molar mass reads the fraction at position 3.
  const names = ["XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV", "XT48IF_PUGVISC"];
  const positions = (name) => (name === "XT48IF_PUAVMOLW" ? [3] : [1, 2, 3]);
  const raw = (name) => {
    const Y = new Float64Array(1);
    k[name](new Float64Array([70, 0, 0.79, 0.21]), 2, Y, positions(name), 1);
    return bits(Y[0]);
  };
  const rawBefore = names.map(raw);
  // The raw exports called with addresses, as any WebAssembly host may. The
  // result cell lands at Y + 8 (IOUT - 1): at 1024, where emscripten puts the
  // module's static data (the C library's pow tables), at 0, inside that
  // data, and across its first byte. Each call traps and writes nothing.
  const f64 = k.f64;
  const i64 = k.i64;
  const cell = k.base / 8;
  f64.set([70, 0, 0.79, 0.21], cell);
  for (const name of names) {
    for (const [Y, IOUT] of [[0, 129n], [0, 1n], [0, 200n], [4, 128n]]) {
      i64.set([2n, IOUT, ...positions(name).map(BigInt)], cell + 4); // N, IOUT, IDX
      assert.throws(
        () => k.exports[name](8 * cell, 8 * (cell + 4), Y, 0, 8 * (cell + 6), 8 * (cell + 5), 0),
        WebAssembly.RuntimeError,
        `${name} Y = ${Y}, IOUT = ${IOUT}`,
      );
    }
  }
  assert.deepEqual(names.map(raw), rawBefore);
  // The coefficients are in the code, not in memory: the host overwriting
  // the first 128 KiB itself leaves the enthalpy and cv standing (the pow
  // tables, which it then overwrites too, are its own doing).
  f64.fill(-1e300, 0, 131072 / 8);
  assert.deepEqual(names.slice(1, 4).map(raw), rawBefore.slice(1, 4));
  // The functions of values run in an instance no raw call can address.
  assert.deepEqual([h(300), h(1000), k.cp(400, AIR), k.viscosity(70, AIR)].map(bits), before);
});

test("the inverse: the temperature at which the enthalpy is h", () => {
  for (const T of [260, 300, 500, 1000]) {
    const back = k.temperatureFromEnthalpy(k.enthalpy(T, AIR), AIR);
    assert.ok(Math.abs(back - T) <= 1e-9 * T, `${T}: ${back}`);
    const mass = k.temperatureFromEnthalpy(k.enthalpy(T, AIR, { basis: "mass" }), AIR, { basis: "mass" });
    assert.ok(Math.abs(mass - T) <= 1e-9 * T, `${T} mass: ${mass}`);
  }
  const many = k.temperatureFromEnthalpy(k.enthalpy([300, 400], AIR), AIR);
  assert.ok(many instanceof Float64Array && Math.abs(many[1] - 400) < 1e-9);
  assert.throws(() => k.temperatureFromEnthalpy(NaN, AIR), { name: "RangeError", message: /^h = nan: not a finite number/ });
});

test("a number's text: the host library's reader, its value and its words", () => {
  // The syntax itself is tested against the library (host_rules_test); here
  // only that the package reaches it, value and reason.
  assert.equal(k.number("0.79"), 0.79);
  assert.ok(Object.is(k.number("-0"), -0));
  assert.equal(k.number("-Infinity"), -Infinity);
  assert.ok(Number.isNaN(k.number("nan")));
  for (const [text, why] of [
    ["nan(1)", "not a number"],
    ["+1", "not a number"],
    ["0x1", "not a number"],
    ["\u0663", "not a number"],
    ["", "not a number"],
    ["1e-400", "beyond the range of a double"],
    ["9".repeat(k.maxText + 1), `longer than ${k.maxText} characters`],
  ]) {
    assert.throws(() => k.number(text), { name: "RangeError", message: why }, text);
  }
  assert.equal(k.number("9".repeat(k.maxText)), Number("9".repeat(k.maxText)));
  assert.throws(() => k.number(0.5), TypeError);
});

test("the temperature syntax: a value or START:STOP:STEP, at most the rows asked", () => {
  assert.deepEqual(Array.from(k.temperatures("300")), [300]);
  assert.deepEqual(Array.from(k.temperatures("200:1000:200")), [200, 400, 600, 800, 1000]);
  assert.equal(k.temperatures("1:10000:1", 10000).length, 10000);
  assert.throws(() => k.temperatures("1:10001:1", 10000), RangeError);
  assert.throws(() => k.temperatures("1:2:0"), { name: "RangeError", message: /step of zero/ });
  // A long text is refused without being read through.
  assert.throws(() => k.temperatures(`${"9".repeat(60000)}x`), RangeError);
  assert.throws(() => k.temperatures(300), TypeError);
});
