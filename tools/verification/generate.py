#!/usr/bin/python3
"""Writes the verification cases of the five exports (tools/verification/cases.txt).

Run by Debian's /usr/bin/python3 (the standard library, and numpy for the
dense grids' digests):

    /usr/bin/python3 tools/verification/generate.py [--output FILE]

Every expected value comes from the correlations alone, never from a module.
Python's float is an IEEE-754 double with round-to-nearest and no contraction,
so a formula whose operation order is fixed (molar mass, cp, cv, the enthalpy's
scaling) evaluated here in that order gives exactly the bits a right module
stores. Where the order is free (the enthalpy's terms) or a platform function
is called (pow in the viscosity), the tolerance is derived here from exact
(fractions) or high-precision (decimal) arithmetic; docs/verification.md
explains each rule. The output is the same on every run: a fixed seed, no
clock, no dictionary-order dependence.

The digests of molar mass, cp and cv over their dense grids come from
numpy's float64 elementwise operations, each of which rounds once and
contracts nothing: the formulas in their fixed order, an array at a time.
Without numpy (Debian: python3-numpy) nothing is written.

The file ends in its closing line, "end CASES BLAKE2B": the number of cases
and the BLAKE2b-256 of every byte before that line, so that a reader tells a
whole file from a truncated or altered one.

The evaluator's own tests use a named subset of the cases, FIXTURE_CASES of
each group, written to tests/eval/fixture-cases.txt.
"""

import argparse
import decimal
import hashlib
import math
import os
import random
import struct
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))

FORMAT_HEADER = "kavendil-verification 1"
# The evaluator's fixture: the first this many cases of every group.
FIXTURE_CASES = 24
SEED = 20261222

INF = math.inf
NAN = math.nan
DBL_MAX = sys.float_info.max
DBL_MIN = sys.float_info.min  # smallest normal
DENORM_MIN = 5e-324

MOLAR_MASS = "XT48IF_PUAVMOLW"
ENTHALPY = "XT48IF_PUGENTHM"
CP = "XT48IF_PUGHCAPM"
CV = "XT48IF_PUGHCAPMCV"
VISCOSITY = "XT48IF_PUGVISC"

# Cells a call must not read hold quiet NaNs with payloads of their own, so a
# module that reads one stores a NaN where a number is expected.
NOT_READ = 0x7FF80000000BAD00  # a cell no input position names
SECOND_STATE_INPUT = 0x7FF80000000BAD02  # X(IDX(2)), formed but never read


def single(value):
    """The single-precision value of a decimal, widened to double."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


# Molar masses, g/mol: the nearest doubles.
NITROGEN_MOLAR_MASS = 28.013
OXYGEN_MOLAR_MASS = 31.999

# Heat-capacity cubics, kJ/(mol K): a + b T + c T^2 + d T^3, nearest doubles.
NITROGEN_CUBIC = (0.03115, -1.356e-05, 2.679e-08, -1.168e-11)
OXYGEN_CUBIC = (0.028106, -3.68e-09, 1.745e-08, -1.065e-11)
CV_OFFSET = 0.00813433

# Enthalpy rows, J/(mol K): A is a widened single-precision value.
ENTHALPY_ROWS = (
    (31.149999618530273, -0.01356, 2.679e-05, -1.168e-08),  # 1, nitrogen
    (28.106000900268555, -3.68e-06, 1.745e-05, -1.065e-08),  # 2, oxygen
)
UNIT_FACTOR = 0.001
REFERENCE_TEMPERATURE = 273.1499938964844

# Viscosity rows (B, T0), widened single-precision values.
VISCOSITY_ROWS = (
    (90.30000305175781, 46.13999938964844),  # 1, nitrogen
    (85.68000030517578, 51.5),  # 2, oxygen
)

assert ENTHALPY_ROWS[0][0] == single(31.15) and ENTHALPY_ROWS[1][0] == single(28.106)
assert REFERENCE_TEMPERATURE == single(273.15)
assert VISCOSITY_ROWS[0] == (single(90.3), single(46.14))
assert VISCOSITY_ROWS[1] == (single(85.68), single(51.5))

# The enthalpy tolerance, in units in the last place of the terms' own size.
ENTHALPY_ULPS = 8


# ---------------------------------------------------------------- doubles


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def from_bits(pattern):
    return struct.unpack("<d", struct.pack("<Q", pattern))[0]


def hex_bits(value):
    return "%016x" % bits(value)


def divide(a, b):
    """a / b with IEEE-754 results for a zero divisor (Python raises)."""
    if b != 0.0:
        return a / b
    if a != a or a == 0.0:
        return NAN
    negative = (math.copysign(1.0, a) < 0) != (math.copysign(1.0, b) < 0)
    return -INF if negative else INF


# ---------------------------------------------------------------- formulas in their fixed order


def molar_mass(z1, z2):
    return z1 * NITROGEN_MOLAR_MASS + z2 * OXYGEN_MOLAR_MASS


def cubic(k, T):
    a, b, c, d = k
    return ((d * T + c) * T + b) * T + a


def cp(T, z1, z2):
    return cubic(NITROGEN_CUBIC, T) * z1 + cubic(OXYGEN_CUBIC, T) * z2


def cv(T, z1, z2):
    return cp(T, z1, z2) - CV_OFFSET


def rows_summed(count):
    return 0 if count <= 0 else min(count, 2)


def enthalpy_term(row, T):
    """((A + B T) + C (T T)) + D ((T T) T): one valid order, the oracle's."""
    A, B, C, D = row
    return ((A + B * T) + C * (T * T)) + D * ((T * T) * T)


