#!/usr/bin/env python3
"""Prints the comparison tables of docs/properties.md: what the library
computes (through kavendil-eval --csv) beside published reference values.

Usage: docs/reference-tables.py [path/to/kavendil-eval]
(default: build/default/bin/kavendil-eval). The reference values are those
of the sources named in docs/properties.md; the library values are never
computed here, only the exact integral of the library's own heat-capacity
cubic, for comparison with its enthalpy.
"""

import csv
import io
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EVAL = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "default", "bin", "kavendil-eval")

PURE = {"N2": "1,0", "O2": "0,1"}

# NIST-JANAF ideal-gas Cp, J/(mol K).
CP_REFERENCE = {
    200: (29.107, 29.126),
    300: (29.125, 29.385),
    500: (29.580, 31.091),
    1000: (32.697, 34.870),
    1500: (34.843, 36.544),
}
# CRC gas viscosity near 0.1 MPa, uPa s.
GAS_VISCOSITY = {200: (12.9, 14.7), 300: (17.9, 20.7), 500: (26.1, 30.5)}
# Liquid viscosity, mPa s: (fluid, T, value, source).
LIQUID_VISCOSITY = (
    ("N2", 70.0, 0.2039, "CRC, liquid at 0.1 MPa"),
    ("N2", 77.25, 0.1522, "CRC, saturated"),
    ("O2", 54.361, 0.77375, "NIST WebBook, 0.02 MPa"),
    ("O2", 59.361, 0.59671, "NIST WebBook, 0.02 MPa"),
    ("O2", 69.361, 0.38137, "NIST WebBook, 0.02 MPa"),
    ("O2", 77.1, 0.28715, "NIST WebBook, saturated"),
)
# NIST-JANAF H - H(298.15 K), kJ/mol, and H(298.15 K) - H(273.15 K) (Cp x 25 K).
ENTHALPY_INCREMENT = {
    250: (-1.402, -1.410),
    298.15: (0.0, 0.0),
    300: (0.054, 0.054),
    400: (2.971, 3.025),
    500: (5.911, 6.084),
    700: (11.937, 12.499),
    1000: (21.463, 22.703),
    1500: (38.405, 40.599),
}
SHIFT_TO_273 = (0.728, 0.732)

# The library's enthalpy table (J/(mol K)) and reference temperature, for the
# exact integral of its own cubic from the reference to T.
ENTHALPY_ROWS = (
    (31.149999618530273, -0.01356, 2.679e-05, -1.168e-08),
    (28.106000900268555, -3.68e-06, 1.745e-05, -1.065e-08),
)
T_REF = 273.1499938964844


def library(T, fluid, count=2):
    """One row of kavendil-eval --csv as a dict of floats."""
    out = subprocess.run(
        [EVAL, "-T", repr(float(T)), "-z", PURE[fluid], "--count", str(count), "--csv"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    (row,) = list(csv.DictReader(io.StringIO(out)))
    return {k: float(v) for k, v in row.items()}


def integral(T, fluid):
    A, B, C, D = ENTHALPY_ROWS[0 if fluid == "N2" else 1]

    def F(t):
        return A * t + B * t**2 / 2 + C * t**3 / 3 + D * t**4 / 4

    return (F(T) - F(T_REF)) * 0.001


def percent(value, reference):
    """(library - reference) / |reference|: positive when the library is above
    the reference, whatever the reference's sign."""
    deviation = 100.0 * (value - reference) / abs(reference)
    return ("%+.0f %%" if abs(deviation) >= 10 else "%+.2f %%") % deviation


def percent_cell(value, reference):
    """The deviation for a column whose header carries the unit (%)."""
    return percent(value, reference).removesuffix(" %")


def difference(value, reference):
    """Difference in kJ/mol, and relative where the reference is not near 0."""
    text = "%+.3f" % (value - reference)
    if abs(reference) > 0.1:
        text += " (%s)" % percent(value, reference)
    return text


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(lines)


def main():
    print("### Heat capacity cp, J/(mol·K)\n")
    rows = []
    for T, refs in CP_REFERENCE.items():
        row = ["%g" % T]
        for fluid, ref in zip(PURE, refs):
            cp = library(T, fluid)["cp_kJ_per_mol_K"] * 1000.0
            row += ["%.3f" % cp, "%.3f" % ref, percent_cell(cp, ref)]
        rows.append(row)
    header = ["T (K)", "N2 library (J/(mol·K))", "N2 JANAF (J/(mol·K))", "dev. (%)"]
    header += ["O2 library (J/(mol·K))", "O2 JANAF (J/(mol·K))", "dev. (%)"]
    print(table(header, rows))

    # Where the nitrogen cubic peaks: b + 2 c T + 3 d T^2 = 0.
    b, c, d = -1.356e-05, 2.679e-08, -1.168e-11
    peak = (-2 * c - (4 * c * c - 12 * d * b) ** 0.5) / (6 * d)
    print("\nThe nitrogen cubic peaks at %.0f K." % peak)

    print("\n### Gas viscosity, µPa·s\n")
    rows = []
    for T, refs in GAS_VISCOSITY.items():
        row = ["%g" % T]
        for fluid, ref in zip(PURE, refs):
            mu = library(T, fluid)["mu_Pa_s"] * 1e6
            row += ["%.1f" % mu, "%.1f" % ref, percent_cell(mu, ref)]
        rows.append(row)
    header = ["T (K)", "N2 library (µPa·s)", "N2 CRC (µPa·s)", "dev. (%)"]
    header += ["O2 library (µPa·s)", "O2 CRC (µPa·s)", "dev. (%)"]
    print(table(header, rows))
    for fluid, ref in zip(PURE, (17.8771, 20.6307)):
        mu = library(300, fluid)["mu_Pa_s"] * 1e6
        print("\n%s at 300 K: library %.2f, Lemmon and Jacobsen %.4f µPa·s (%s)." % (fluid, mu, ref, percent(mu, ref)))

    print("\n### Liquid viscosity, mPa·s\n")
    rows = []
    for fluid, T, ref, source in LIQUID_VISCOSITY:
        mu = library(T, fluid)["mu_Pa_s"] * 1e3
        rows.append([fluid, "%g" % T, "%.4f" % mu, "%g" % ref, percent_cell(mu, ref), source])
    print(table(["Fluid", "T (K)", "library (mPa·s)", "reference (mPa·s)", "dev. (%)", "source"], rows))

    for k, fluid in enumerate(PURE):
        print("\n### Enthalpy of %s relative to 273.15 K, kJ/mol\n" % fluid)
        rows = []
        for T, increments in ENTHALPY_INCREMENT.items():
            H = library(T, fluid)["H_kJ_per_mol"]
            ref = increments[k] + SHIFT_TO_273[k]
            exact = integral(T, fluid)
            rows.append(["%g" % T, "%.3f" % H, "%.3f" % ref, difference(H, ref), "%.3f" % exact, difference(H, exact)])
        header = ["T (K)", "library (kJ/mol)", "JANAF + %.3f (kJ/mol)" % SHIFT_TO_273[k]]
        header += ["library − JANAF (kJ/mol, %)", "∫cp dT of the library's cubic (kJ/mol)"]
        header += ["library − ∫cp dT (kJ/mol, %)"]
        print(table(header, rows).replace("-0.000", "0.000").replace("+0.000", "0.000"))

if __name__ == "__main__":
    main()
