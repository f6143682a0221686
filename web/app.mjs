// The calculator page: reads the state from the form (or the URL's query),
// computes the chosen properties with kavendil.wasm, shows them as a table
// and plots, offers them as CSV, and verifies the module against the
// verification data on request.
import { load, version } from "./kavendil/kavendil.mjs";
import { readData, runData } from "./kavendil/verification.mjs";
import { validity } from "./kavendil/validity.mjs";

// The properties in the evaluator's column order; `name` as the evaluator
// names them in its notes.
const PROPERTIES = [
  { key: "M", name: "molar mass", exportName: "XT48IF_PUAVMOLW", head: "M", unit: ["g/mol", "g/mol"], csv: ["M_g_per_mol", "M_g_per_mol"] },
  { key: "cp", name: "cp", exportName: "XT48IF_PUGHCAPM", head: "cp", unit: ["kJ/(mol K)", "kJ/(kg K)"], csv: ["cp_kJ_per_mol_K", "cp_kJ_per_kg_K"] },
  { key: "cv", name: "cv", exportName: "XT48IF_PUGHCAPMCV", head: "cv", unit: ["kJ/(mol K)", "kJ/(kg K)"], csv: ["cv_kJ_per_mol_K", "cv_kJ_per_kg_K"] },
  { key: "H", name: "enthalpy", exportName: "XT48IF_PUGENTHM", head: "H", unit: ["kJ/mol", "kJ/kg"], csv: ["H_kJ_per_mol", "H_kJ_per_kg"] },
  { key: "mu", name: "viscosity", exportName: "XT48IF_PUGVISC", head: "mu", unit: ["Pa s", "Pa s"], csv: ["mu_Pa_s", "mu_Pa_s"] },
];
const MAX_ROWS = 10000; // a page's table; kavendil-eval takes up to 10^6

const $ = (id) => document.getElementById(id);
const form = $("state");
let module = null;
let table = null; // the last results, for the CSV
const charts = [];

// --- Temperatures, as kavendil-eval -T takes them --------------------------

function parseNumber(text) {
  const t = text.trim();
  if (!/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(t)) {
    return { why: /^[-+]?(inf|infinity)$/i.test(t) ? "infinite" : "not a number" };
  }
  const value = Number(t);
  return Number.isFinite(value) ? { value } : { why: "beyond the range of a double" };
}

export function parseTemperatures(text) {
  const parts = text.split(":");
  if (parts.length === 1) {
    const { value, why } = parseNumber(text);
    if (why) {
      throw new Error(`temperature "${text}" is ${why}`);
    }
    if (!(value > 0)) {
      throw new Error(`temperature "${text}" is not above 0 K`);
    }
    return [value];
  }
  if (parts.length !== 3) {
    throw new Error(`temperature range "${text}" is not START:STOP:STEP`);
  }
  const names = ["START", "STOP", "STEP"];
  const [start, stop, step] = parts.map((p, k) => {
    const { value, why } = parseNumber(p);
    if (why) {
      throw new Error(`temperature range "${text}": ${names[k]} is ${why}`);
    }
    return value;
  });
  if (step === 0) {
    throw new Error(`temperature range "${text}" has a step of zero`);
  }
  const steps = (stop - start) / step;
  if (steps < 0) {
    throw new Error(`temperature range "${text}" is empty: the step points away from STOP`);
  }
  if (!(steps < MAX_ROWS)) {
    throw new Error(`temperature range "${text}" has more than ${MAX_ROWS} rows`);
  }
  if (!(start > 0) || !(stop > 0)) {
    throw new Error(`temperature range "${text}" reaches 0 K or below`);
  }
  // A step that lands on STOP within rounding includes it.
  const last = Math.floor(steps + 1e-9);
  return Array.from({ length: last + 1 }, (_, k) =>
    k === last && Math.abs(steps - last) <= 1e-9 ? stop : start + k * step,
  );
}

// --- Validity, as the evaluator marks it ------------------------------------

