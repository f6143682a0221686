"""ns per value of kavendil.cp on numpy arrays of temperatures (250 to 1100 K,
where the correlation holds), through the compiled extension and through
the package without it (ctypes, one call of kavendil_host per array: the
Windows wheel's path), against a C loop calling the export once a value
(bench/python_c_loop.c, compiled here with cc -O2), in one run; with one
composition for all values and with a composition per value.

    python3 bench/python_vector.py [--n 100000] [--repetitions 15] [--rounds 7]

Each round times the C loop and then each Python path, every one the best
of --repetitions calls; the table gives the medians of the rounds, the
ratio's median and minimum and every round's ratio, and the verdict on the
targets: within 1.5x of the C loop with one composition, within 2x with a
composition per value. Runs with kavendil on sys.path (an installed wheel,
or PYTHONPATH=build/default/python) and needs numpy and a C compiler.
Exits 1 when a target is missed.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy

import kavendil

HERE = os.path.dirname(os.path.abspath(__file__))
TARGETS = {"one": 1.5, "per value": 2.0}


def best_ns_per_value(function, n, repetitions):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter_ns()
        function()
        best = min(best, time.perf_counter_ns() - start)
    return best / n


def c_loop_program(scratch):
    program = os.path.join(scratch, "python_c_loop")
    cc = os.environ.get("CC", "cc")
    subprocess.run([cc, "-O2", "-o", program, os.path.join(HERE, "python_c_loop.c"), "-ldl"], check=True)
    return program


def c_loop(program, module_path, n, repetitions, per_value):
    out = subprocess.run([program, module_path, "XT48IF_PUGHCAPM", str(n), str(repetitions)]
                         + (["pairs"] if per_value else []), check=True, capture_output=True, text=True).stdout
    return float(out.split()[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=100_000)
    parser.add_argument("--repetitions", type=int, default=15)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    n, r = args.n, args.repetitions

    paths = [("compiled extension", kavendil.load())]
    if not paths[0][1].uses_extension:
        print("this kavendil has no compiled extension: the ctypes path alone")
        paths = []
    paths.append(("ctypes, kavendil_host", kavendil.load(extension=False)))
    module_path = paths[-1][1].path

    T = numpy.linspace(250.0, 1100.0, n, endpoint=False)  # where cp holds: no warning
    # The C loop's compositions: air and a mixture richer in oxygen, alternately.
    Z = numpy.empty((n, 2))
    Z[:, 0] = numpy.where(numpy.arange(n) % 2 == 1, 0.29, 0.79)
    Z[:, 1] = 1.0 - Z[:, 0]
    compositions = {"one": (0.79, 0.21), "per value": Z}
    reference = {what: paths[-1][1].cp(T, z) for what, z in compositions.items()}
    for name, module in paths:
        for what, z in compositions.items():
            if module.cp(T, z).tobytes() != reference[what].tobytes():
                sys.exit("the %s path and the ctypes path differ (%s composition)" % (name, what))

    print("kavendil %s, module %s, numpy %s, %d temperatures, best of %d calls a round, %d rounds" % (
        kavendil.__version__, module_path, numpy.__version__, n, r, args.rounds))
    print("%-22s %-12s %8s %8s %7s %7s %7s %-7s %s" % ("kavendil.cp path", "composition", "C loop", "Python",
                                                      "median", "min", "target", "verdict", "rounds (ratio)"))
    missed = False
    with tempfile.TemporaryDirectory() as scratch:
        program = c_loop_program(scratch)
        for what, z in compositions.items():
            rounds = {name: [] for name, _ in paths}
            for _ in range(args.rounds):
                c_ns = c_loop(program, module_path, n, r, what == "per value")
                for name, module in paths:
                    ns = best_ns_per_value(lambda: module.cp(T, z), n, r)
                    rounds[name].append((ns / c_ns, c_ns, ns))
            for name, _ in paths:
                ratios = [x[0] for x in rounds[name]]
                ratio = statistics.median(ratios)
                target = TARGETS[what]
                met = ratio <= target
                missed |= not met
                print("%-22s %-12s %8.2f %8.2f %7.2f %7.2f %7.1f %-7s %s" % (
                    name, what, statistics.median(x[1] for x in rounds[name]),
                    statistics.median(x[2] for x in rounds[name]), ratio, min(ratios), target,
                    "ok" if met else "MISSED", " ".join("%.2f" % x for x in ratios)))

    small = min(n, 100_000)
    scalars = [float(t) for t in T[:small]]
    scalar_ns = best_ns_per_value(lambda: [kavendil.cp(t, (0.79, 0.21)) for t in scalars], small, 3)
    print("for scale: kavendil.cp(float), one call a value, %.2f ns a value" % scalar_ns)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
