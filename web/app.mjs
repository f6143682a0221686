// The calculator page: reads the state from the form (or the link's query),
// computes the chosen properties with kavendil.wasm, shows them as tables
// and plots, offers them as CSV and on the clipboard, and verifies the
// module against the verification data on request.
import { load, version } from "./kavendil/kavendil.mjs";
import { exact, sixDigits, tickLabels } from "./format.mjs";
import { quoted, readLink, writeLink } from "./link.mjs";

// The properties in the evaluator's column order; `name` as the evaluator
// names them, `js` as the JavaScript package does. The viscosity, a
// liquid's, has its own temperatures, table and plot (and no mass basis).
const PROPERTIES = [
  { key: "M", name: "molar mass", js: "molarMass", head: "M", unit: ["g/mol", "g/mol"], csv: ["M_g_per_mol", "M_g_per_mol"] },
  { key: "cp", name: "cp", js: "cp", head: "cp", unit: ["kJ/(mol K)", "kJ/(kg K)"], csv: ["cp_kJ_per_mol_K", "cp_kJ_per_kg_K"] },
  { key: "cv", name: "cv", js: "cv", head: "cv", unit: ["kJ/(mol K)", "kJ/(kg K)"], csv: ["cv_kJ_per_mol_K", "cv_kJ_per_kg_K"] },
  { key: "H", name: "enthalpy", js: "enthalpy", head: "H", unit: ["kJ/mol", "kJ/kg"], csv: ["H_kJ_per_mol", "H_kJ_per_kg"] },
  { key: "mu", name: "viscosity", js: "viscosity", head: "mu", unit: ["Pa s", "Pa s"], csv: ["mu_Pa_s", "mu_Pa_s"] },
];
const GAS = ["M", "cp", "cv", "H"];
// A page's table; kavendil-eval takes up to 10^6. A range of exactly this
// many rows is taken, one more is refused.
const MAX_ROWS = 10000;
const FIELDS = ["zN2", "T", "Tmu", "basis", "properties"];

const $ = (id) => document.getElementById(id);
const form = $("state");
let module = null;
let results = null; // the tables last shown, for the CSV, the copy and the digits
const charts = [];

// --- Validity, as the library judges it ------------------------------------

// Per row, whether T lies outside the range where the property's
// correlation holds for the components its value sums; null for a property
// that holds everywhere (its range text is null).
function outsideRows(p, temperatures, z) {
  if (module.rangeText(p.js) === null) {
    return null;
  }
  return Array.from(temperatures, (T) => module.outsideRange(p.js, T, z));
}

// The spans of the rows inside the range, as [first T, last T], for the
// plots' shading.
function insideSpans(temperatures, outside) {
  const spans = [];
  temperatures.forEach((T, i) => {
    if (!outside[i]) {
      if (i > 0 && !outside[i - 1]) {
        spans[spans.length - 1][1] = T;
      } else {
        spans.push([T, T]);
      }
    }
  });
  return spans;
}

// --- State in the form and in the link ----------------------------------------

// The oxygen fraction, 1 - z_N2 taken in decimal to the digits the user
// typed: 0.79 gives 0.21, the double nearest 0.21, not 1 - 0.79 in binary
// (0.20999999999999996).
function oxygenOf(z1) {
  const digits = String(z1).match(/^-?\d*\.(\d+)$/);
  return digits && digits[1].length <= 17 ? Number((1 - z1).toFixed(digits[1].length)) : 1 - z1;
}

function readForm() {
  return {
    T: $("T").value,
    Tmu: $("Tmu").value,
    zN2: $("zN2").value,
    basis: $("basis").value,
    properties: [...form.querySelectorAll("input[name=property]:checked")].map((i) => i.value),
  };
}