def enthalpy(T, z, count):
    """S over the rows the count names, components in table order; then the
    fixed scaling (S * 0.001) * (T - 273.1499938964844)."""
    S = 0.0
    for i in range(rows_summed(count)):
        S = S + z[i] * enthalpy_term(ENTHALPY_ROWS[i], T)
    return (S * UNIT_FACTOR) * (T - REFERENCE_TEMPERATURE)


def enthalpy_magnitude(T, z, count):
    """|T - Tref| * 0.001 * sum_ij |z_i term_ij|, exact, for finite inputs."""
    t = Fraction(T)
    total = Fraction(0)
    for i in range(rows_summed(count)):
        A, B, C, D = (Fraction(x) for x in ENTHALPY_ROWS[i])
        zi = abs(Fraction(z[i]))
        total += zi * (abs(A) + abs(B * t) + abs(C * t * t) + abs(D * t * t * t))
    return abs(t - Fraction(REFERENCE_TEMPERATURE)) * Fraction(UNIT_FACTOR) * total


def enthalpy_rule(T, z, count):
    """(expected, tolerance) or None when no sound rule exists for the state."""
    expected = enthalpy(T, z, count)
    read = [T] + list(z[: rows_summed(count)])
    if rows_summed(count) == 0 or not math.isfinite(expected) or not all(map(math.isfinite, read)):
        # No terms to reorder, or a non-finite result every order shares.
        return expected, 0.0
    magnitude = enthalpy_magnitude(T, z, count)
    if magnitude > Fraction(DBL_MAX):
        return None  # cancellation from beyond overflow: no order is safer than another
    return expected, ENTHALPY_ULPS * math.ulp(float(magnitude))


def viscosity_exponent(row, r):
    B, T0 = row
    return (r - 1.0 / T0) * B


def pow10_correctly_rounded(e):
    """10^e rounded once to the nearest double."""
    if e != e:
        return NAN
    if e == 0.0:
        return 1.0
    if e > 310.0:
        return INF
    if e < -330.0:
        return 0.0
    digits = 60
    while True:
        context = decimal.Context(prec=digits, Emin=-9999, Emax=9999)
        value = context.power(decimal.Decimal(10), decimal.Decimal(e))
        slack = value * decimal.Decimal(10) ** (3 - digits)
        low, high = float(value - slack), float(value + slack)
        if low == high:
            return low
        digits *= 2


def pow10_neighbours(e):
    """Every value a pow within one ulp of the correctly rounded 10^e may give."""
    exact = pow10_correctly_rounded(e)
    if e != e or e == 0.0 or math.isinf(e) or math.isinf(exact) or exact == DBL_MAX:
        # NaN, exactly 1, the limits of IEEE-754 pow, or the overflow edge:
        # one answer only.
        return exact, [exact]
    values = [exact]
    for neighbour in (math.nextafter(exact, -INF), math.nextafter(exact, INF)):
        if neighbour >= 0.0:
            values.append(neighbour)
    return exact, values


