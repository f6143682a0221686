"""cp and viscosity of air over 10^6 temperatures, through kavendil's array
path and through the fastest documented Python path of each peer, in one
run; prints the times and the ratios. The peers are optional and never
dependencies of kavendil: a peer that is not installed is skipped with a
message. Its own virtual environment, from PyPI:

    python3 -m venv build/peers
    build/peers/bin/pip install numpy CoolProp cantera build/default/python-wheel/dist/kavendil-*.whl
    build/peers/bin/python bench/peers.py [--n 1000000]

CoolProp: the low-level AbstractState ("HEOS", "Air"), one update(PT_INPUTS)
a temperature, then cpmolar() or viscosity(). Cantera: an ideal-gas
SolutionArray of air.yaml, TP set for the whole array, then cp_mole or
viscosity. Both at 101325 Pa; kavendil's correlations take no pressure.
kavendil's viscosity is a liquid-phase correlation: the times compare, the
values do not (see docs/properties.md).
"""

import argparse
import time

import numpy

import kavendil

AIR = (0.79, 0.21)
PRESSURE = 101325.0


def timed(function):
    start = time.perf_counter()
    result = function()
    return time.perf_counter() - start, result


def kavendil_paths():
    module = kavendil.load()
    return "kavendil %s (%s loop)" % (kavendil.__version__, "compiled" if module.uses_extension else "ctypes"), {
        "cp": lambda T: module.cp(T, AIR),
        "viscosity": lambda T: module.viscosity(T, AIR),
    }


def coolprop_paths():
    import CoolProp
    import CoolProp.CoolProp as CP

    state = CP.AbstractState("HEOS", "Air")

    def over(T, read):
        out = numpy.empty_like(T)
        for i, t in enumerate(T.tolist()):
            state.update(CP.PT_INPUTS, PRESSURE, t)
            out[i] = read()
        return out

    return "CoolProp %s AbstractState HEOS" % CoolProp.__version__, {
        "cp": lambda T: over(T, state.cpmolar),
        "viscosity": lambda T: over(T, state.viscosity),
    }


def cantera_paths():
    import cantera

    gas = cantera.Solution("air.yaml")

    def over(T, read):
        states = cantera.SolutionArray(gas, len(T))
        states.TP = T, PRESSURE
        return read(states)

    return "Cantera %s SolutionArray (air.yaml)" % cantera.__version__, {
        "cp": lambda T: over(T, lambda s: s.cp_mole),
        "viscosity": lambda T: over(T, lambda s: s.viscosity),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=1_000_000)
    args = parser.parse_args()
    T = numpy.linspace(200.0, 3000.0, args.n, endpoint=False)

    results = {}
    for make in (kavendil_paths, coolprop_paths, cantera_paths):
        try:
            name, paths = make()
        except ImportError as error:
            print("SKIPPED %s: %s (pip install it into this venv)" % (make.__name__[:-6], error))
            continue
        results[name] = {prop: timed(lambda f=f: f(T))[0] for prop, f in paths.items()}

    print("air at %d temperatures, 200 to 3000 K" % args.n)
    (ours, ours_times), *peers = results.items()
    print("%-52s %12s %12s" % ("", "cp", "viscosity"))
    for name, times in results.items():
        cells = ["%8.1f ns" % (times[p] / args.n * 1e9) for p in ("cp", "viscosity")]
        print("%-52s %12s %12s" % (name, *cells))
    for name, times in peers:
        ratios = ["%8.0fx" % (times[p] / ours_times[p]) for p in ("cp", "viscosity")]
        print("%-52s %12s %12s" % (name + " / kavendil", *ratios))


if __name__ == "__main__":
    main()
