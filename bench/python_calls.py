"""The fixed cost of kavendil's Python calls beside the peers' scalar paths
and a numpy ufunc, in one run; then the scalar call with one other busy
Python thread, and arrays with a composition per value against a C loop.

    python3 bench/python_calls.py [--calls 200000]

Each figure is the median (and the best) over batches of 100 calls, in ns
a call, the lowest median of three rounds; the arrays alternate with the C
loop seven times (best of 15 calls each) and the median ratio is given (the
machine is shared: pin the run to one core with taskset). Runs with kavendil on sys.path and numpy; Cantera and CoolProp are
optional (bench-only, from PyPI into a venv of their own, docs/performance.md):
a peer that is not installed is skipped with a message.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import warnings

import numpy

import kavendil

HERE = os.path.dirname(os.path.abspath(__file__))
AIR = (0.79, 0.21)
BATCH = 100
ROUNDS = 7  # of the arrays against the C loop, alternating; the median is given


def per_call(call, calls):
    """(median, best) ns a call over batches of BATCH calls."""
    batches = []
    for _ in range(max(calls // BATCH, 1)):
        start = time.perf_counter_ns()
        for _ in range(BATCH):
            call()
        batches.append((time.perf_counter_ns() - start) / BATCH)
    return statistics.median(batches), min(batches)


def peers():
    """(name, call) of each peer's scalar path that is installed."""
    found = []
    try:
        import cantera

        gas = cantera.Solution("air.yaml")
        gas.X = "N2:0.79, O2:0.21"

        def cantera_cp():
            gas.TP = 300.0, 101325.0
            return gas.cp_mole

        found.append(("Cantera %s: gas.TP = T, P; gas.cp_mole" % cantera.__version__, cantera_cp))
    except ImportError as error:
        print("SKIPPED Cantera: %s" % error)
    try:
        import CoolProp
        import CoolProp.CoolProp as CP

        state = CP.AbstractState("HEOS", "Air")

        def coolprop_cp():
            state.update(CP.PT_INPUTS, 101325.0, 300.0)
            return state.cpmolar()

        found.append(("CoolProp %s: AbstractState HEOS update + cpmolar" % CoolProp.__version__, coolprop_cp))
    except ImportError as error:
        print("SKIPPED CoolProp: %s" % error)
    return found


def busy(stop):
    n = 0
    while not stop.is_set():
        n += 1


def c_loop(module_path, n, mode):
    with tempfile.TemporaryDirectory() as scratch:
        program = os.path.join(scratch, "python_c_loop")
        cc = os.environ.get("CC", "cc")
        subprocess.run([cc, "-O2", "-o", program, os.path.join(HERE, "python_c_loop.c"), "-ldl"], check=True)
        out = subprocess.run([program, module_path, "XT48IF_PUGHCAPM", str(n), "15"] + mode,
                             check=True, capture_output=True, text=True).stdout
    return float(out.split()[0])


def best_ns(function, n, repetitions=15):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter_ns()
        function()
        best = min(best, time.perf_counter_ns() - start)
    return best / n


# Each export at a state inside and one outside the range where its
# correlation holds (tools/loader/validity.txt).
RANGE_ROWS = (
    ("cp", lambda T, z: kavendil.cp(T, z), 300.0, 1500.0),
    ("cv", lambda T, z: kavendil.cv(T, z), 300.0, 1500.0),
    ("enthalpy", lambda T, z: kavendil.enthalpy(T, z), 290.0, 500.0),
    ("viscosity", lambda T, z: kavendil.viscosity(T, z), 70.0, 300.0),
)
SCALAR_TARGET, ARRAY_TARGET = 1.5, 1.1