def viscosity_from_powers(mu, z):
    S = 0.0
    for i, m in enumerate(mu):
        S = S + m * z[i]
    return S * UNIT_FACTOR


def viscosity_rule(T, z, count):
    """(expected, tolerance) or None where a pow one ulp off could change a
    finite result into an infinite one (or back)."""
    n = rows_summed(count)
    if n == 0:
        return 0.0 * UNIT_FACTOR, 0.0  # T is not read
    r = divide(1.0, T)
    choices = []
    exact = []
    for i in range(n):
        cr, values = pow10_neighbours(viscosity_exponent(VISCOSITY_ROWS[i], r))
        exact.append(cr)
        choices.append(values)
    expected = viscosity_from_powers(exact, z)
    tolerance = 0.0
    combos = [[]]
    for values in choices:
        combos = [c + [v] for c in combos for v in values]
    for mu in combos:
        result = viscosity_from_powers(mu, z)
        if bits(result) == bits(expected) or (result != result and expected != expected):
            continue
        if not (math.isfinite(result) and math.isfinite(expected)):
            return None
        # At least the least subnormal: a zero of the other sign differs too.
        tolerance = max(tolerance, abs(result - expected), DENORM_MIN)
    return expected, tolerance


# ---------------------------------------------------------------- cases


class Case:
    """One host call: the export, count, positions, vectors and the rule."""

    def __init__(self, export, count, idx, iout, x, y, expected, tolerance, comment):
        self.export = export
        self.count = count
        self.idx = idx
        self.iout = iout
        self.x = x  # bit patterns
        self.y = y  # a length, or "X"
        self.expected = expected  # a double, or None for "*"
        self.tolerance = tolerance
        self.comment = comment

    def line(self):
        fields = [
            self.export,
            str(self.count),
            ",".join(str(p) for p in self.idx),
            str(self.iout),
            ",".join("%016x" % b for b in self.x),
            str(self.y),
            "*" if self.expected is None else hex_bits(self.expected),
            "0" if self.tolerance == 0.0 else hex_bits(self.tolerance),
        ]
        return " ".join(fields) + " # " + self.comment


class Placer:
    """Chooses where a call's inputs and result lie: compact vectors most of
    the time, positions anywhere, and X and Y as one vector."""

    def __init__(self, rng):
        self.rng = rng

    def below(self, n):
        return self.rng.getrandbits(32) % n

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def mode(self):
        roll = self.below(20)
        return "compact" if roll < 14 else ("scatter" if roll < 17 else "alias")

    def state(self, T, fractions, mode=None):
        """fractions: bit patterns of z1, z2 (and z3) in consecutive cells."""
        mode = mode or self.mode()
        k = len(fractions)
        if mode == "compact":
            x = [bits(T), SECOND_STATE_INPUT] + fractions
            return x, [1, 2, 3], 2, 3
        length = self.between(k + 1, 12)
        zp = self.between(1, length - k + 1)
        free = [p for p in range(1, length + 1) if not zp <= p < zp + k]
        tp = free[self.below(len(free))]
        sp = self.between(1, length)  # anywhere, even on an input
        x = [NOT_READ] * length
        x[sp - 1] = SECOND_STATE_INPUT  # unless an input lies there too
        x[tp - 1] = bits(T)
        x[zp - 1 : zp - 1 + k] = fractions
        if mode == "alias":
            return x, [tp, sp, zp], self.between(1, length), "X"
        ylen = self.between(1, 9)
        return x, [tp, sp, zp], self.between(1, ylen), ylen

    def composition(self, z1, z2, mode=None):
        mode = mode or self.mode()
        pair = [bits(z1), bits(z2)]
        if mode == "compact":
            return [NOT_READ] + pair, [2], 1, 2
        length = self.between(2, 10)
        zp = self.between(1, length - 1)
        x = [NOT_READ] * length
        x[zp - 1 : zp + 1] = pair
        # One entry is enough; sometimes a host passes three, all in range.
        idx = [zp] if self.below(2) else [zp, self.between(1, length), self.between(1, length)]
        if mode == "alias":
            return x, idx, self.between(1, length), "X"
        ylen = self.between(1, 9)
        return x, idx, self.between(1, ylen), ylen