// The temperatures where the correlation holds for the components in the
// result (non-zero fractions; both rows are summed); null for the molar mass.
function validityRange(exportName, z1, z2) {
  const v = validity[exportName];
  if (!v) {
    return null;
  }
  let range = null;
  const include = ([low, high]) => {
    range = range ? [Math.max(range[0], low), Math.min(range[1], high)] : [low, high];
  };
  if (z1 !== 0) {
    include(v.nitrogen);
  }
  if (z2 !== 0) {
    include(v.oxygen);
  }
  return range && { low: range[0], high: range[1], phase: v.phase };
}

const describeRange = (p, r) => `${p.name} ${r.low} K to ${r.high} K (${r.phase})`;

// --- State in the form and in the URL ----------------------------------------

// The oxygen fraction, 1 - z(N2) taken in decimal to the digits the user
// typed: 0.79 gives 0.21, the double nearest 0.21, not 1 - 0.79 in binary
// (0.20999999999999996).
function oxygenOf(z1) {
  const digits = String(z1).match(/^-?\d*\.(\d+)$/);
  return digits && digits[1].length <= 17 ? Number((1 - z1).toFixed(digits[1].length)) : 1 - z1;
}

function readForm() {
  const zText = $("zN2").value.trim();
  const z1 = zText === "" ? NaN : Number(zText);
  return {
    T: $("T").value.trim(),
    zN2: zText,
    z: [z1, oxygenOf(z1)],
    basis: $("basis").value,
    properties: [...form.querySelectorAll("input[name=property]:checked")].map((i) => i.value),
  };
}

function writeForm(params) {
  if (params.has("T")) {
    $("T").value = params.get("T");
  }
  if (params.has("zN2")) {
    $("zN2").value = params.get("zN2");
  }
  if (params.get("basis") === "mass" || params.get("basis") === "molar") {
    $("basis").value = params.get("basis");
  }
  if (params.has("properties")) {
    const chosen = new Set(params.get("properties").split(","));
    form.querySelectorAll("input[name=property]").forEach((i) => {
      i.checked = chosen.has(i.value);
    });
  }
  showOxygen();
}

function writeUrl(state, verify) {
  const params = new URLSearchParams({
    T: state.T,
    zN2: state.zN2,
    basis: state.basis,
    properties: state.properties.join(","),
  });
  if (verify) {
    params.set("verify", "1");
  }
  history.replaceState(null, "", `?${params}`);
}

function showOxygen() {
  const z1 = Number($("zN2").value);
  $("zO2").value = $("zN2").value.trim() !== "" && Number.isFinite(z1) ? String(oxygenOf(z1)) : "?";
}

// --- Computing and showing ---------------------------------------------------

function showError(message) {
  const e = $("error");
  e.textContent = message;
  e.hidden = message === "";
}

function compute() {
  const state = readForm();
  showError("");
  let temperatures;
  try {
    // The friendly functions check the composition with the bindings'
    // messages; the molar mass needs no temperature, so it checks first.
    module.molarMass(state.z);
    temperatures = Float64Array.from(parseTemperatures(state.T));
    if (state.properties.length === 0) {
      throw new Error("choose at least one property");
    }
  } catch (error) {
    showError(error.message);
    $("results").hidden = true;
    $("csv").disabled = true;
    return;
  }
  const basis = state.basis;
  const columns = PROPERTIES.filter((p) => state.properties.includes(p.key)).map((p) => ({
    p,
    values: p.key === "M" ? temperatures.map(() => module.molarMass(state.z)) : valuesOf(p.key, temperatures, state.z, basis),
    range: validityRange(p.exportName, state.z[0], state.z[1]),
  }));
  table = { state, temperatures, columns };
  showTable(table);
  showCharts(table);
  writeUrl(state, false);
  $("csv").disabled = false;
  $("results").hidden = false;
}

function valuesOf(key, temperatures, z, basis) {
  switch (key) {
    case "cp":
      return module.cp(temperatures, z, { basis });
    case "cv":
      return module.cv(temperatures, z, { basis });
    case "H":
      return module.enthalpy(temperatures, z, { basis });
    default:
      return module.viscosity(temperatures, z);
  }
}