// Fills the form from the link; returns the link's errors, each for its
// field, which keeps the link's text where it can hold it as it is.
function writeForm(search) {
  const { values, errors } = readLink(search, module.maxText);
  // A link from before the viscosity had its own temperatures: T for all.
  if (values.T !== undefined && values.Tmu === undefined && !errors.T) {
    values.Tmu = values.T;
  }
  for (const id of ["T", "Tmu", "zN2"]) {
    if (values[id] !== undefined) {
      $(id).value = values[id];
      // A text field drops line breaks ("300\n400" would read 300400): a
      // text it cannot hold as it is stays out of it, for its error to show.
      if ($(id).value !== values[id]) {
        $(id).value = "";
      }
    }
  }
  if (values.basis !== undefined && !errors.basis) {
    $("basis").value = values.basis;
  }
  if (values.properties !== undefined && !errors.properties) {
    const chosen = new Set(values.properties.split(","));
    form.querySelectorAll("input[name=property]").forEach((i) => {
      i.checked = chosen.has(i.value);
    });
  }
  showOxygen();
  return { errors, verify: values.verify === "1" && !errors.verify };
}

// The N2 fraction's text as the library reads a number (as kavendil-eval
// -z does): { value }, or { why } it is not one.
function fraction(text) {
  try {
    return { value: module.number(text) };
  } catch (error) {
    return { why: error.message };
  }
}

function showOxygen() {
  const { value } = fraction($("zN2").value);
  $("zO2").value = Number.isFinite(value) ? String(oxygenOf(value)) : "?";
}

// --- Errors, each beside its field ----------------------------------------------

function showErrors(errors) {
  for (const field of FIELDS) {
    const holder = $(`${field}-error`);
    const message = errors[field] ?? "";
    holder.textContent = message;
    holder.hidden = message === "";
    const control = field === "properties" ? $("properties") : $(field);
    control.toggleAttribute("aria-invalid", message !== "");
  }
  const general = errors.link ?? errors.page ?? "";
  $("error").textContent = general;
  $("error").hidden = general === "";
  return Object.keys(errors).length === 0;
}

// The state's values, or the errors of its fields.
function checkState(state) {
  const errors = {};
  const gas = state.properties.filter((k) => GAS.includes(k));
  const liquid = state.properties.includes("mu");
  if (state.properties.length === 0) {
    errors.properties = "choose at least one property";
  }
  let z = null;
  const { value: z1, why } = fraction(state.zN2);
  if (why) {
    errors.zN2 = `z_N2 = ${quoted(state.zN2)}: ${why}`;
  } else {
    try {
      z = [z1, oxygenOf(z1)];
      module.molarMass(z); // the library's checks of a composition
    } catch (error) {
      errors.zN2 = error.message;
      z = null;
    }
  }
  const temperatures = (text, field, needed) => {
    if (!needed) {
      return null;
    }
    try {
      return module.temperatures(text, MAX_ROWS); // the library's -T syntax
    } catch (error) {
      errors[field] = error.message;
      return null;
    }
  };
  const T = temperatures(state.T, "T", gas.length > 0);
  const Tmu = temperatures(state.Tmu, "Tmu", liquid);
  return { errors, z, gas, liquid, T, Tmu };
}

// --- Computing and showing ---------------------------------------------------

function hideResults() {
  $("results").hidden = true;
  results = null;
}

function compute() {
  const state = readForm();
  const { errors, z, gas, liquid, T, Tmu } = checkState(state);
  if (!showErrors(errors)) {
    hideResults();
    return;
  }
  const basis = state.basis;
  const column = (p, temperatures) => ({
    p,
    unit: p.unit[basis === "mass" ? 1 : 0],
    csv: p.csv[basis === "mass" ? 1 : 0],
    values: valuesOf(p.key, temperatures, z, basis),
    outside: outsideRows(p, temperatures, z),
    rangeText: module.rangeText(p.js),
  });
  const caption = `z_N2 = ${z[0]}, z_O2 = ${z[1]}`;
  results = {
    gas:
      gas.length > 0
        ? { temperatures: T, columns: PROPERTIES.filter((p) => gas.includes(p.key)).map((p) => column(p, T)), caption: `${caption}; ${basis} basis`, file: "kavendil.csv" }
        : null,
    liquid: liquid
      ? { temperatures: Tmu, columns: [column(PROPERTIES[4], Tmu)], caption: `${caption}; liquid viscosity`, file: "kavendil-viscosity.csv" }
      : null,
  };
  showTables();
  showCharts(results);
  history.replaceState(null, "", writeLink(state));
  $("results").hidden = false;
}