def comment_for(T, z, expected):
    parts = []
    if T is not None:
        parts.append("T=" + repr(T))
    if z:
        parts.append("z=" + ",".join(repr(v) for v in z))
    parts.append("-> " + ("*" if expected is None else repr(expected)))
    return " ".join(parts)


class Builder:
    def __init__(self):
        self.rng = random.Random(SEED)
        self.place = Placer(self.rng)
        self.groups = []  # (title, [cases])

    def group(self, title):
        self.groups.append((title, []))

    def add(self, case):
        self.groups[-1][1].append(case)

    def count_any(self):
        return self.place.between(-1, 3)

    # Molar mass, cp, cv: the count is not read, so any count gives the value.
    def molar_mass(self, z1, z2, count=None, mode=None):
        count = self.count_any() if count is None else count
        expected = molar_mass(z1, z2)
        x, idx, iout, y = self.place.composition(z1, z2, mode)
        self.add(Case(MOLAR_MASS, count, idx, iout, x, y, expected, 0.0,
                      comment_for(None, (z1, z2), expected)))

    def heat_capacity(self, export, T, z1, z2, count=None, mode=None):
        count = self.count_any() if count is None else count
        expected = (cp if export == CP else cv)(T, z1, z2)
        x, idx, iout, y = self.place.state(T, [bits(z1), bits(z2)], mode)
        self.add(Case(export, count, idx, iout, x, y, expected, 0.0,
                      comment_for(T, (z1, z2), expected)))

    def counted(self, export, T, z, count, mode=None, unread=None):
        """Enthalpy or viscosity. Fractions past the count hold `unread` (a
        NaN by default) so that reading one shows; a count above 2 gets a
        third cell, which such a count may read."""
        n = rows_summed(count)
        cells = [bits(v) for v in z[:n]]
        for v in z[n:2]:
            cells.append(NOT_READ if unread is None else unread)
        if count > 2:
            cells.append(bits(0.5))
            rule = (None, 0.0)
        elif export == ENTHALPY:
            rule = enthalpy_rule(T, z, count)
        else:
            rule = viscosity_rule(T, z, count)
        if rule is None:
            return False
        expected, tolerance = rule
        x, idx, iout, y = self.place.state(T, cells, mode)
        shown = z[:n] if count <= 2 else z
        self.add(Case(export, count, idx, iout, x, y, expected, tolerance,
                      comment_for(T, shown, expected)))
        return True

    def text(self, digests=(), per_group=None):
        """The file; per_group: only the first cases of each group."""
        lines = [
            "# kavendil verification cases: one host call a line.",
            "#   EXPORT COUNT IDX IOUT X Y EXPECTED TOLERANCE # T, z and expected in decimal",
            "# X holds IEEE-754 bit patterns in hex; a separate Y of the given length",
            "# is filled with 7ff8dead0000beef; Y = X passes one buffer as both.",
            "# Made by tools/verification/generate.py from the correlations alone;",
            "# docs/verification.md describes the format and each export's rule.",
            FORMAT_HEADER,
        ]
        if per_group is not None:
            lines[0] = "# The first %d cases of each group of the verification cases." % per_group
        for title, cases in self.groups:
            lines.append("")
            lines.append("# " + title)
            lines.extend(case.line() for case in cases[:per_group])
        if digests:
            lines.append("")
            lines.append("# Digests: BLAKE2b-256 of each export's result bits over its dense grid")
            lines.extend(digests)
        return closed("\n".join(lines) + "\n", sum(len(cases[:per_group]) for _, cases in self.groups))


def closed(text, cases):
    """The text with its closing line: the count of cases and the BLAKE2b-256
    of every byte before the line."""
    digest = hashlib.blake2b(text.encode("utf-8"), digest_size=32).hexdigest()
    return text + "end %d %s\n" % (cases, digest)


# ---------------------------------------------------------------- inputs


def log_spaced(rng, low, high):
    """A double drawn evenly over the bit patterns between two positive
    doubles: evenly spaced in the logarithm."""
    a, b = bits(low), bits(high)
    return from_bits(a + rng.getrandbits(64) % (b - a + 1))


