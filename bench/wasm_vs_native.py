"""kavendil.wasm against the native module on this machine, in one run:

- speed: ns per value for each export over 10^6 states, called once a value
  the way a C host loops (bench/python_c_loop.c on the native module), in Node
  and in headless Chromium (bench/wasm_loop.mjs), as a ratio to the native
  loop;
- the bits: how many of 3 * 10^6 states give a different result in the
  WebAssembly module than in the native one, and by how many ulps, for every
  export (the viscosity calls musl's pow there, glibc's here).

    /usr/bin/python3 bench/wasm_vs_native.py NATIVE_MODULE WASM_BUILD [--n N] [--repetitions R]

NATIVE_MODULE is build/default/bin/kavendil.so (or an installed one),
WASM_BUILD the wasm preset's build folder, build/wasm. Needs cc, emcc, node,
and for the Chromium columns chromium, chromium-driver and python3-selenium.

It times the calls into kavendil.wasm from a JavaScript loop; the package's
typed-array functions, which run in kavendil-host.wasm (the host library
built for WebAssembly with the module's object files), with a new result
array each call and with one reused ({ out }); and the same C loop
compiled here into one module with the property sources
(bench/wasm_inline_loop.c), calling the exports through a table.
"""

import argparse
import ctypes
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
from array import array

HERE = os.path.dirname(os.path.abspath(__file__))
EXPORTS = ["XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV", "XT48IF_PUGVISC"]
N = 1000000
REPETITIONS = 10

NODE_MAIN = """
import { readFileSync, writeFileSync } from "node:fs";
import { load } from "./kavendil/kavendil.mjs";
import { run, runInline, values } from "./bench/wasm_loop.mjs";
const k = await load();
const [n, repetitions, statesFile, ...names] = process.argv.slice(2);
const bytes = readFileSync(statesFile);
const states = new Float64Array(bytes.buffer, bytes.byteOffset, bytes.length / 8);
for (const name of names) {
  writeFileSync(`${name}.bin`, values(k, name, states));
}
const inline = await runInline(readFileSync("bench/inline.wasm"), Number(n), Number(repetitions));
console.log(JSON.stringify({ ...run(k, Number(n), Number(repetitions)), inline }));
"""


def inline_module(scratch, build):
    """bench/wasm_inline_loop.c and the property sources in one .wasm."""
    source = os.path.dirname(HERE)
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    flags = ["-O2", "-ffp-contract=off", "-I" + os.path.join(source, "include"), "-I" + os.path.join(build, "include"),
             "-I" + os.path.join(source, "properties"), "-I" + os.path.join(source, "interface"), "-DKAVENDIL_BUILDING"]
    objects = []
    for path in ["interface/interface_routines.cpp", "properties/molar_mass.cpp", "properties/heat_capacity.cpp",
                 "properties/enthalpy.cpp", "properties/viscosity.cpp", "bench/wasm_inline_loop.c"]:
        cxx = path.endswith(".cpp")
        obj = os.path.join(scratch, os.path.basename(path) + ".o")
        subprocess.run(["em++" if cxx else "emcc", *flags, *(["-std=c++20", "-fno-exceptions", "-fno-rtti"] if cxx else []),
                        "-c", os.path.join(source, path), "-o", obj], check=True, env=env)
        objects.append(obj)
    subprocess.run(["emcc", "-O2", *objects, "-sSTANDALONE_WASM", "--no-entry", "-sINITIAL_MEMORY=33554432",
                    "-o", os.path.join(scratch, "bench", "inline.wasm")], check=True, env=env)


def native_loop(scratch, module):
    program = os.path.join(scratch, "python_c_loop")
    subprocess.run([os.environ.get("CC", "cc"), "-O2", "-o", program, os.path.join(HERE, "python_c_loop.c"), "-ldl"],
                   check=True)
    times, medians = {}, {}
    for name in EXPORTS:
        out = subprocess.run([program, module, name, str(N), str(REPETITIONS)], check=True, capture_output=True,
                             text=True).stdout.split()
        times[name], medians[name] = float(out[0]), float(out[2])
    times["median"] = medians
    return times