def in_and_out_of_range(calls, n):
    """Per export: one state and an array of n, inside and outside the range,
    with the warning (made once a call) ignored by the filter; and one state
    outside under the filters Python started with (the warning shown once
    per line, here recorded instead of printed)."""
    print("each export inside and outside its range: ns a call (one state), ns a value (%d states)" % n)
    print("%-10s %9s %9s %6s %-11s %9s %6s %9s %9s %6s %-11s" % (
        "export", "in", "out", "ratio", "target<=1.5", "default", "ratio", "in[]", "out[]", "ratio", "target<=1.1"))
    for name, call, inside, outside in RANGE_ROWS:
        with warnings.catch_warnings(record=True):
            one_default = min(per_call(lambda: call(outside, AIR), calls)[0] for _ in range(3))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            one_in = min(per_call(lambda: call(inside, AIR), calls)[0] for _ in range(3))
            one_out = min(per_call(lambda: call(outside, AIR), calls)[0] for _ in range(3))
            T_in, T_out = numpy.full(n, inside), numpy.full(n, outside)
            many_in = min(best_ns(lambda: call(T_in, AIR), n, 5) for _ in range(3))
            many_out = min(best_ns(lambda: call(T_out, AIR), n, 5) for _ in range(3))
        scalar, array = one_out / one_in, many_out / many_in
        print("%-10s %9.0f %9.0f %6.2f %-11s %9.0f %6.2f %9.2f %9.2f %6.2f %-11s" % (
            name, one_in, one_out, scalar, "ok" if scalar <= SCALAR_TARGET else "MISSED", one_default,
            one_default / one_in, many_in, many_out, array, "ok" if array <= ARRAY_TARGET else "MISSED"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--calls", type=int, default=200_000)
    parser.add_argument("--n", type=int, default=100_000, help="states of the in/out-of-range arrays")
    args = parser.parse_args()
    module = kavendil.default_module()
    if not module.uses_extension:
        sys.exit("this kavendil has no compiled extension: nothing to measure")
    one = numpy.array([300.0])
    rows = [
        ("kavendil.cp(300.0, air)", lambda: kavendil.cp(300.0, AIR)),
        ("kavendil.cp(1500.0, air), outside the range: one RangeWarning", lambda: kavendil.cp(1500.0, AIR)),
        ("kavendil.cp(300.0, air, basis='mass')", lambda: kavendil.cp(300.0, AIR, basis="mass")),
        ("kavendil.enthalpy(290.0, air)", lambda: kavendil.enthalpy(290.0, AIR)),
        ("kavendil.load().cp(300.0, air), a Module's method", lambda: module.cp(300.0, AIR)),
    ] + peers() + [
        ("numpy.sqrt(array of one value)", lambda: numpy.sqrt(one)),
        ("kavendil.cp(array of one value, air)", lambda: kavendil.cp(one, AIR)),
    ]
    print("kavendil %s (%s), numpy %s, Python %s; ns a call, median (best) of batches of %d" % (
        kavendil.__version__, module.path, numpy.__version__, sys.version.split()[0], BATCH))
    quiet = {}
    for name, call in rows:
        call()
        median, best = min(per_call(call, args.calls) for _ in range(3))
        quiet[name] = median
        print("%-60s %8.0f (%.0f)" % (name, median, best))

    stop = threading.Event()
    other = threading.Thread(target=busy, args=(stop,))
    other.start()
    try:
        name = rows[0][0]
        median, best = min(per_call(rows[0][1], args.calls) for _ in range(3))
    finally:
        stop.set()
        other.join()
    print("%-60s %8.0f (%.0f): %.2fx the quiet median" % (name + ", one busy thread", median, best,
                                                            median / quiet[name]))

    in_and_out_of_range(args.calls, args.n)

    n = 1_000_000 if args.calls >= 100_000 else 10_000
    T = numpy.linspace(250.0, 1100.0, n, endpoint=False)
    Z = numpy.empty((n, 2))
    Z[:, 0] = 0.79 - 0.5 * (numpy.arange(n) % 2)
    Z[:, 1] = 1.0 - Z[:, 0]
    for what, mode, call in (("one pair", [], lambda: kavendil.cp(T, AIR)),
                             ("a pair per value", ["pairs"], lambda: kavendil.cp(T, Z))):
        rounds = []
        for _ in range(ROUNDS):
            c_ns = c_loop(module.path, n, mode)
            ours = best_ns(call, n)
            rounds.append((ours / c_ns, c_ns, ours))
        ratio, c_ns, ours = sorted(rounds)[ROUNDS // 2]
        print("%d temperatures, %-16s C loop %6.2f ns/value, kavendil.cp %6.2f ns/value: %.2fx (rounds: %s)" % (
            n, what, c_ns, ours, ratio, ", ".join("%.2f" % r[0] for r in rounds)))


if __name__ == "__main__":
    main()
