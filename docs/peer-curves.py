#!/usr/bin/env python3
"""Writes cp and viscosity of nitrogen, oxygen and air at 0.1 MPa as two
peer libraries compute them, for docs/plot-properties.sh: one file
SOURCE-FLUID.dat a curve (T in K, cp in J/(mol K), mu in uPa s), in the
folder given. Run with a python that has CoolProp and Cantera (both from
PyPI; neither is a dependency of kavendil); a missing one is skipped with a
message on stderr.

    peer-curves.py OUTPUT_DIR

CoolProp: HEOS (multiparameter equations of state, with the liquid below
the boiling point; air as a pseudo-pure fluid). Cantera: air.yaml, an ideal
gas with kinetic-theory transport (gas only), from 200 K on.
"""

import math
import os
import sys

PRESSURE = 101325.0
TEMPERATURES = [50.0 + 2.0 * i for i in range(776)]  # 50 to 1600 K, as the library's curves
FLUIDS = {"n2": ("Nitrogen", "N2:1"), "o2": ("Oxygen", "O2:1"), "air": ("Air", "N2:0.79, O2:0.21")}


def write(folder, name, rows):
    with open(os.path.join(folder, name + ".dat"), "w") as out:
        for T, cp, mu in rows:
            out.write("%g,%.9g,%.9g\n" % (T, cp, mu))


def coolprop(folder):
    import CoolProp.CoolProp as CP

    for key, (fluid, _) in FLUIDS.items():
        state = CP.AbstractState("HEOS", fluid)
        rows = []
        for T in TEMPERATURES:
            try:
                state.update(CP.PT_INPUTS, PRESSURE, T)
                rows.append((T, state.cpmolar(), state.viscosity() * 1e6))
            except ValueError:  # below the triple point, outside the fluid's range
                rows.append((T, math.nan, math.nan))
        write(folder, "coolprop-" + key, rows)


def cantera(folder):
    import cantera

    gas = cantera.Solution("air.yaml")
    for key, (_, composition) in FLUIDS.items():
        rows = []
        for T in TEMPERATURES:
            if T < 200.0:  # below the range of its thermodynamic data
                continue
            gas.TPX = T, PRESSURE, composition
            rows.append((T, gas.cp_mole / 1000.0, gas.viscosity * 1e6))
        write(folder, "cantera-" + key, rows)


def main():
    folder = sys.argv[1]
    made = []
    for name, make in (("CoolProp", coolprop), ("Cantera", cantera)):
        try:
            make(folder)
            made.append(name)
        except ImportError as error:
            print("peer-curves.py: SKIPPED %s: %s" % (name, error), file=sys.stderr)
    print(" ".join(made))


if __name__ == "__main__":
    main()
