"""cp, enthalpy and viscosity of air over many temperatures, through
kavendil's array path and through each peer's paths, the fastest we know
among them, in one run; prints ns a value and, per property, each path's
ratio to kavendil. The peers are optional and never dependencies of
kavendil: a peer that is not installed is skipped with a message. Its own
virtual environment, from PyPI:

    python3 -m venv build/peers
    build/peers/bin/pip install numpy CoolProp cantera build/default/python-wheel/dist/kavendil-*.whl
    OPENBLAS_NUM_THREADS=1 build/peers/bin/python bench/peers.py [--n 1000000] [--loop-n 100000]

The paths (at 101325 Pa; kavendil's correlations take no pressure):
  kavendil: cp(T, air) and the others on a numpy array, the compiled loop.
  CoolProp fast_evaluate on BICUBIC&HEOS and TTSE&HEOS tables (PT_INPUTS,
    the whole array in one call; it serves H and mu, not cp).
  CoolProp AbstractState("HEOS", "Air") with DmolarT_INPUTS and the gas phase
    imposed (the density from the ideal gas, outside the timing), one update
    a value; and with PT_INPUTS, one update a value.
  Cantera: a plain loop of gas.TP = T, P on a solution of N2 and O2 only
    (species, thermo and transport from air.yaml); and a SolutionArray of
    air.yaml, TP set for the whole array.
Loops of one update a value run over --loop-n values. kavendil's viscosity
is a liquid-phase correlation and its H is relative to 273.15 K: the times
compare, the values do not (see docs/properties.md).
"""

import argparse
import statistics
import time
import warnings

import numpy

import kavendil

AIR = (0.79, 0.21)
PRESSURE = 101325.0
PROPERTIES = ("cp", "enthalpy", "viscosity")


def timed_ns(function, n, repetitions):
    """(best, median) ns a value over the repetitions."""
    times = []
    for _ in range(repetitions):
        start = time.perf_counter_ns()
        function()
        times.append((time.perf_counter_ns() - start) / n)
    return min(times), statistics.median(times)


def times_text(ratio):
    return "%.1fx" % ratio if ratio < 10 else "%.0fx" % ratio


def kavendil_paths():
    module = kavendil.load()
    name = "kavendil %s, numpy array (%s loop)" % (kavendil.__version__,
                                                   "compiled" if module.uses_extension else "ctypes")
    return [(name, "array", {p: (lambda f: lambda T: f(T, AIR))(getattr(kavendil, p)) for p in PROPERTIES})]


def coolprop_paths():
    import CoolProp
    import CoolProp.CoolProp as CP

    paths = []
    for backend in ("BICUBIC&HEOS", "TTSE&HEOS"):
        state = CP.AbstractState(backend, "Air")

        def fast(output, state=state):
            def run(T):
                out = numpy.empty((len(T), 1))
                status = numpy.empty(len(T), dtype=numpy.int32)
                state.fast_evaluate(CP.PT_INPUTS, numpy.full(len(T), PRESSURE), T,
                                    numpy.array([output], dtype=numpy.int32), out, status)
                return out

            return run

        paths.append(("CoolProp %s fast_evaluate %s" % (CoolProp.__version__, backend), "array",
                      {"enthalpy": fast(CP.iHmolar), "viscosity": fast(CP.iviscosity)}))

    state = CP.AbstractState("HEOS", "Air")
    gas = CP.AbstractState("HEOS", "Air")
    gas.specify_phase(CP.iphase_gas)
    R = 8.314462618

    def dmolar_t(read):
        def run(T):
            densities = (PRESSURE / (R * T)).tolist()
            out = numpy.empty(len(T))
            for i, t in enumerate(T.tolist()):
                gas.update(CP.DmolarT_INPUTS, densities[i], t)
                out[i] = read()
            return out

        return run

    def pt(read):
        def run(T):
            out = numpy.empty(len(T))
            for i, t in enumerate(T.tolist()):
                state.update(CP.PT_INPUTS, PRESSURE, t)
                out[i] = read()
            return out

        return run

    paths.append(("CoolProp AbstractState HEOS DmolarT, gas imposed", "loop",
                  {"cp": dmolar_t(gas.cpmolar), "enthalpy": dmolar_t(gas.hmolar), "viscosity": dmolar_t(gas.viscosity)}))
    paths.append(("CoolProp AbstractState HEOS PT_INPUTS", "loop",
                  {"cp": pt(state.cpmolar), "enthalpy": pt(state.hmolar), "viscosity": pt(state.viscosity)}))
    return paths


