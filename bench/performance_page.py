"""Runs every benchmark once and writes docs/performance.md from what they
print: the page's tables are the benchmarks' own output, under a header that
names the date, the machine, its core count and its load around each run.
The prose of the page says what each benchmark measures and how, never what
it found; the figures and the verdicts (ok / MISSED, the lead against each
peer's fastest path) are in the tables.

    python3 bench/performance_page.py [--quick] [--output docs/performance.md]

--quick runs each benchmark with tiny counts (a smoke run: it checks that
every benchmark still runs and prints its table; the figures mean nothing;
a section whose build is missing is noted, not failed). Builds it uses: the
default preset (build/default: the benchmarks, the host loop, the
evaluator, the Python package, the module), the bench preset's benchmarks
where build/bench has them, the wasm preset (build/wasm) for the
WebAssembly section and, optionally, a windows-x64 build (--windows-build)
for the host loop under Wine. Peers come from the package index into a venv
of their own (build/default/peers): numpy, Cantera, CoolProp. Exits 1 when
a section failed or was not run, not when a benchmark reports a missed
target (its table says MISSED).
"""

from __future__ import annotations

import argparse
import datetime
import os
import platform
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PEERS = ("numpy", "cantera", "CoolProp")


def load_average() -> str:
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "unknown"


def cpu_model() -> str:
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


class Page:
    def __init__(self, quick: bool) -> None:
        self.quick = quick
        self.parts: list[str] = []
        self.failed: list[str] = []
        self.missed: list[tuple[str, str, str]] = []  # (section, the table's header, its row)

    def text(self, text: str) -> None:
        self.parts.append(text.strip("\n") + "\n")

    def run(self, title: str, what: str, command: list[str], env: dict | None = None,
            needs: list[str] | None = None, timeout: int = 3600) -> None:
        """One section: what it measures, the command, and what it printed."""
        self.text("## " + title + "\n\n" + what)
        missing = [path for path in (needs or []) if not os.path.exists(path)]
        shown = " ".join(shlex.quote(os.path.relpath(c, ROOT) if os.path.isabs(c) and c.startswith(ROOT) else c)
                         for c in command)
        if missing:
            self.text("Not run: %s is missing (build it first).\n" % ", ".join(os.path.relpath(m, ROOT) if os.path.isabs(m) else m for m in missing))
            if not self.quick:  # a smoke run checks the benchmarks that the builds at hand can run
                self.failed.append(title)
            return ""
        before = load_average()
        start = time.monotonic()
        result = subprocess.run(command, cwd=ROOT, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, timeout=timeout)
        took = time.monotonic() - start
        missed = result.returncode == 1 and "MISSED" in result.stdout
        status = "exit %d%s" % (result.returncode, ": a target is missed" if missed else "")
        self.text("```sh\n%s\n```\n\nLoad average before %s, after %s; %.0f s, %s.\n\n```\n%s\n```\n" % (
            shown, before, load_average(), took, status, result.stdout.rstrip()))
        if result.returncode != 0 and not missed:
            self.failed.append(title)
        header = ""
        for line in result.stdout.splitlines():
            if "MISSED" in line:
                self.missed.append((title, header, line.strip()))
            elif "target" in line.lower():
                header = line.strip()  # the columns of the rows below it
        print("%-40s %s after %.0f s" % (title, status, took), file=sys.stderr)
        return result.stdout


def peers_python(build: str, quick: bool) -> str | None:
    """A venv with the peers and the package's build tree on its path; for
    a smoke run, which measures no peer, this Python where it has numpy."""
    if quick and subprocess.run([sys.executable, "-c", "import numpy"], capture_output=True).returncode == 0:
        return sys.executable
    venv = os.path.join(build, "peers")
    python = os.path.join(venv, "bin", "python")
    if not os.path.exists(python):
        subprocess.run(["/usr/bin/python3", "-m", "venv", venv], check=True)
    wanted = ("numpy",) if quick else PEERS
    probe = subprocess.run([python, "-c", "import " + ",".join(w.lower() if w != "CoolProp" else w for w in wanted)],
                           capture_output=True)
    if probe.returncode != 0:
        install = subprocess.run([python, "-m", "pip", "install", "-q", *wanted], capture_output=True, text=True)
        if install.returncode != 0:
            print(install.stdout + install.stderr, file=sys.stderr)
            return python if subprocess.run([python, "-c", "import numpy"]).returncode == 0 else None
    return python