def polynomial_roots(coefficients, bound):
    """The real roots of c0 + c1 T + c2 T^2 + c3 T^3 (coefficients exact), each
    as the pair of adjacent doubles whose values of the polynomial differ in
    sign, found by bisection over the doubles with exact evaluation."""
    c = [Fraction(v) for v in coefficients]

    def value(t):
        t = Fraction(t)
        return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]

    # Critical points split the line into pieces on which the cubic is monotone.
    a, b, q = 3 * coefficients[3], 2 * coefficients[2], coefficients[1]
    disc = b * b - 4 * a * q
    cuts = [-bound, bound]
    if disc > 0:
        cuts += [(-b - math.sqrt(disc)) / (2 * a), (-b + math.sqrt(disc)) / (2 * a)]
    cuts.sort()
    roots = []
    for lo, hi in zip(cuts, cuts[1:]):
        if (value(lo) > 0) == (value(hi) > 0):
            continue
        negative_at_lo = value(lo) < 0
        while math.nextafter(lo, INF) < hi:
            mid = (lo + hi) / 2
            if mid in (lo, hi):
                break
            if (value(mid) < 0) == negative_at_lo:
                lo = mid
            else:
                hi = mid
        roots.append((lo, hi))
    return roots


def around(value, ulps=(1, 2, 3, 8, 1000, 10**6), relative=(1e-12, 1e-9, 1e-6, 1e-3)):
    """A positive double, its neighbours k ulps away on either side, and the
    doubles a relative step away."""
    out = [value]
    for k in ulps:
        out += [from_bits(bits(value) - k), from_bits(bits(value) + k)]
    for step in relative:
        out += [value * (1 - step), value * (1 + step)]
    return out


def special_temperatures():
    positive = [
        DENORM_MIN, 2 * DENORM_MIN, 1e-320, 2.0**-1060, 2.0**-1030,
        math.nextafter(DBL_MIN, 0.0), DBL_MIN, 1e-300, 1e-200, 1e-100, 1e-20,
        1e-10, 1e-5, 1e-3, 0.1, 0.25, 0.2917, 0.29, 0.3, 0.5, 1.0, 2.0, 10.0,
        46.13999938964844, 46.14, 51.5, 63.15, 77.0, 77.35, 90.19,
        100.0, 150.0, 273.1499938964844, 273.15,
        math.nextafter(REFERENCE_TEMPERATURE, 0.0), math.nextafter(REFERENCE_TEMPERATURE, INF),
        298.15, 1500.0, 2000.0, 2500.0, 3000.0, 5000.0, 1e4, 1e5,
        1e6, 2.0**20, 1e7, 1e10, 1e20, 1e50,
        # (S * 0.001) * dT stays finite, S * dT would not.
        1.2e79, 2e79, 3e79, 4e79, 5e79, 6e79, 1e80,
        1e100, 5.6e102, 5.7e102, 1e103,
        1e120, 1e150, 1e154, math.sqrt(DBL_MAX), math.nextafter(math.sqrt(DBL_MAX), INF),
        1.4e154, 1e155, 1e160, 1e200, 1e300, DBL_MAX,
    ]
    positive += [200.0 + 50.0 * k for k in range(17)]  # 200 .. 1000 K
    negatives = [-v for v in (DENORM_MIN, 1e-300, 1e-3, 0.2917, 1.0, 46.13999938964844,
                              51.5, 100.0, 273.1499938964844, 400.0, 1000.0, 1e6,
                              1e79, 3e79, 1e120, 1e160, 1e300, DBL_MAX)]
    return positive + negatives + [0.0, -0.0, INF, -INF, NAN]


SPECIAL_COMPOSITIONS = [
    (1.0, 0.0), (0.0, 1.0), (0.79, 0.21), (0.5, 0.5), (0.0, 0.0), (1.0, 1.0),
    (0.8, 0.3), (2.0, 3.0), (-0.5, 1.5), (-1.0, -1.0), (1.5, -0.5),
    (1e300, 1e300), (1e200, -1e200), (1e-300, 2e-300),
]
NON_FINITE_COMPOSITIONS = [(INF, 0.0), (0.79, -INF), (NAN, 0.21), (0.79, NAN)]