def cantera_paths():
    import cantera

    species = [s for s in cantera.Species.list_from_file("air.yaml") if s.name in ("N2", "O2")]
    gas = cantera.Solution(thermo="ideal-gas", kinetics="bulk", species=species, reactions=[],
                           transport_model="mixture-averaged")
    gas.X = {"N2": 0.79, "O2": 0.21}

    def plain(read):
        def run(T):
            out = numpy.empty(len(T))
            for i, t in enumerate(T.tolist()):
                gas.TP = t, PRESSURE
                out[i] = read()
            return out

        return run

    air = cantera.Solution("air.yaml")

    def array(read):
        def run(T):
            states = cantera.SolutionArray(air, len(T))
            states.TP = T, PRESSURE
            return read(states)

        return run

    return [
        ("Cantera %s gas.TP loop, N2/O2 only" % cantera.__version__, "loop",
         {"cp": plain(lambda: gas.cp_mole), "enthalpy": plain(lambda: gas.enthalpy_mole),
          "viscosity": plain(lambda: gas.viscosity)}),
        ("Cantera SolutionArray (air.yaml)", "array",
         {"cp": array(lambda s: s.cp_mole), "enthalpy": array(lambda s: s.enthalpy_mole),
          "viscosity": array(lambda s: s.viscosity)}),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=1_000_000)
    parser.add_argument("--loop-n", type=int, default=100_000)
    args = parser.parse_args()
    warnings.simplefilter("ignore", kavendil.RangeWarning)  # the times compare, not the ranges
    times = []
    for make in (kavendil_paths, coolprop_paths, cantera_paths):
        try:
            paths = make()
        except ImportError as error:
            print("SKIPPED %s: %s (pip install it into this venv)" % (make.__name__[:-6], error))
            continue
        for name, kind, functions in paths:
            n = args.n if kind == "array" else args.loop_n
            T = numpy.linspace(250.0, 1100.0, n, endpoint=False)
            row, medians = {}, {}
            for prop, function in functions.items():
                function(T[:1000])  # tables, caches
                row[prop], medians[prop] = timed_ns(lambda: function(T), n, 5 if kind == "array" else 3)
            times.append((name, row, medians))

    print("air at 250 to 1100 K, ns a value (best of 5 over %d values for arrays, of 3 over %d for loops)"
          % (args.n, args.loop_n))
    print("%-54s %16s %16s %16s" % ("", *PROPERTIES))
    ours, our_medians = times[0][1], times[0][2]
    for name, row, _ in times:
        cells = []
        for p in PROPERTIES:
            if p not in row:
                cells.append("-")
            elif name == times[0][0]:
                cells.append("%.1f" % row[p])
            else:
                cells.append("%.0f (%s)" % (row[p], times_text(row[p] / ours[p])))
        print("%-54s %16s %16s %16s" % (name, *cells))
    for p in PROPERTIES:
        paths = [(row[p], medians[p], name) for name, row, medians in times[1:] if p in row]
        if paths:
            best, median, name = min(paths)
            print("lead in %s: %s (medians: %s), against the fastest peer path here, %s" % (
                p, times_text(best / ours[p]), times_text(median / our_medians[p]), name))


if __name__ == "__main__":
    main()