const unitOf = (p, basis) => p.unit[basis === "mass" ? 1 : 0];

function showTable({ state, temperatures, columns }) {
  const b = state.basis;
  $("caption").textContent = `z(N2) = ${state.z[0]}, z(O2) = ${state.z[1]}; ${b} basis`;
  const head = document.createElement("tr");
  for (const text of ["T [K]", ...columns.map((c) => `${c.p.head} [${unitOf(c.p, b)}]`)]) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = text;
    head.append(th);
  }
  $("table").tHead.replaceChildren(head);
  const rows = [];
  const marked = new Set();
  temperatures.forEach((T, i) => {
    const tr = document.createElement("tr");
    const th = document.createElement("th");
    th.scope = "row";
    th.textContent = String(T);
    tr.append(th);
    for (const c of columns) {
      const td = document.createElement("td");
      // Every digit that tells the double apart: the value to the bit.
      td.textContent = String(c.values[i]);
      if (c.range && !(T >= c.range.low && T <= c.range.high)) {
        td.textContent += "*";
        td.className = "outside";
        td.title = `outside the temperatures where the correlation holds: ${describeRange(c.p, c.range)}`;
        marked.add(c);
      }
      tr.append(td);
    }
    rows.push(tr);
  });
  $("table").tBodies[0].replaceChildren(...rows);
  const notes = [];
  if (marked.size > 0) {
    notes.push("* outside the temperatures where the correlation holds:");
    for (const c of columns) {
      if (marked.has(c)) {
        notes.push(`  ${describeRange(c.p, c.range)}`);
      }
    }
  }
  const pre = document.createElement("pre");
  pre.textContent = notes.join("\n");
  $("notes").replaceChildren(...(notes.length ? [pre] : []));
}

// A plugin that shades the temperatures where the correlation holds.
const shadeValidity = {
  id: "shadeValidity",
  beforeDatasetsDraw(chart, _args, options) {
    if (!options.range) {
      return;
    }
    const { ctx, chartArea, scales } = chart;
    const left = Math.max(scales.x.getPixelForValue(options.range.low), chartArea.left);
    const right = Math.min(scales.x.getPixelForValue(options.range.high), chartArea.right);
    if (right > left) {
      ctx.save();
      ctx.fillStyle = "rgba(46, 160, 67, 0.15)";
      ctx.fillRect(left, chartArea.top, right - left, chartArea.bottom - chartArea.top);
      ctx.restore();
    }
  },
};

function showCharts({ state, temperatures, columns }) {
  charts.splice(0).forEach((c) => c.destroy());
  const holders = [];
  if (temperatures.length > 1 && window.Chart) {
    for (const c of columns) {
      if (c.p.key === "M") {
        continue; // the same at every temperature
      }
      const figure = document.createElement("figure");
      const canvas = document.createElement("canvas");
      canvas.setAttribute("role", "img");
      const unit = unitOf(c.p, state.basis);
      const where = c.range ? `; shaded: ${describeRange(c.p, c.range)}` : "";
      canvas.setAttribute("aria-label", `${c.p.name} [${unit}] against T [K]${where}`);
      const caption = document.createElement("figcaption");
      caption.textContent = `${c.p.name} [${unit}]${where}`;
      figure.append(canvas, caption);
      holders.push(figure);
      charts.push(
        new window.Chart(canvas, {
          type: "line",
          data: {
            datasets: [
              {
                label: `${c.p.head} [${unit}]`,
                data: Array.from(temperatures, (T, i) => ({ x: T, y: c.values[i] })),
                borderColor: "#1f5fa8",
                pointRadius: temperatures.length > 60 ? 0 : 2,
                borderWidth: 2,
              },
            ],
          },
          options: {
            animation: false,
            parsing: false,
            maintainAspectRatio: false,
            scales: { x: { type: "linear", title: { display: true, text: "T [K]" } }, y: { title: { display: true, text: unit } } },
            plugins: { legend: { display: false }, shadeValidity: { range: c.range } },
          },
          plugins: [shadeValidity],
        }),
      );
    }
  }
  $("charts").replaceChildren(...holders);
}