def random_composition(rng):
    kind = rng.getrandbits(3)
    if kind < 4:
        z1 = rng.random()
        return z1, 1.0 - z1
    if kind < 6:
        return rng.uniform(-2.0, 2.0), rng.uniform(-2.0, 2.0)
    sign = lambda: -1.0 if rng.getrandbits(1) else 1.0
    return (sign() * log_spaced(rng, 1e-30, 1e30), sign() * log_spaced(rng, 1e-30, 1e30))


def random_temperature(rng):
    kind = rng.getrandbits(2)
    if kind == 0:
        return log_spaced(rng, DENORM_MIN, DBL_MAX)
    if kind == 1:
        return log_spaced(rng, 1e-3, 1e8)
    if kind == 2:
        return rng.uniform(0.0, 3000.0)
    return rng.uniform(-500.0, 500.0)


# ---------------------------------------------------------------- the groups


def build():
    b = Builder()
    rng = b.rng
    temperatures = special_temperatures()
    compositions = SPECIAL_COMPOSITIONS + NON_FINITE_COMPOSITIONS

    b.group(MOLAR_MASS + ": z1 * 28.013 + z2 * 31.999, exact; the count is not read")
    for z in compositions + [(DENORM_MIN, 0.0), (DBL_MAX, DBL_MAX), (-DBL_MAX, DBL_MAX),
                             (INF, -INF), (-0.0, -0.0), (-0.0, 0.0)]:
        for count in range(-1, 4):
            b.molar_mass(*z, count=count)
        for mode in ("scatter", "alias"):
            b.molar_mass(*z, mode=mode)
    for _ in range(2000):
        b.molar_mass(*random_composition(rng))

    cubic_roots = {}
    for name, k in (("nitrogen", NITROGEN_CUBIC), ("oxygen", OXYGEN_CUBIC)):
        cubic_roots[name] = polynomial_roots(k, 1e10)
    air_cubic = tuple(Fraction(n) * Fraction(0.79) + Fraction(o) * Fraction(0.21)
                      for n, o in zip(NITROGEN_CUBIC, OXYGEN_CUBIC))
    cubic_roots["air"] = polynomial_roots(air_cubic, 1e10)
    root_z = {"nitrogen": (1.0, 0.0), "oxygen": (0.0, 1.0), "air": (0.79, 0.21)}

    for export, what in ((CP, "((d T + c) T + b) T + a per component, then c1 z1 + c2 z2"),
                         (CV, "the same cp, then less 0.00813433")):
        b.group(export + ": " + what + ", exact; the count is not read")
        for T in temperatures:
            for z in compositions:
                b.heat_capacity(export, T, *z)
        for T in (300.0, 1e6, NAN):
            for count in range(-1, 4):
                for mode in ("compact", "scatter", "alias"):
                    b.heat_capacity(export, T, 0.79, 0.21, count=count, mode=mode)
        for name, roots in sorted(cubic_roots.items()):
            for lo, hi in roots:
                for T in around(lo) + around(hi):
                    b.heat_capacity(export, T, *root_z[name])
                    b.heat_capacity(export, T, 0.79, 0.21)
        for _ in range(1300):
            b.heat_capacity(export, random_temperature(rng), *random_composition(rng))

    b.group(ENTHALPY + ": (S * 0.001) * (T - 273.1499938964844), S = sum z_i (A + B T + "
            "C T^2 + D T^3); within 8 ulps of the terms' size; a count of 0 or below is "
            "exact, above 2 free")
    counted_states(b, ENTHALPY, temperatures, compositions, rng)

    b.group(VISCOSITY + ": (sum 10^((1/T - 1/T0) B) z_i) * 0.001 with each power within "
            "one ulp; a count of 0 or below is exactly +0, above 2 free")
    counted_states(b, VISCOSITY, temperatures, compositions, rng)
    return b


