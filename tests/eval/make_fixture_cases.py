#!/usr/bin/env python3
"""Writes fixture-cases.txt: a few verification cases for the evaluator's own
tests, in the format of the project's verification data, computed here from
the formulas with Python's IEEE double arithmetic in the order each routine
is defined to use. Any Python 3 (Python's floats are IEEE doubles and
math.pow is the C library's pow).

Usage: tests/eval/make_fixture_cases.py > tests/eval/fixture-cases.txt
"""
import math
import struct

FILL = float("nan")
T_REF = 273.1499938964844
CP = [(0.03115, -1.356e-05, 2.679e-08, -1.168e-11), (0.028106, -3.68e-09, 1.745e-08, -1.065e-11)]
H = [(31.149999618530273, -0.01356, 2.679e-05, -1.168e-08),
     (28.106000900268555, -3.68e-06, 1.745e-05, -1.065e-08)]
MU = [(90.30000305175781, 46.13999938964844), (85.68000030517578, 51.5)]


def bits(x):
    return struct.pack(">d", x).hex()


def molar_mass(z1, z2):
    return z1 * 28.013 + z2 * 31.999


def cp(T, z1, z2):
    c = [((d * T + cc) * T + b) * T + a for a, b, cc, d in CP]
    return c[0] * z1 + c[1] * z2


def enthalpy(T, z, n):
    """The value, and a tolerance of 8 ulps of the terms' size."""
    T2 = T * T
    T3 = T2 * T
    S = 0.0
    size = 0.0
    for i in range(max(0, min(n, 2))):
        A, B, C, D = H[i]
        terms = [A, B * T, C * T2, D * T3]
        S += z[i] * (terms[0] + terms[1] + terms[2] + terms[3])
        size += abs(z[i]) * sum(abs(t) for t in terms)
    value = (S * 0.001) * (T - T_REF)
    tolerance = 8 * math.ulp(size * 0.001 * abs(T - T_REF)) if size and T != T_REF else 0.0
    return value, tolerance


def viscosity(T, z, n):
    """The value, and a tolerance of one ulp of each term."""
    S = 0.0
    tolerance = 0.0
    if n >= 1:
        r = 1.0 / T
        for i in range(min(n, 2)):
            B, T0 = MU[i]
            mu = math.pow(10.0, (r - 1.0 / T0) * B)
            S += mu * z[i]
            tolerance += math.ulp(mu * abs(z[i]) * 0.001)
    return S * 0.001, 2 * tolerance


lines = ["# Cases for kavendil-eval's own tests (tests/eval/make_fixture_cases.py).",
         "kavendil-verification 1"]


def case(export, count, idx, iout, x, y, expected, tolerance=0.0, note=""):
    exp = "*" if expected is None else bits(expected)
    tol = "0" if tolerance == 0.0 else bits(tolerance)
    xs = ",".join(bits(v) for v in x)
    line = f"{export} {count} {','.join(map(str, idx))} {iout} {xs} {y} {exp} {tol}"
    lines.append(line + (f" # {note}" if note else ""))


air = (0.79, 0.21)
# Molar mass: positions anywhere, X and Y the same vector, any count.
case("XT48IF_PUAVMOLW", 2, [1], 1, [1.0, 0.0], 1, molar_mass(1.0, 0.0), note="N2 28.013")
case("XT48IF_PUAVMOLW", 0, [5], 2, [FILL, FILL, FILL, FILL, 0.79, 0.21, 0.5], 3,
     molar_mass(0.79, 0.21), note="air at position 5")
case("XT48IF_PUAVMOLW", 2, [2], 1, [FILL, 0.79, 0.21], "X", molar_mass(0.79, 0.21),
     note="Y is X")
# cp: T = 0 shows the constant terms; the count is not read.
case("XT48IF_PUGHCAPM", 2, [1, 2, 3], 1, [0.0, FILL, 1.0, 0.0], 1, cp(0.0, 1.0, 0.0),
     note="N2 at 0 K: a")
for n in (-1, 0, 1, 2, 3):
    case("XT48IF_PUGHCAPM", n, [4, 1, 2], 2, [FILL, 0.79, 0.21, 300.0], 3, cp(300.0, *air),
         note=f"air 300 K, count {n}")
case("XT48IF_PUGHCAPM", 2, [1, 2, 3], 1, [FILL, FILL, 0.79, 0.21], 1, FILL, note="T NaN")
# cv: the constant.
case("XT48IF_PUGHCAPMCV", 2, [1, 2, 3], 1, [300.0, FILL, 0.79, 0.21], 1,
     cp(300.0, *air) - 0.00813433, note="air 300 K")
case("XT48IF_PUGHCAPMCV", 1, [1, 2, 3], 2, [300.0, FILL, 0.0, 0.0], 2, cp(300.0, 0.0, 0.0) - 0.00813433,
     note="no fractions")
# Enthalpy: the count matters; above 2 only the other cells are checked.
for n, T in ((2, 300.0), (1, 300.0), (2, 1000.0), (0, 300.0), (2, T_REF)):
    value, tol = enthalpy(T, air, n)
    case("XT48IF_PUGENTHM", n, [1, 2, 3], 1, [T, FILL, 0.79, 0.21], 2, value, tol,
         note=f"air {T} K, count {n}")
case("XT48IF_PUGENTHM", 3, [1, 2, 3], 1, [300.0, FILL, 0.79, 0.21, FILL], 2, None,
     note="count 3")
# Viscosity: exact at the reference temperatures; no T read at count 0.
case("XT48IF_PUGVISC", 1, [1, 2, 3], 1, [MU[0][1], FILL, 1.0, 0.0], 3, 0.001, note="N2 at T0")
case("XT48IF_PUGVISC", 2, [1, 2, 3], 1, [51.5, FILL, 0.0, 1.0], 3, 0.001, note="O2 at T0")
value, tol = viscosity(70.0, air, 2)
case("XT48IF_PUGVISC", 2, [1, 2, 3], 1, [70.0, FILL, 0.79, 0.21], 3, value, tol,
     note="air 70 K")
case("XT48IF_PUGVISC", 0, [1, 2, 3], 1, [FILL, FILL, 0.79, 0.21], 3, 0.0, note="count 0")
print("\n".join(lines))
