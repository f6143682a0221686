// "Verify this copy" off the page's thread: the library's reader and judge
// run the verification data through this copy's kavendil.wasm, the cases
// first (their verdict posted at once), then the dense grids, which take
// seconds. Messages out: { stage: "cases" | "grids", report } or { error }.
import { load } from "./kavendil/kavendil.mjs";

self.onmessage = async ({ data: { bytes, name } }) => {
  try {
    const module = await load();
    self.postMessage({ stage: "cases", report: module.verify(bytes, { name }) });
    self.postMessage({ stage: "grids", report: module.verify(bytes, { name, grids: true }) });
  } catch (error) {
    self.postMessage({ error: error.message });
  }
};
