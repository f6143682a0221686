// What a temperature outside a correlation's range costs the JavaScript
// package: cp of air one value a call and a million values a call, inside
// (300 K) and outside (2000 K) the range, with the default warning handler
// (each text printed once) and with one that counts every call's warning.
// Best of the repetitions, ns per call and ns per value.
//   node bench/wasm_range_cost.mjs <build>/javascript/kavendil/kavendil.mjs
import { pathToFileURL } from "node:url";

const { load } = await import(pathToFileURL(process.argv[2] ?? "kavendil/kavendil.mjs"));
const k = await load();
const AIR = [0.79, 0.21];
const now = () => performance.now() * 1e6;

function best(repetitions, run) {
  let fastest = Infinity;
  for (let r = 0; r < repetitions; ++r) {
    const start = now();
    run();
    fastest = Math.min(fastest, now() - start);
  }
  return fastest;
}

const calls = 200000;
const n = 1000000;
const rows = [];
let warnings = 0;
for (const [handler, label] of [
  [k.onWarning, "default handler"],
  [() => ++warnings, "counting handler"],
]) {
  k.onWarning = handler;
  for (const T of [300, 2000]) {
    const one = best(5, () => {
      for (let i = 0; i < calls; ++i) {
        k.cp(T, AIR);
      }
    });
    const many = new Float64Array(n).fill(T);
    const out = new Float64Array(n);
    const array = best(5, () => k.cp(many, AIR, { out }));
    rows.push([label, `${T} K`, (one / calls).toFixed(1), (array / n).toFixed(2)]);
  }
}
console.log("handler           T        ns/call (one value)  ns/value (1e6 a call, out)");
for (const [label, T, one, array] of rows) {
  console.log(`${label.padEnd(18)}${T.padEnd(9)}${one.padStart(19)}  ${array.padStart(26)}`);
}
console.log(`(${warnings} warnings counted)`);