def floors_table(summary: str) -> str | None:
    """The floors of each export, from kavendil_bench's summary: the empty
    call through the ABI (b), the formula inline (a) and, for the viscosity,
    its pow calls (c); each export's distance to its floor."""
    rows, viscosity = [], {}
    section = None
    for line in summary.splitlines():
        if line.startswith("ns per call (CPU time)"):
            section = "floors"
        elif line.startswith("viscosity, ns per call"):
            section = "pow"
        elif not line.strip() or line.startswith("ns per call"):
            section = None
        elif section:
            f = line.split()
            if len(f) < 9 or f[1] != "count":
                continue
            if section == "floors":
                rows.append(f)
            else:
                viscosity[f[2]] = f
    if not rows:
        return None
    out = ["| export | count | export ns | (b) empty call | (a) formula inline | (c) pow | floor | "
           "export / floor | target | verdict |", "|---|---|---|---|---|---|---|---|---|---|"]
    for f in rows:
        name, count, export, formula, call = f[0], f[2], f[3], f[4], f[5]
        if name == "viscosity" and count in viscosity:
            v = viscosity[count]
            pow_calls, arithmetic = v[4], v[5]
            floor = float(pow_calls) + float(arithmetic) + float(call)
            ratio, target = float(v[8]), 1.1
            floor_text = "%.2f ((c) + %s arithmetic + (b))" % (floor, arithmetic)
        else:
            pow_calls, ratio, target = "-", float(f[7]), 1.3
            floor_text = "%s ((a) + (b))" % f[6]
        out.append("| %s | %s | %s | %s | %s | %s | %s | %.3f | %.1f | %s |" % (
            name, count, export, call, formula, pow_calls, floor_text, ratio, target,
            "ok" if ratio <= target else "MISSED"))
    return "\n".join(out) + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="tiny counts: a smoke run")
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "performance.md"))
    parser.add_argument("--bench-build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--default-build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--wasm-build", default=os.path.join(ROOT, "build", "wasm"))
    parser.add_argument("--windows-build", default=os.path.join(ROOT, "build", "windows-x64"),
                        help="a MinGW build with kavendil_bench_host_loop.exe, run under Wine (optional; "
                             "an empty name skips it)")
    parser.add_argument("--core", default=os.environ.get("KAVENDIL_BENCH_CORE", ""),
                        help="pin the one-thread runs to this core (taskset)")
    args = parser.parse_args()
    quick = args.quick
    page = Page(quick)
    pin = ["taskset", "-c", args.core] if args.core and shutil.which("taskset") else []
    if not os.path.exists(os.path.join(args.bench_build, "bin", "kavendil_bench")):
        args.bench_build = args.default_build  # the default preset builds the benchmarks too
    bench = os.path.join(args.bench_build, "bin", "kavendil_bench")
    evaluator = os.path.join(args.default_build, "bin", "kavendil-eval")
    module = os.path.join(args.default_build, "bin", "kavendil.so")
    reps = ["--benchmark_repetitions=%d" % (1 if quick else 9), "--benchmark_min_time=%s" % ("0.001" if quick else "0.2"),
            "--benchmark_enable_random_interleaving=true", "--benchmark_display_aggregates_only=true"]
    now = datetime.datetime.now(datetime.timezone.utc)
    page.text("""# Performance

Written by `bench/performance_page.py` from one run of every benchmark:

- date: %s UTC, %s;
- machine: %s, %d logical CPUs, load average %s when the run began (each
  section gives the load before and after its own run; the machine is
  shared);
- one-thread runs %s.

Each table below is what its benchmark printed in that run: the figures,
the rounds and their medians or minima, and the verdict on each target (`ok`
or `MISSED`). Nothing on this page is written by hand but the description
of what each benchmark measures; run the script again to see this
machine's.
""" % (now.strftime("%Y-%m-%d %H:%M"),
       "a smoke run with tiny counts: the figures mean nothing" if quick else "full counts",
       cpu_model(), os.cpu_count() or 0, load_average(),
       "pinned to core %s with taskset" % args.core if pin else "not pinned"))

    summary = page.run("The exports against their floors",
             """Each export called through its looked-up address, 2048 states a pass, one
thread, against its floors: **(a)** the formula compiled
inline in the calling loop (the tests' reference formulas, the module's order
of operations), **(b)** an empty routine with the same seven arguments in a
module of its own (the call through the ABI itself), and for the viscosity
**(c)** `pow(10.0, e)` alone on the same exponents (one `pow` a component, two
at count 2). "export / ((a)+(b))" is each export's distance to its floor;
the targets are 1.3 for that ratio and 1.1 for the viscosity against (c)
plus its arithmetic plus (b). The written-before table times a pass with
the state stored just before each call against the write-once pass (target
1.2, for the exports; the empty routine's and the formulas' rows, marked
"(floor)", show what the stores cost where no export runs).""",
             pin + [bench, "--benchmark_filter=-threads", *reps], needs=[bench])
    page.text("""## Floors

Each export's floor, from the summary of the run above: **(b)** the empty
call through the ABI (the same seven arguments, a module of its own),
**(a)** the formula compiled inline and, for the viscosity, **(c)** its
`pow` calls alone; the floor is (a) + (b), for the viscosity (c) plus its
other arithmetic plus (b), and "export / floor" each export's distance to
it (targets 1.3, and 1.1 for the viscosity). ns a call.
""")
    table = floors_table(summary)
    if table is None:
        page.text("Not shown: the run above printed no summary.\n")
        page.failed.append("Floors")
    else:
        page.text(table)
    page.run("Threads",
             """All five exports from 1 to all logical CPUs, each thread on its own output
vector; efficiency is calls per second of n threads against n times one
thread's (target 0.9). "clock" is a dependent integer chain that touches no
memory: what the machine itself gives per extra thread.""",
             [bench, "--benchmark_filter=threads", *reps], needs=[bench])
    page.run("Instructions per call",
             """Instructions each export executes per call under callgrind, against the same
formula compiled as one function and inline; counts do not move with the
machine's load. Target: at most 6 instructions over the inline formula.""",
             ["bench/instructions.sh", args.bench_build] if shutil.which("valgrind") else ["valgrind"],
             env=dict(os.environ, KAVENDIL_BENCH_PASSES="2" if quick else "50"),
             needs=[bench] + ([] if shutil.which("valgrind") else ["valgrind (apt-get install valgrind)"]))

    host_loop = os.path.join(args.default_build, "bin", "kavendil_bench_host_loop")
    loop_counts = ["1000", "1", "1"] if quick else ["100000", "15", "7"]
    page.run("The host library's loop against a C loop",
             """`kvh_evaluate` of the shared host library (`kavendil_host.so`, the library the
Python package calls through ctypes) over 10^5 temperatures from 250 K to
1100 K, with one composition for all values and with a composition per
value, against a plain C loop calling the export once a value as a C host
does (`bench/host_loop.c`); both must give the same bits. Rounds alternate
the two loops; each figure is the best of 15 passes, the table the medians
of 7 rounds, the ratio's median and minimum and every round's ratio. Then
`kvh_evaluate_one` at one state against one raw call: the fixed cost of a
call of the host library, under every scalar call of the packages.""",
             pin + [host_loop, module, *loop_counts], needs=[host_loop, module])
    windows_loop = os.path.join(args.windows_build, "bin", "kavendil_bench_host_loop.exe")
    windows_module = os.path.join(args.windows_build, "bin", "kavendil.dll")
    if not args.windows_build:
        page.text("## The host library's loop against a C loop: Windows, under Wine\n\nNot run: no Windows "
                  "build named (--windows-build).\n")
    elif os.path.exists(windows_loop):
        # A Wine prefix of its own, outside the source tree: a prefix holds a
        # link to / (its drive Z:), which a walk of the tree would follow.
        prefix = tempfile.mkdtemp(prefix="kavendil-bench-wine-")
        try:
            page.run("The host library's loop against a C loop: Windows, under Wine",
                     """The same program cross-built with MinGW-w64 (`kavendil_host.dll` and
`kavendil.dll`, the Windows wheel's libraries), run under Wine through
`cmake/wine-run.sh` with a fresh prefix: Wine's start-up is outside the
timings, which are the Windows build's own loops.""",
                     pin + [os.path.join(ROOT, "cmake", "wine-run.sh"), prefix,
                            windows_loop, "Z:" + windows_module.replace("/", "\\"), *loop_counts],
                     needs=[windows_module])
        finally:
            shutil.rmtree(prefix, ignore_errors=True)
            if os.path.exists(prefix + ".lock"):  # wine-run.sh's, beside the prefix
                os.remove(prefix + ".lock")
    else:
        page.text("## The host library's loop against a C loop: Windows, under Wine\n\nNot run: %s is missing "
                  "(cmake --preset windows-x64 && cmake --build --preset windows-x64 --target "
                  "kavendil_bench_host_loop).\n" % os.path.relpath(windows_loop, ROOT))

    python = peers_python(args.default_build, quick)
    python_env = dict(os.environ, PYTHONPATH=os.path.join(args.default_build, "python"),
                      KAVENDIL_MODULE=module, OPENBLAS_NUM_THREADS="1")
    package = os.path.join(args.default_build, "python", "kavendil")
    if python is None:
        page.text("## Python\n\nNot run: no venv with numpy could be made in %s.\n" % args.default_build)
        page.failed.append("Python")
    else:
        page.run("Python: the cost of a call, in and out of range",
                 """The fixed cost of the package's calls, one state at a time, for each export
inside and outside the range where its correlation holds (a call outside
warns once, here with the warning filtered out; targets: the call outside at
most 1.5x the call inside for one state, 1.1x a value for arrays), and the
call outside under the filters Python starts with (column `default`: the
warning shown once per line, then only its line looked up; no target),
beside Cantera's and CoolProp's scalar paths and a numpy ufunc on one value;
median (best) of batches of 100 calls.""",
                 pin + [python, "bench/python_calls.py"] + (["--calls", "2000"] if quick else []),
                 env=python_env, needs=[package])
        page.run("Python: arrays against a C loop",
                 """`kavendil.cp` on numpy arrays of 10^5 temperatures, through the compiled
extension and through the package without it (the Windows wheel's path:
ctypes, one call of the host library per array), against a C program that
loops over the export as a C host does, compiled by the script; one
composition, and a composition per value. Rounds alternate the C loop and
the two paths; each figure is the best of 15 calls, the table the medians
of 7 rounds, the ratio's median and minimum and every round's ratio.
Targets, on the ratio's median: within 1.5x of the C loop with one
composition, within 2x with a composition per value.""",
                 pin + [python, "bench/python_vector.py"] + (["--n", "1000", "--repetitions", "1", "--rounds", "1"] if quick else []),
                 env=python_env, needs=[package])
        page.run("Python: the peers",
                 """cp, H and mu of air from 250 K to 1100 K through kavendil's array path and
every path of each peer that serves the property; each property's lead is
named against the fastest peer path measured in this run. The peers compute
far more per value (equations of state, kinetic-theory transport), and
kavendil's viscosity is a liquid-phase correlation: the times compare, not
the values.""",
                 pin + [python, "bench/peers.py"] + (["--n", "1000", "--loop-n", "100"] if quick else []),
                 env=python_env, needs=[package])

    first_core = args.core if args.core.isdigit() else "0"
    page.run("The verification kit",
             """`kavendil-eval --check`: every verification case and the three dense grids
(2^26 states each, BLAKE2b-256 of the result bits), pinned to one core and
to four (the grids take a thread for each core the process may use); wall
time of each run (`bench/verification_kit.py`). Target: under 1.5 s on four
cores.""",
             ["/usr/bin/python3", "bench/verification_kit.py", evaluator, "--first-core", first_core,
              "--rounds", "1" if quick else "5"], needs=[evaluator])
    wasm = os.path.join(args.wasm_build, "javascript", "kavendil")
    page.run("WebAssembly: Node and Chromium against the native loop",
             """Each export over many states (air, one call a value) in Node and in
headless Chromium through the JavaScript package's typed-array functions,
with and without a reused `{ out }` array, and a JavaScript loop over the
raw export, against `bench/python_c_loop.c` calling the native module the
same way in the same run; and how many results differ from the native
module's (the viscosity follows musl's `pow` there).""",
             ["/usr/bin/python3", "bench/wasm_vs_native.py", module, args.wasm_build]
             + (["--n", "1000"] if quick else []), needs=[wasm, module])

    # The rows that missed their target, gathered from the benchmarks'
    # tables (the floors table repeats the first one's verdicts), after the
    # header.
    if page.missed:
        lines = ["## Targets missed in this run", "",
                 "Each row below is copied from its section's table, under that table's header."]
        shown = None
        for title, header, row in page.missed:
            if (title, header) != shown:
                if shown:
                    lines.append("```")
                lines += ["", "%s:" % title, "", "```", header]
                shown = (title, header)
            lines.append(row)
        lines.append("```")
    else:
        lines = ["## Targets missed in this run", "", "None: every table's verdict is `ok`."]
    page.parts.insert(1, "\n".join(lines) + "\n")
    with open(args.output, "w") as f:
        f.write("\n".join(page.parts))
    if page.failed:
        print("sections that failed or were not run: " + ", ".join(page.failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
