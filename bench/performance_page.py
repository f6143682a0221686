"""Runs every benchmark once and writes docs/performance.md from what they
print: the page's tables are the benchmarks' own output, under a header that
names the date, the machine, its core count and its load around each run.
The prose of the page says what each benchmark measures and how, never what
it found; the figures and the verdicts (ok / MISSED, the lead against each
peer's fastest path) are in the tables.

    python3 bench/performance_page.py [--quick] [--output docs/performance.md]

--quick runs each benchmark with tiny counts (a smoke run: it checks that
every benchmark still runs and prints its table; the figures mean nothing).
Builds it needs: the bench preset (build/bench), the default preset
(build/default: the evaluator, the Python package, the module) and, for the
WebAssembly section, the wasm preset (build/wasm). Peers come from the
package index into a venv of their own (build/peers): numpy, Cantera,
CoolProp; a section whose build or peer is missing says so on the page.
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
            self.text("Not run: %s is missing (build it first).\n" % ", ".join(os.path.relpath(m, ROOT) for m in missing))
            self.failed.append(title)
            return
        before = load_average()
        start = time.monotonic()
        result = subprocess.run(command, cwd=ROOT, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, timeout=timeout)
        took = time.monotonic() - start
        status = "exit %d" % result.returncode if result.returncode else "exit 0"
        self.text("```sh\n%s\n```\n\nLoad average before %s, after %s; %.0f s, %s.\n\n```\n%s\n```\n" % (
            shown, before, load_average(), took, status, result.stdout.rstrip()))
        if result.returncode != 0:
            self.failed.append(title)
        print("%-40s %s after %.0f s" % (title, status, took), file=sys.stderr)


def peers_python(build: str, quick: bool) -> str | None:
    """A venv with the peers and the package's build tree on its path."""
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


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="tiny counts: a smoke run")
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "performance.md"))
    parser.add_argument("--bench-build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--default-build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--wasm-build", default=os.path.join(ROOT, "build", "wasm"))
    parser.add_argument("--core", default=os.environ.get("KAVENDIL_BENCH_CORE", ""),
                        help="pin the one-thread runs to this core (taskset)")
    args = parser.parse_args()
    quick = args.quick
    page = Page(quick)
    pin = ["taskset", "-c", args.core] if args.core and shutil.which("taskset") else []
    bench = os.path.join(args.bench_build, "bin", "kavendil_bench")
    evaluator = os.path.join(args.default_build, "bin", "kavendil-eval")
    module = os.path.join(args.default_build, "bin", "kavendil.so")
    reps = ["--benchmark_repetitions=%d" % (1 if quick else 9), "--benchmark_min_time=%s" % ("0.001" if quick else "0.2"),
            "--benchmark_enable_random_interleaving=true", "--benchmark_display_aggregates_only=true"]
    now = datetime.datetime.now(datetime.timezone.utc)
    page.text("""# Performance

Written by `bench/performance_page.py` from one run of every benchmark on
%s (UTC): %s, %d logical CPUs, load average %s when it began%s; %s. Each
table below is what its benchmark printed in that run: the figures, the
rounds and their medians or minima, and the verdict on each target (`ok` or
`MISSED`). Nothing on this page is written by hand but the description of
what each benchmark measures; run the script again to see this machine's.
""" % (now.strftime("%Y-%m-%d %H:%M"), cpu_model(), os.cpu_count() or 0, load_average(),
       ", pinned to core %s" % args.core if pin else "",
       "a smoke run with tiny counts: the figures mean nothing" if quick else "full counts"))

    page.run("The exports against their floors",
             """Each export called through its looked-up address, 2048 states a pass, one
thread, against the floors no call can undercut: **(a)** the formula compiled
inline in the calling loop (the tests' reference formulas, the module's order
of operations), **(b)** an empty routine with the same seven arguments in a
module of its own (the call through the ABI itself), and for the viscosity
**(c)** `pow(10.0, e)` alone on the same exponents (one `pow` a component, two
at count 2). "export / ((a)+(b))" is each export's distance to its floor;
the targets are 1.3 for that ratio and 1.1 for the viscosity against (c)
plus its arithmetic plus (b). The written-before table times a pass with
the state stored just before each call against the write-once pass (target
1.2).""",
             pin + [bench, "--benchmark_filter=-threads", *reps], needs=[bench])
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
             ["bench/instructions.sh", args.bench_build],
             env=dict(os.environ, KAVENDIL_BENCH_PASSES="2" if quick else "50"), needs=[bench])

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
warns once, with the same cost as one inside: target 1.5 for one state, 1.1
for arrays), beside Cantera's and CoolProp's scalar paths and a numpy ufunc
on one value; median (best) of batches of 100 calls.""",
                 pin + [python, "bench/python_calls.py"] + (["--calls", "2000"] if quick else []),
                 env=python_env, needs=[package])
        page.run("Python: arrays against a C loop",
                 """`kavendil.cp` on numpy arrays of 10^5 temperatures, through the compiled
extension and through the package without it (the Windows wheel's path:
ctypes, one call of the host library per array), against a C program that
loops over the export as a C host does, compiled by the script; one
composition, and a composition per value.""",
                 pin + [python, "bench/python_vector.py"] + (["--n", "1000"] if quick else []),
                 env=python_env, needs=[package])
        page.run("Python: the peers",
                 """cp, H and mu of air from 250 K to 1100 K through kavendil's array path and
every path of each peer that serves the property; each property's lead is
named against the fastest peer path measured in this run. The peers compute
far more per value (equations of state, kinetic-theory transport), and
kavendil's viscosity is a liquid-phase correlation: the times compare, not
the values.""",
                 pin + [python, "bench/peers.py"] + (["--n", "1000"] if quick else []),
                 env=python_env, needs=[package])

    page.run("The verification kit",
             """`kavendil-eval --check`: every verification case and the three dense grids
(2^26 states each, BLAKE2b-256 of the result bits), on one core and on
four.""",
             ["/bin/sh", "-c", "for jobs in 1 4; do start=$(date +%%s.%%N); taskset -c 0-$((jobs - 1)) %s --check "
              "--jobs $jobs >/dev/null || exit 1; end=$(date +%%s.%%N); echo \"--jobs $jobs, cores 0-$((jobs - 1)): "
              "$(echo \"$end - $start\" | bc) s\"; done" % shlex.quote(evaluator)],
             needs=[evaluator])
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

    with open(args.output, "w") as f:
        f.write("\n".join(page.parts))
    if page.failed:
        print("sections that failed or were not run: " + ", ".join(page.failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