def counted_states(b, export, temperatures, compositions, rng):
    def air_and_pure():
        return [(0.79, 0.21), (1.0, 0.0), (0.0, 1.0)]

    for T in temperatures:
        for z in compositions:
            b.counted(export, T, z, 2)
        for z in air_and_pure():
            for count in (-1, 0, 1, 3):
                b.counted(export, T, z, count)
    # A fraction past the count may hold anything; a finite one as well.
    for T in (300.0, 46.13999938964844, 1e-300, NAN):
        for count in range(-1, 4):
            for mode in ("compact", "scatter", "alias"):
                b.counted(export, T, (0.79, 0.21), count, mode=mode, unread=bits(0.21))
    if export == ENTHALPY:
        rows = [(name, row) for name, row in
                (("nitrogen", ENTHALPY_ROWS[0]), ("oxygen", ENTHALPY_ROWS[1]))]
        air = tuple(Fraction(n) * Fraction(0.79) + Fraction(o) * Fraction(0.21)
                    for n, o in zip(*ENTHALPY_ROWS))
        rows.append(("air", air))
        zs = {"nitrogen": ((1.0, 0.0), 1), "oxygen": ((0.0, 1.0), 2), "air": ((0.79, 0.21), 2)}
        for name, row in rows:
            z, count = zs[name]
            for lo, hi in polynomial_roots(row, 1e10):
                for T in around(lo) + around(hi):
                    b.counted(export, T, z, count)
                    b.counted(export, T, (0.79, 0.21), 2)
                    b.counted(export, T, z, 1)
    else:
        # Where each exponent is zero the power is exactly 1.
        for (B, T0), z, count in ((VISCOSITY_ROWS[0], (1.0, 0.0), 1),
                                  (VISCOSITY_ROWS[0], (1.0, 0.5), 1),
                                  (VISCOSITY_ROWS[1], (0.0, 1.0), 2),
                                  (VISCOSITY_ROWS[1], (0.3, 1.0), 2)):
            for T in around(T0):
                b.counted(export, T, z, count)
    made = 0
    while made < 2100:
        z = random_composition(rng)
        count = (2, 2, 2, 1, 0, -1, 3, 2)[rng.getrandbits(3)]
        made += b.counted(export, random_temperature(rng), z, count)


# ---------------------------------------------------------------- dense grids
#
# Each grid is a product of two short axes of doubles, drawn by SplitMix64
# (integer arithmetic only, so every language draws the same doubles) from
# ranges of bit patterns or evenly in [0, 1). The result of every state, as
# the little-endian bytes of its bits, goes through BLAKE2b-256 in the order:
# outer axis first, inner axis fastest.

GRIDS = (MOLAR_MASS, CP, CV)
GRID_STATES = 2**26  # each
_MASK = (1 << 64) - 1


def splitmix64(seed):
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & _MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & _MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & _MASK
        yield z ^ (z >> 31)


def draw_axis(seed, segments):
    """Per segment (low, high, n): n doubles evenly over the bit patterns
    from low to high (both positive), or, for (0, 1), evenly in [0, 1); a
    negative n flips the sign of every other draw."""
    draws = splitmix64(seed)
    out = []
    for low, high, n in segments:
        a, b = bits(low), bits(high)
        for k in range(abs(n)):
            r = next(draws)
            value = (r >> 11) * 2.0**-53 if (low, high) == (0.0, 1.0) else from_bits(a + r % (b - a + 1))
            out.append(-value if n < 0 and k % 2 else value)
    return out


# Temperatures for cp and cv, 2^17: most where a coefficient's term decides
# the last bits. Near 1638.5 K oxygen's d T + c cancels, so that b alone sets
# the inner sum; near 2293.7 K nitrogen's does; near 2294.3 K and 2189.1 K
# each cubic has its root, where every term weighs.
GRID_TEMPERATURES = (
    (1638.3, 1638.7, 65536),
    (200.0, 3000.0, 16384),
    (1e-3, 1e8, 16384),
    (2293.46, 2293.86, 16384),
    (2294.2, 2294.4, 8192),
    (2189.0, 2189.1, 8192),
)


def grid_compositions():
    """2^9 compositions: pure, air, half and half, 254 that sum to 1 and 254
    pairs drawn apart, each in [0, 1)."""
    u = draw_axis(2, ((0.0, 1.0, 254),))
    v = draw_axis(3, ((0.0, 1.0, 508),))
    return ([(1.0, 0.0), (0.0, 1.0), (0.79, 0.21), (0.5, 0.5)] + [(a, 1.0 - a) for a in u]
            + list(zip(v[0::2], v[1::2])))