function valuesOf(key, temperatures, z, basis) {
  switch (key) {
    case "M":
      return temperatures.map(() => module.molarMass(z));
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

const everyDigit = () => $("digits").checked;

// Both tables, with 6 digits or every digit; a copy's note is of the last.
function showTables() {
  showTable("gas", results.gas);
  showTable("liquid", results.liquid);
  $("results").classList.toggle("every-digit", everyDigit());
  document.querySelectorAll(".copied").forEach((note) => {
    note.textContent = "";
  });
}

function headCell(text, unit) {
  const th = document.createElement("th");
  th.scope = "col";
  const span = document.createElement("span");
  span.className = "unit";
  span.textContent = `[${unit}]`;
  th.append(`${text} `, span);
  return th;
}

// One table: a row a temperature; on a narrow screen each row is a card,
// each cell labelled with its column's head (data-head).
function showTable(which, table) {
  const section = $(which);
  section.hidden = table === null;
  if (table === null) {
    return;
  }
  const { temperatures, columns, caption } = table;
  const full = everyDigit();
  section.querySelector("caption").textContent = caption;
  const head = document.createElement("tr");
  head.append(headCell("T", "K"), ...columns.map((c) => headCell(c.p.head, c.unit)));
  section.querySelector("thead").replaceChildren(head);
  const marked = new Set();
  const rows = Array.from(temperatures, (T, i) => {
    const tr = document.createElement("tr");
    const th = document.createElement("th");
    th.scope = "row";
    th.dataset.head = "T [K]";
    th.textContent = full ? exact(T) : sixDigits(T);
    tr.append(th);
    for (const c of columns) {
      const td = document.createElement("td");
      td.dataset.head = `${c.p.head} [${c.unit}]`;
      td.textContent = full ? exact(c.values[i]) : sixDigits(c.values[i]);
      if (c.outside && c.outside[i]) {
        td.textContent += "*";
        td.className = "outside";
        td.title = `outside the temperatures where the correlation holds: ${c.rangeText}`;
        marked.add(c);
      }
      tr.append(td);
    }
    return tr;
  });
  section.querySelector("tbody").replaceChildren(...rows);
  const notes = [];
  if (marked.size > 0) {
    notes.push("* outside the temperatures where the correlation holds:");
    for (const c of columns) {
      if (marked.has(c)) {
        notes.push(`  ${c.rangeText}`);
      }
    }
  }
  const pre = document.createElement("pre");
  pre.textContent = notes.join("\n");
  section.querySelector(".notes").replaceChildren(...(notes.length ? [pre] : []));
}

// A plugin that shades the temperatures where the correlation holds.
const shadeValidity = {
  id: "shadeValidity",
  beforeDatasetsDraw(chart, _args, options) {
    const { ctx, chartArea, scales } = chart;
    for (const [low, high] of options.spans ?? []) {
      const left = Math.max(scales.x.getPixelForValue(low), chartArea.left);
      const right = Math.min(scales.x.getPixelForValue(high), chartArea.right);
      if (right > left) {
        ctx.save();
        ctx.fillStyle = "rgba(46, 160, 67, 0.15)";
        ctx.fillRect(left, chartArea.top, right - left, chartArea.bottom - chartArea.top);
        ctx.restore();
      }
    }
  },
};

// The axis' labels in engineering notation, all ticks at once.
const ticks = { callback: (_value, index, all) => tickLabels(all.map((t) => t.value))[index] };

function chartOf(c, temperatures) {
  const figure = document.createElement("figure");
  const canvas = document.createElement("canvas");
  canvas.setAttribute("role", "img");
  // "cp: the correlation holds from ..." as "; shaded where the correlation holds from ...".
  const where = c.rangeText ? `; shaded where ${c.rangeText.slice(c.rangeText.indexOf(": ") + 2)}` : "";
  canvas.setAttribute("aria-label", `${c.p.name} [${c.unit}] against T [K]${where}`);
  const caption = document.createElement("figcaption");
  caption.textContent = `${c.p.name} [${c.unit}]${where}`;
  const holder = document.createElement("div");
  holder.className = "plot";
  holder.append(canvas);
  figure.append(holder, caption);
  charts.push(
    new window.Chart(canvas, {
      type: "line",
      data: {
        datasets: [
          {
            label: `${c.p.head} [${c.unit}]`,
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
        responsive: true,
        maintainAspectRatio: false,
        scales: {
          x: { type: "linear", title: { display: true, text: "T [K]" }, ticks },
          y: { title: { display: true, text: c.unit }, ticks },
        },
        plugins: { legend: { display: false }, shadeValidity: { spans: c.outside ? insideSpans(temperatures, c.outside) : [] } },
      },
      plugins: [shadeValidity],
    }),
  );
  return figure;
}

// A plot a property over its temperatures; none for the molar mass (the
// same at every temperature) or for a single temperature.
function showCharts({ gas, liquid }) {
  charts.splice(0).forEach((c) => c.destroy());
  const figures = [];
  if (window.Chart) {
    for (const table of [gas, liquid]) {
      if (table !== null && table.temperatures.length > 1) {
        figures.push(...table.columns.filter((c) => c.p.key !== "M").map((c) => chartOf(c, table.temperatures)));
      }
    }
  }
  $("charts").replaceChildren(...figures);
  $("charts").hidden = figures.length === 0;
}

// A table's exact values: separator "," for the CSV (the evaluator's
// column names), a tab for the clipboard (the heads as shown).
function tableText({ temperatures, columns }, separator) {
  const csv = separator === ",";
  const head = csv ? ["T_K", ...columns.map((c) => c.csv)] : ["T [K]", ...columns.map((c) => `${c.p.head} [${c.unit}]`)];
  const lines = [head.join(separator)];
  temperatures.forEach((T, i) => lines.push([T, ...columns.map((c) => c.values[i])].map(exact).join(separator)));
  return `${lines.join("\n")}\n`;
}

function downloadCsv(which) {
  const table = results[which];
  const blob = new Blob([tableText(table, ",")], { type: "text/csv" });
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = table.file;
  document.body.append(a);
  a.click();
  a.remove();
  URL.revokeObjectURL(a.href);
}

async function copyTable(which) {
  const table = results[which];
  const status = $(which).querySelector(".copied");
  const text = tableText(table, "\t");
  try {
    // The Clipboard API needs a secure context (https, or this machine);
    // a page served over plain http on a network copies the old way.
    if (navigator.clipboard) {
      await navigator.clipboard.writeText(text);
    } else {
      copyBySelection(text);
    }
    status.textContent = `Copied ${table.temperatures.length} rows, every digit.`;
  } catch (error) {
    status.textContent = `Could not copy: ${error.message}`;
  }
}

function copyBySelection(text) {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.inset = "0 auto auto 0";
  area.style.width = "1px";
  area.style.height = "1px";
  area.style.opacity = "0";
  document.body.append(area);
  area.select();
  const copied = document.execCommand("copy");
  area.remove();
  if (!copied) {
    throw new Error("the browser refused to copy");
  }
}

// --- Verify this copy ----------------------------------------------------------

// The report of a worker's stage, or its error, as a promise per message.
function verificationStages(bytes, name) {
  const worker = new Worker(new URL("./verify_worker.mjs", import.meta.url), { type: "module" });
  const waiting = [];
  const arrived = [];
  const deliver = (message) => (waiting.length > 0 ? waiting.shift()(message) : arrived.push(message));
  worker.onmessage = ({ data }) => deliver(data);
  worker.onerror = (event) => deliver({ error: event.message || "the verification could not start" });
  worker.postMessage({ bytes, name });
  return {
    next: () => (arrived.length > 0 ? Promise.resolve(arrived.shift()) : new Promise((resolve) => waiting.push(resolve))),
    stop: () => worker.terminate(),
  };
}

// The cases first, with their verdict shown as soon as they are done, then
// the dense grids, each recomputed here; both in a worker, so that the page
// stays usable meanwhile.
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
  let stages = null;
  let where = summary;
  try {
    const response = await fetch("verification-cases.txt");
    if (!response.ok) {
      throw new Error(`cannot load verification-cases.txt: HTTP ${response.status}`);
    }
    const bytes = await response.arrayBuffer();
    const started = performance.now();
    stages = verificationStages(bytes, "verification-cases.txt");
    const cases = await stages.next();
    if (cases.error) {
      throw new Error(cases.error);
    }
    const c = cases.report;
    summary.textContent = `${c.casesPassed} of ${c.cases} cases agree`;
    summary.className = c.casesFailed === 0 ? "summary good" : "summary bad";
    $("verify-report").textContent = c.text;
    where = grids;
    grids.textContent = `Recomputing ${c.grids.length} dense grids...`;
    bar.removeAttribute("value"); // no figure to show: a running bar
    bar.hidden = c.grids.length === 0;
    const done = await stages.next();
    if (done.error) {
      throw new Error(done.error);
    }
    const report = done.report;
    const seconds = ((performance.now() - started) / 1000).toFixed(1);
    const failed = report.grids.length - report.gridsPassed;
    grids.textContent =
      failed === 0
        ? `${report.gridsPassed} of ${report.grids.length} dense grids agree (2^26 states each; ${seconds} s)`
        : `${failed} of ${report.grids.length} dense grids differ (${seconds} s)`;
    grids.className = failed === 0 ? "summary good" : "summary bad";
    $("verify-report").textContent = report.text;
    const params = new URLSearchParams(location.search);
    params.set("verify", "1");
    history.replaceState(null, "", `?${params}`);
  } catch (error) {
    // After the cases, an error is the grids'.
    where.textContent = error.message;
    where.className = "summary bad";
  } finally {
    stages?.stop();
    bar.hidden = true;
    button.disabled = false;
  }
}

// --- Start ---------------------------------------------------------------------

async function start() {
  $("version").textContent = `This page runs kavendil ${version} (WebAssembly).`;
  module = await load();
  // The page marks each value outside a correlation's range itself.
  module.onWarning = () => {};
  // The link's cost, from reading it to the first view (or its errors)
  // shown: performance.getEntriesByName("kavendil-link").
  const linkRead = performance.now();
  const link = writeForm(location.search);
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    compute();
  });
  $("zN2").addEventListener("input", showOxygen);
  $("digits").addEventListener("change", () => {
    if (results) {
      showTables();
    }
  });
  for (const which of ["gas", "liquid"]) {
    $(which).querySelector(".csv").addEventListener("click", () => downloadCsv(which));
    $(which).querySelector(".copy").addEventListener("click", () => copyTable(which));
  }
  $("verify").addEventListener("click", verify);
  // A link the page cannot take shows why, beside each field, and
  // computes nothing until the form is sent again.
  const fine = showErrors(link.errors);
  if (fine) {
    compute();
  }
  performance.measure("kavendil-link", { start: linkRead, end: performance.now() });
  // Ready: the first view is shown and the page takes input; a
  // verification asked for by the link runs on from here.
  document.body.dataset.ready = "true";
  if (fine && link.verify) {
    await verify();
  }
}

start().catch((error) => showErrors({ page: `the page could not start: ${error.message}` }));