def states():
    """T, z1, z2 triples: the speed loop's states (air, 200 to 3000 K), the
    liquid range (50 to 100 K) for four compositions, and 10^-3 to 10^8 K
    evenly in the logarithm for air."""
    out = array("d")
    for i in range(N):
        out.extend((200.0 + 2800.0 * i / N, 0.79, 0.21))
    for z1 in (1.0, 0.79, 0.5, 0.0):
        for i in range(N // 4):
            out.extend((50.0 + 50.0 * i / (N // 4), z1, 1.0 - z1 if z1 != 0.79 else 0.21))
    for i in range(N):
        out.extend((10.0 ** (-3 + 11.0 * i / N), 0.79, 0.21))
    return out


def native_values(module, name, points):
    lib = ctypes.CDLL(module)
    routine = getattr(lib, name)
    X = (ctypes.c_double * 4)()
    Y = (ctypes.c_double * 1)()
    count = ctypes.c_int64(2)
    idx = (ctypes.c_int64 * 3)(*((3, 1, 1) if name == "XT48IF_PUAVMOLW" else (1, 2, 3)))
    iout = ctypes.c_int64(1)
    out = array("d")
    for i in range(0, len(points), 3):
        X[0], X[2], X[3] = points[i], points[i + 1], points[i + 2]
        routine(X, ctypes.byref(count), Y, None, idx, ctypes.byref(iout), None)
        out.append(Y[0])
    return out


def ordered(value):
    """The double's position on the number line, so that a difference is a
    count of ulps."""
    (bits,) = struct.unpack("<q", struct.pack("<d", value))
    return bits if bits >= 0 else -(bits & 0x7FFFFFFFFFFFFFFF)


def compare(native, wasm):
    differ, worst, histogram = 0, 0, {}
    for a, b in zip(native, wasm):
        if struct.pack("<d", a) != struct.pack("<d", b) and not (a != a and b != b):
            differ += 1
            ulps = abs(ordered(a) - ordered(b))
            histogram[ulps] = histogram.get(ulps, 0) + 1
            worst = max(worst, ulps)
    return differ, worst, histogram


def chromium_loop(scratch):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=scratch))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.set_script_timeout(600)
        driver.get("http://127.0.0.1:%d/bench.html" % server.server_address[1])
        result = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            Promise.all([import('./kavendil/kavendil.mjs'), import('./bench/wasm_loop.mjs')])
              .then(async ([kavendil, bench]) => {
                const out = bench.run(await kavendil.load(), %d, %d);
                const bytes = await (await fetch('bench/inline.wasm')).arrayBuffer();
                out.inline = await bench.runInline(bytes, %d, %d);
                done(JSON.stringify(out));
              })
              .catch((e) => done(JSON.stringify({ error: String(e) })));""" % (N, REPETITIONS, N, REPETITIONS))
    finally:
        driver.quit()
        server.shutdown()
    return json.loads(result)


def main():
    global N, REPETITIONS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("native_module")
    parser.add_argument("wasm_build")
    parser.add_argument("--n", type=int, default=N, help="states per grid, a multiple of 4 (default %(default)s)")
    parser.add_argument("--repetitions", type=int, default=REPETITIONS, help="default %(default)s")
    args = parser.parse_args()
    if args.n <= 0 or args.n % 4 or args.repetitions <= 0:
        parser.error("--n must be a positive multiple of 4 and --repetitions positive")
    N, REPETITIONS = args.n, args.repetitions
    module, build = os.path.abspath(args.native_module), os.path.abspath(args.wasm_build)
    page = os.path.join(build, "web", "kavendil-web")
    scratch = tempfile.mkdtemp(prefix="kavendil-wasm-bench-")
    try:
        shutil.copytree(os.path.join(page, "kavendil"), os.path.join(scratch, "kavendil"))
        os.makedirs(os.path.join(scratch, "bench"))
        shutil.copy(os.path.join(HERE, "wasm_loop.mjs"), os.path.join(scratch, "bench"))
        with open(os.path.join(scratch, "main.mjs"), "w") as f:
            f.write(NODE_MAIN)
        with open(os.path.join(scratch, "bench.html"), "w") as f:
            f.write('<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><title>bench</title>\n')

        inline_module(scratch, build)
        native = native_loop(scratch, module)
        points = states()
        with open(os.path.join(scratch, "states.bin"), "wb") as f:
            points.tofile(f)
        node_out = subprocess.run(["node", "main.mjs", str(N), str(REPETITIONS), "states.bin", *EXPORTS], cwd=scratch,
                                  check=True, capture_output=True, text=True).stdout
        node = json.loads(node_out)
        wasm_values = {}
        for name in EXPORTS:
            wasm_values[name] = array("d")
            with open(os.path.join(scratch, name + ".bin"), "rb") as f:
                wasm_values[name].frombytes(f.read())
        try:
            chromium = chromium_loop(scratch)
        except Exception as error:  # no Chromium here: the Node column alone
            chromium = {"error": str(error).splitlines()[0]}
    finally:
        shutil.rmtree(scratch)

    print("ns per value over %d states, best / median of %d; ratio to the native C loop's best / median"
          % (N, REPETITIONS))
    print("%-36s %13s %13s %11s %13s %11s" % ("export, caller", "native", "node", "ratio", "chromium", "ratio"))
    rows = [("%s, JavaScript loop" % e, e, e) for e in EXPORTS]
    rows += [("%s, typed array" % e, e, "%s (typed array)" % e) for e in EXPORTS[1:]]
    rows += [("%s, typed array, out" % e, e, "%s (typed array, out)" % e) for e in EXPORTS[1:]]
    rows += [("%s, loop in the module" % e, e, ("inline", e)) for e in EXPORTS]
    def pick(results, key, median):
        if isinstance(key, tuple):
            results = results.get(key[0], {})
            key = key[1]
        return (results.get("median", {}) if median else results).get(key)

    for label, name, key in rows:
        base = (native[name], native["median"][name])
        row = "%-36s %6.2f/%-6.2f" % (label, *base)
        for results in (node, chromium):
            best, median = pick(results, key, False), pick(results, key, True)
            if best is None or median is None:
                continue
            row += " %6.2f/%-6.2f %5.2f/%-5.2f" % (best, median, best / base[0], median / base[1])
        print(row)
    if "error" in chromium:
        print("chromium: not measured (%s)" % chromium["error"])

    grids = (("air, 200 K to 3000 K", 0, N), ("50 K to 100 K, 4 compositions", N, 2 * N),
             ("air, 1e-3 K to 1e8 K (log)", 2 * N, 3 * N))
    print("results of kavendil.wasm that differ from the native module's")
    for name in EXPORTS:
        native_result = native_values(module, name, points)
        for what, start, end in grids:
            differ, worst, histogram = compare(native_result[start:end], wasm_values[name][start:end])
            print("  %-18s %-30s %7d of %d differ, at most %d ulp(s); count by ulps %s"
                  % (name, what, differ, end - start, worst, json.dumps(histogram, sort_keys=True)))


if __name__ == "__main__":
    main()
