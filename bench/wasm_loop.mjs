// The JavaScript side of bench/wasm_vs_native.py: each export of
// kavendil.wasm called once a value over n temperatures, the way
// bench/python_c_loop.c calls the native module (T from 200 K to 3000 K, air,
// IDX = (1, 2, 3), the result stored straight into a results vector), and
// the same through the package's typed-array function, with a new result
// array each time and with one array reused ({ out }). The best of the
// repetitions, in ns per value, and their median (in `median`). Runs in Node
// and in a browser.
import { exportTable } from "../kavendil/kavendil.mjs";

const now = () => performance.now() * 1e6;

// Times body() `repetitions` times: [best, median] in ns per value of n.
function timed(repetitions, n, body) {
  const times = [];
  for (let r = 0; r < repetitions; ++r) {
    const start = now();
    body();
    times.push(now() - start);
  }
  times.sort((a, b) => a - b);
  const middle = times.length >> 1;
  const median = times.length % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
  return [times[0] / n, median / n];
}

// { name: ns per value } for the raw export loop and the typed-array calls.
export function run(k, n = 1000000, repetitions = 5) {
  const temperatures = Float64Array.from({ length: n }, (_, i) => 200 + (2800 * i) / n);
  // Room for the results of all n calls in the module's memory.
  k.reserve(8 * (n + 64));
  const f64 = k.f64;
  const cell = k.base / 8;
  f64.set([0, 0, 0.79, 0.21], cell);
  const ints = cell + 4;
  k.i64.set([2n, 1n, 1n, 2n, 3n], ints); // N, IOUT, IDX
  const x = 8 * cell;
  const results = 8 * (cell + 16);
  const out = { median: {} };
  let check = 0;
  const record = (key, [best, median]) => {
    out[key] = best;
    out.median[key] = median;
  };
  for (const e of exportTable) {
    const routine = k.exports[e.name];
    record(e.name, timed(repetitions, n, () => {
      for (let i = 0; i < n; ++i) {
        f64[cell] = temperatures[i];
        routine(x, 8 * ints, results + 8 * i, 0, 8 * (ints + 2), 8 * (ints + 1), 0);
      }
      check += f64[cell + 16 + n - 1];
    }));
  }
  const friendly = { XT48IF_PUGHCAPM: "cp", XT48IF_PUGHCAPMCV: "cv", XT48IF_PUGENTHM: "enthalpy", XT48IF_PUGVISC: "viscosity" };
  for (const [name, fn] of Object.entries(friendly)) {
    record(`${name} (typed array)`, timed(repetitions, n, () => {
      check += k[fn](temperatures, [0.79, 0.21])[n - 1];
    }));
    const reused = new Float64Array(n);
    record(`${name} (typed array, out)`, timed(repetitions, n, () => {
      k[fn](temperatures, [0.79, 0.21], { out: reused });
      check += reused[n - 1];
    }));
  }
  out.check = check;
  return out;
}

// The results of export `name` at each state of `states` (T, z1, z2 in a
// Float64Array), both rows summed: for the comparison with the native module.
export function values(k, name, states) {
  const count = states.length / 3;
  const out = new Float64Array(count);
  const f64 = k.f64;
  const cell = k.base / 8;
  const ints = cell + 4;
  k.i64.set([2n, 1n, 1n, 2n, 3n], ints);
  const idx = name === "XT48IF_PUAVMOLW" ? 8 * (ints + 4) : 8 * (ints + 2); // (3) or (1, 2, 3)
  for (let i = 0; i < count; ++i) {
    f64.set([states[3 * i], 0, states[3 * i + 1], states[3 * i + 2]], cell);
    k.exports[name](8 * cell, 8 * ints, 8 * (cell + 16), 0, idx, 8 * (ints + 1), 0);
    out[i] = f64[cell + 16];
  }
  return out;
}

// The same loop compiled into one module with the property sources
// (bench/wasm_inline_loop.c): { name: best ns per value, median: { name: ... } }.
export async function runInline(bytes, n = 1000000, repetitions = 5) {
  const { instance } = await WebAssembly.instantiate(bytes, {});
  const e = instance.exports;
  const temperatures = new Float64Array(e.memory.buffer, e.temperatures(), n);
  for (let i = 0; i < n; ++i) {
    temperatures[i] = 200 + (2800 * i) / n;
  }
  const out = { median: {} };
  let check = 0;
  exportTable.forEach((entry, which) => {
    [out[entry.name], out.median[entry.name]] = timed(repetitions, n, () => {
      check += e.loop(which, n);
    });
  });
  out.check = check;
  return out;
}
