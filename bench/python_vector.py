"""ns per value of kavendil.cp on 10^6 numpy temperatures (250 to 1100 K,
where the correlation holds), against a C loop
calling the export once a value (bench/python_c_loop.c, compiled here with
cc -O2), in one run; prints the ratio. Also the ctypes loop and the scalar
calls, for scale.

    python3 bench/python_vector.py [--n 1000000] [--repetitions 15]
    python3 bench/python_vector.py --ctypes [--n 100000]

--ctypes measures the package without its extension (the host library
through ctypes, as on Windows and CPython < 3.11) against the C loop, with
one composition and with a composition per value.

Runs with the kavendil on sys.path (an installed wheel, or PYTHONPATH=
build/default/python) and needs numpy and a C compiler.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy

import kavendil

HERE = os.path.dirname(os.path.abspath(__file__))


def best_ns_per_value(function, n, repetitions):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter_ns()
        function()
        best = min(best, time.perf_counter_ns() - start)
    return best / n


def c_loop(module_path, n, repetitions, mode=()):
    with tempfile.TemporaryDirectory() as scratch:
        program = os.path.join(scratch, "python_c_loop")
        cc = os.environ.get("CC", "cc")
        subprocess.run([cc, "-O2", "-o", program, os.path.join(HERE, "python_c_loop.c"), "-ldl"], check=True)
        out = subprocess.run([program, module_path, "XT48IF_PUGHCAPM", str(n), str(repetitions)] + list(mode),
                             check=True, capture_output=True, text=True).stdout
    return float(out.split()[0])


def ctypes_path(n, r):
    """The package through ctypes against the C loop, each way of giving z."""
    slow = kavendil.load(extension=False)
    air = (0.79, 0.21)
    T = numpy.linspace(250.0, 1100.0, n, endpoint=False)
    Z = numpy.empty((n, 2))
    Z[:, 0] = 0.79 - 0.5 * (numpy.arange(n) % 2)
    Z[:, 1] = 1.0 - Z[:, 0]
    print("kavendil %s through ctypes, module %s, numpy %s, %d temperatures, best of %d" % (
        kavendil.__version__, slow.path, numpy.__version__, n, r))
    for what, mode, call, target in (("one composition", [], lambda: slow.cp(T, air), 1.5),
                                     ("a composition per value", ["pairs"], lambda: slow.cp(T, Z), 2.0)):
        c_ns = c_loop(slow.path, n, r, mode)
        ours = best_ns_per_value(call, n, r)
        print("%-24s C loop %6.2f ns/value, ctypes path %6.2f ns/value: %.2fx (target at most %.1fx: %s)" % (
            what, c_ns, ours, ours / c_ns, target, "met" if ours / c_ns <= target else "NOT met"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=1_000_000)
    parser.add_argument("--repetitions", type=int, default=15)
    parser.add_argument("--ctypes", action="store_true", help="the package without its extension")
    args = parser.parse_args()
    n, r = args.n, args.repetitions
    if args.ctypes:
        ctypes_path(n, r)
        return

    compiled = kavendil.load()
    if not compiled.uses_extension:
        sys.exit("this kavendil has no compiled loop: nothing to measure")
    slow = kavendil.load(extension=False)
    air = (0.79, 0.21)
    T = numpy.linspace(250.0, 1100.0, n, endpoint=False)  # where cp holds: no warning
    if compiled.cp(T, air).tobytes() != slow.cp(T[:1000], air).tobytes() + compiled.cp(T[1000:], air).tobytes():
        sys.exit("the compiled loop and the ctypes loop differ")

    c_ns = c_loop(compiled.path, n, r)
    vector_ns = best_ns_per_value(lambda: compiled.cp(T, air), n, r)
    small = min(n, 100_000)
    ctypes_ns = best_ns_per_value(lambda: slow.cp(T[:small], air), small, 3)
    scalars = [float(t) for t in T[:small]]
    scalar_ns = best_ns_per_value(lambda: [compiled.cp(t, air) for t in scalars], small, 3)

    print("kavendil %s, module %s, numpy %s, %d temperatures, best of %d" % (
        kavendil.__version__, compiled.path, numpy.__version__, n, r))
    print("%-40s %10.2f ns/value" % ("C loop calling XT48IF_PUGHCAPM", c_ns))
    print("%-40s %10.2f ns/value  (%.2fx the C loop)" % ("kavendil.cp(numpy array), compiled loop", vector_ns, vector_ns / c_ns))
    print("%-40s %10.2f ns/value  (%.0fx)" % ("kavendil.cp(numpy array), ctypes loop", ctypes_ns, ctypes_ns / c_ns))
    print("%-40s %10.2f ns/value  (%.0fx)" % ("kavendil.cp(float), one call a value", scalar_ns, scalar_ns / c_ns))
    target = 3.0
    print("ratio %.2f, target at most %.1f: %s" % (vector_ns / c_ns, target, "met" if vector_ns / c_ns <= target else "NOT met"))


if __name__ == "__main__":
    main()