def grid_fractions(seed):
    """2^13 fractions for the molar mass: 0 and 1, then 4094 in [0, 1) and
    4096 of either sign from 1e-30 to 1e30."""
    return [0.0, 1.0] + draw_axis(seed, ((0.0, 1.0, 4094), (1e-30, 1e30, -4096)))


def grid_axes(export):
    """(outer, inner): for the molar mass the outer axis gives z1 and the
    inner z2 (each call X = (z1, z2)); for cp and cv the outer axis gives
    (z1, z2) and the inner T (X = (T, 0, z1, z2))."""
    if export == MOLAR_MASS:
        return [(z, 0.0) for z in grid_fractions(4)], grid_fractions(5)
    return grid_compositions(), draw_axis(1, GRID_TEMPERATURES)




def grid_results(numpy, export):
    """The results over the export's grid, a block of outer rows at a time,
    by numpy's float64 operations in the formula's order."""
    outer, inner = grid_axes(export)
    inner = numpy.array(inner, dtype="<f8")
    if export == MOLAR_MASS:
        nitrogen = numpy.array([z1 for z1, _ in outer], dtype="<f8") * NITROGEN_MOLAR_MASS
        oxygen = inner * OXYGEN_MOLAR_MASS
        for start in range(0, len(outer), 512):
            yield numpy.add.outer(nitrogen[start:start + 512], oxygen)
        return

    def cubic_of(k):
        a, b, c, d = k
        return ((d * inner + c) * inner + b) * inner + a

    c1, c2 = cubic_of(NITROGEN_CUBIC), cubic_of(OXYGEN_CUBIC)
    z1 = numpy.array([z[0] for z in outer], dtype="<f8")
    z2 = numpy.array([z[1] for z in outer], dtype="<f8")
    for start in range(0, len(outer), 64):
        block = numpy.multiply.outer(z1[start:start + 64], c1) + numpy.multiply.outer(
            z2[start:start + 64], c2)
        yield block - CV_OFFSET if export == CV else block


def digest_lines():
    """One digest line an export with a grid; none without numpy."""
    try:
        import numpy
    except ImportError:
        return []
    lines = []
    with numpy.errstate(all="ignore"):
        for export in GRIDS:
            hasher = hashlib.blake2b(digest_size=32)
            for block in grid_results(numpy, export):
                hasher.update(block.astype("<f8", copy=False).tobytes())
            lines.append("digest %s %d %s" % (export, GRID_STATES, hasher.hexdigest()))
    return lines


def write_and_compare(text, output, committed):
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    if not committed:
        return 0
    with open(committed, encoding="utf-8", newline="") as handle:
        old = handle.read()
    if old != text:
        new_lines, old_lines = text.split("\n"), old.split("\n")
        line = next((k for k, (a, b) in enumerate(zip(new_lines, old_lines)) if a != b),
                    min(len(new_lines), len(old_lines)))
        print("%s differs from what the generator writes (%s), first at line %d;\n"
              "regenerate it with /usr/bin/python3 tools/verification/generate.py and commit it"
              % (committed, output, line + 1))
        return 1
    print("%s is what the generator writes" % committed)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=os.path.join(HERE, "cases.txt"))
    parser.add_argument("--fixture-output",
                        default=os.path.join(HERE, "..", "..", "tests", "eval", "fixture-cases.txt"))
    parser.add_argument("--compare-with", metavar="FILE",
                        help="exit 1 unless FILE holds exactly the cases written")
    parser.add_argument("--compare-fixture-with", metavar="FILE",
                        help="exit 1 unless FILE holds exactly the fixture written")
    args = parser.parse_args()
    builder = build()
    digests = digest_lines()
    if not digests:
        # CTest reads SKIPPED as a skip; under CI a missing toolchain fails.
        skip = args.compare_with and os.environ.get("CI") != "true"
        print("%s: the dense grids' digests need numpy (apt-get install python3-numpy)"
              % ("SKIPPED" if skip else "error"), file=sys.stderr)
        return 0 if skip else 1
    status = write_and_compare(builder.text(digests), args.output, args.compare_with)
    return status | write_and_compare(builder.text(per_group=FIXTURE_CASES), args.fixture_output,
                                      args.compare_fixture_with)


if __name__ == "__main__":
    sys.exit(main())