function downloadCsv() {
  const { state, temperatures, columns } = table;
  const b = state.basis === "mass" ? 1 : 0;
  const lines = [["T_K", ...columns.map((c) => c.p.csv[b])].join(",")];
  temperatures.forEach((T, i) => lines.push([T, ...columns.map((c) => c.values[i])].join(",")));
  const blob = new Blob([`${lines.join("\n")}\n`], { type: "text/csv" });
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = "kavendil.csv";
  document.body.append(a);
  a.click();
  a.remove();
  URL.revokeObjectURL(a.href);
}

// --- Verify this copy ----------------------------------------------------------

// Lets the page draw and take input about every 50 ms of a long run.
let lastPause = 0;
function pause() {
  if (performance.now() - lastPause < 50) {
    return undefined;
  }
  return new Promise((resolve) => {
    setTimeout(() => {
      lastPause = performance.now();
      resolve();
    }, 0);
  });
}

// The cases first, with their verdict shown as soon as they are done, then
// the dense grids, each recomputed here, with a progress bar.
async function verify() {
  const button = $("verify");
  const summary = $("verify-summary");
  const grids = $("verify-grids");
  const bar = $("verify-progress");
  button.disabled = true;
  $("verification").hidden = false;
  summary.textContent = "Running the verification data...";
  summary.className = "summary";
  grids.textContent = "";
  grids.className = "summary";
  $("verify-report").textContent = "";
  try {
    const response = await fetch("verification-cases.txt");
    if (!response.ok) {
      throw new Error(`cannot load verification-cases.txt: HTTP ${response.status}`);
    }
    const data = readData(await response.arrayBuffer(), "verification-cases.txt");
    const names = data.digests.map((d) => d.info.name);
    const started = performance.now();
    lastPause = started;
    const report = await runData(module, data, "verification-cases.txt", {
      casesDone(cases) {
        summary.textContent = `${cases.agree} of ${cases.cases} cases agree`;
        summary.className = cases.failed === 0 ? "summary good" : "summary bad";
        $("verify-report").textContent = cases.text;
        bar.hidden = names.length === 0;
        bar.value = 0;
        return pause();
      },
      progress(name, done, total) {
        const k = names.indexOf(name);
        bar.value = (k + done / total) / names.length;
        grids.textContent = `Dense grid ${k + 1} of ${names.length}, ${name}: ${Math.floor((100 * done) / total)}%`;
        return pause();
      },
    });
    const seconds = ((performance.now() - started) / 1000).toFixed(1);
    const agree = report.grids.length - report.gridsFailed;
    grids.textContent =
      report.gridsFailed === 0
        ? `${agree} of ${report.grids.length} dense grids agree (2^26 states each; ${seconds} s)`
        : `${report.gridsFailed} of ${report.grids.length} dense grids differ (${seconds} s)`;
    grids.className = report.gridsFailed === 0 ? "summary good" : "summary bad";
    $("verify-report").textContent = report.text;
    const params = new URLSearchParams(location.search);
    params.set("verify", "1");
    history.replaceState(null, "", `?${params}`);
  } catch (error) {
    // After the cases, an error is the grids' (blake2b.wasm missing, say).
    const where = bar.hidden ? summary : grids;
    where.textContent = error.message;
    where.className = "summary bad";
  } finally {
    bar.hidden = true;
    button.disabled = false;
  }
}

// --- Start ---------------------------------------------------------------------

async function start() {
  $("version").textContent = `This page runs kavendil ${version} (WebAssembly).`;
  module = await load();
  const params = new URLSearchParams(location.search);
  writeForm(params);
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    compute();
  });
  $("zN2").addEventListener("input", showOxygen);
  $("csv").addEventListener("click", downloadCsv);
  $("verify").addEventListener("click", verify);
  compute();
  if (params.get("verify") === "1") {
    await verify();
  }
  document.body.dataset.ready = "true";
}

start().catch((error) => showError(`the page could not start: ${error.message}`));
