"""The verification cases catch faulty modules and pass right ones.

Run by Debian's /usr/bin/python3 (the standard library; numpy for the dense
grids, whose tests skip without it outside CI):

    /usr/bin/python3 -B -m unittest -v test_generate     (from tests/verification)

A faulty module cannot be built from the real one, so the exports are
simulated here in Python: a right implementation, valid variants of it (the
enthalpy's terms in any order, a pow one ulp off), and faults a real module
could have. Each runs through every generated case under the file's acceptance
rules, read back from the text the generator writes.
"""

import hashlib
import itertools
import math
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "verification"))
import generate as g  # noqa: E402

# Before the call every cell of a separate Y holds this quiet NaN.
FILL = 0x7FF8DEAD0000BEEF


def to_float(pattern):
    return struct.unpack("<d", struct.pack("<Q", pattern))[0]


def to_bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


class ReadCase:
    """One case line of the generated text, its fields as numbers."""

    def __init__(self, number, line):
        fields = line.split(" # ", 1)[0].split(" ")
        self.line = number
        self.export = fields[0]
        self.count = int(fields[1])
        self.idx = [int(p) for p in fields[2].split(",")]
        self.iout = int(fields[3])
        self.x = [int(b, 16) for b in fields[4].split(",")]
        self.y_length = None if fields[5] == "X" else int(fields[5])
        self.expected = None if fields[6] == "*" else int(fields[6], 16)
        self.tolerance = 0.0 if fields[7] == "0" else to_float(int(fields[7], 16))


def read_cases(text):
    """The cases of the generated text (the host library's reader proves the
    format in kavendil_verification_cases_test)."""
    return [ReadCase(number, line) for number, line in enumerate(text.split("\n"), start=1)
            if line.startswith("XT48IF_")]


def accepted(case, result_bits):
    """The acceptance rule: TOLERANCE 0 wants the same bits, or any NaN for a
    NaN; otherwise a finite result within the tolerance."""
    if case.expected is None or result_bits == case.expected:
        return True
    result, expected = to_float(result_bits), to_float(case.expected)
    if case.tolerance == 0.0:
        return math.isnan(expected) and math.isnan(result)
    return math.isfinite(result) and abs(result - expected) <= case.tolerance


TEXT = g.build().text()
CASES = read_cases(TEXT)


class OutOfBounds(Exception):
    pass


class Module:
    """The five exports in Python, with every constant and choice a field so
    that a fault is one changed field."""

    molar_masses = (g.NITROGEN_MOLAR_MASS, g.OXYGEN_MOLAR_MASS)
    cubics = (g.NITROGEN_CUBIC, g.OXYGEN_CUBIC)
    cv_offset = g.CV_OFFSET
    enthalpy_rows = g.ENTHALPY_ROWS
    unit = g.UNIT_FACTOR
    reference = g.REFERENCE_TEMPERATURE
    viscosity_rows = g.VISCOSITY_ROWS
    term_order = (0, 1, 2, 3)  # A, B T, C T^2, D T^3, added left to right
    oxygen_first = False
    scale_last = False
    pow_ulps = (0, 0)  # a pow this many ulps off, per component
    fixed_exports_read_count = False  # molar mass, cp, cv sum count rows
    count_one_sums_both = False
    count_unsigned = False  # a negative count read as a huge unsigned one
    count_zero_gives_plus_zero = False  # enthalpy: +0 instead of the signed zero
    temperature_entry = 0  # which IDX entry holds T
    fraction_shift = 0  # z read this many cells off
    result_shift = 0  # result written this many cells off

    def rows(self, count):
        if self.count_unsigned and count < 0:
            return 2
        n = g.rows_summed(count)
        if self.count_one_sums_both and n == 1:
            return 2
        return n

    def call(self, case, x, y):
        def read(position):
            if not 1 <= position <= len(x):
                raise OutOfBounds()
            return to_float(x[position - 1])

        n = case.count
        if case.export == g.MOLAR_MASS:
            p = case.idx[0] + self.fraction_shift
            z = [read(p), read(p + 1)]
            m = self.molar_masses
            result = z[0] * m[0] + z[1] * m[1]
            if self.fixed_exports_read_count:
                result = 0.0
                for i in range(self.rows(n)):
                    result = result + z[i] * m[i]
        else:
            T_position = case.idx[self.temperature_entry]
            p = case.idx[2] + self.fraction_shift
            if case.export in (g.CP, g.CV):
                result = self.heat_capacity(case.export, n, read(T_position),
                                            [read(p), read(p + 1)])
            else:
                rows = self.rows(n)
                z = [read(p + i) for i in range(rows)]
                if case.export == g.ENTHALPY:
                    result = self.enthalpy(read(T_position), z, rows)
                else:
                    T = read(T_position) if rows else g.NAN
                    result = self.viscosity(T, z, rows)
        out = case.iout + self.result_shift
        if not 1 <= out <= len(y):
            raise OutOfBounds()
        y[out - 1] = to_bits(result)

    def heat_capacity(self, export, count, T, z):
        values = [g.cubic(k, T) * z[i] for i, k in enumerate(self.cubics)]
        if self.fixed_exports_read_count:
            values = values[: self.rows(count)]
        total = 0.0 if not values else values[0]
        for v in values[1:]:
            total = total + v
        return total - self.cv_offset if export == g.CV else total

    def enthalpy(self, T, z, rows):
        order = [1, 0] if self.oxygen_first else [0, 1]
        S = 0.0
        if rows == 0 and self.count_zero_gives_plus_zero:
            return 0.0
        for i in order:
            if i >= rows:
                continue
            A, B, C, D = self.enthalpy_rows[i]
            terms = [A, B * T, C * (T * T), D * ((T * T) * T)]
            P = terms[self.term_order[0]]
            for k in self.term_order[1:]:
                P = P + terms[k]
            S = S + z[i] * P
        dT = T - self.reference
        if self.scale_last:
            return (S * dT) * self.unit
        return (S * self.unit) * dT

    def viscosity(self, T, z, rows):
        S = 0.0
        if rows:
            r = g.divide(1.0, T)
            for i in range(rows):
                B, T0 = self.viscosity_rows[i]
                mu = self.pow10((r - 1.0 / T0) * B, self.pow_ulps[i])
                S = S + mu * z[i]
        return S * self.unit

    @staticmethod
    def pow10(e, ulps):
        """The platform's pow; with ulps, the correctly rounded power that
        many ulps off (where 10^e is not exactly 0, 1 or infinite)."""
        if ulps == 0:
            try:
                return math.pow(10.0, e)
            except OverflowError:
                return g.INF
        mu = g.pow10_correctly_rounded(e)
        if math.isfinite(mu) and math.isfinite(e) and e != 0.0:
            for _ in range(abs(ulps)):
                nudged = math.nextafter(mu, math.inf if ulps > 0 else -math.inf)
                mu = nudged if nudged >= 0.0 and math.isfinite(nudged) else mu
        return mu


def passes(module, case):
    """One case under the file's rules: the result accepted, nothing else
    changed."""
    x = list(case.x)
    y = x if case.y_length is None else [FILL] * case.y_length
    before = list(y)
    try:
        module.call(case, x, y)
    except OutOfBounds:
        return False
    result = y[case.iout - 1]
    others_same = all(a == b for k, (a, b) in enumerate(zip(before, y)) if k != case.iout - 1)
    if case.y_length is not None:
        others_same = others_same and x == case.x
    return others_same and accepted(case, result)


def first_failure(module, cases=CASES):
    for case in cases:
        if not passes(module, case):
            return case
    return None


def variant(**fields):
    return type("Variant", (Module,), fields)()


def one_ulp_up(value):
    return math.nextafter(value, math.inf)


def with_item(table, i, j, change):
    rows = [list(row) for row in table]
    rows[i][j] = change(rows[i][j])
    return tuple(tuple(row) for row in rows)


class RightModulesPass(unittest.TestCase):
    def test_the_formulas_in_their_order_pass_every_case(self):
        failed = first_failure(Module())
        self.assertIsNone(failed, failed and failed.line)

    def test_any_order_of_the_enthalpy_terms_passes(self):
        enthalpy = [c for c in CASES if c.export == g.ENTHALPY]
        for order in itertools.permutations(range(4)):
            for oxygen_first in (False, True):
                with self.subTest(order=order, oxygen_first=oxygen_first):
                    failed = first_failure(variant(term_order=order, oxygen_first=oxygen_first),
                                           enthalpy)
                    self.assertIsNone(failed, failed and failed.line)

    def test_a_pow_one_ulp_off_passes(self):
        viscosity = [c for c in CASES if c.export == g.VISCOSITY]
        for ulps in ((1, 1), (-1, -1), (1, -1), (-1, 1)):
            with self.subTest(ulps=ulps):
                failed = first_failure(variant(pow_ulps=ulps), viscosity)
                self.assertIsNone(failed, failed and failed.line)


FAULTS = [
    # A constant one ulp off, where the rule can see it.
    ("nitrogen molar mass one ulp up", dict(molar_masses=(one_ulp_up(28.013), 31.999))),
    ("oxygen molar mass one ulp up", dict(molar_masses=(28.013, one_ulp_up(31.999)))),
] + [
    # Not oxygen's b: (d T + c) T + b rounds its last bit away wherever the
    # cubic's last place could show it, in either direction.
    ("cp coefficient %s of row %d one ulp up" % ("abcd"[j], i + 1),
     dict(cubics=with_item(Module.cubics, i, j, one_ulp_up)))
    for i, j in ((0, 0), (0, 1), (0, 2), (0, 3), (1, 0), (1, 2), (1, 3))
] + [
    ("cv offset one ulp up", dict(cv_offset=one_ulp_up(g.CV_OFFSET))),
    ("enthalpy reference one ulp up", dict(reference=one_ulp_up(g.REFERENCE_TEMPERATURE))),
    ("viscosity B of nitrogen one ulp up",
     dict(viscosity_rows=with_item(g.VISCOSITY_ROWS, 0, 0, one_ulp_up))),
    # Down: 1 / T0 of the next double up rounds to the same value.
    ("viscosity T0 of oxygen one ulp down",
     dict(viscosity_rows=with_item(g.VISCOSITY_ROWS, 1, 1,
                                   lambda v: math.nextafter(v, -math.inf)))),
    ("a pow two ulps off", dict(pow_ulps=(2, 0))),
    # Single-precision constants taken as their decimals.
    ("enthalpy A of nitrogen 31.15", dict(enthalpy_rows=with_item(g.ENTHALPY_ROWS, 0, 0,
                                                                  lambda v: 31.15))),
    ("enthalpy A of oxygen 28.106", dict(enthalpy_rows=with_item(g.ENTHALPY_ROWS, 1, 0,
                                                                 lambda v: 28.106))),
    ("enthalpy reference 273.15", dict(reference=273.15)),
    ("viscosity B 90.3", dict(viscosity_rows=with_item(g.VISCOSITY_ROWS, 0, 0, lambda v: 90.3))),
    ("viscosity T0 46.14",
     dict(viscosity_rows=with_item(g.VISCOSITY_ROWS, 0, 1, lambda v: 46.14))),
    ("viscosity B 85.68",
     dict(viscosity_rows=with_item(g.VISCOSITY_ROWS, 1, 0, lambda v: 85.68))),
    ("the gas constant for the cv offset", dict(cv_offset=0.0083145)),
    # Positions.
    ("temperature read from IDX(2)", dict(temperature_entry=1)),
    ("fractions read one cell on", dict(fraction_shift=1)),
    ("fractions read one cell back", dict(fraction_shift=-1)),
    ("result written one cell on", dict(result_shift=1)),
    ("result written one cell back", dict(result_shift=-1)),
    # The count.
    ("molar mass, cp and cv read the count", dict(fixed_exports_read_count=True)),
    ("a count of 1 sums both rows", dict(count_one_sums_both=True)),
    ("a negative count read as unsigned", dict(count_unsigned=True)),
    ("a count of 0 gives +0 whatever the sign of T - Tref",
     dict(count_zero_gives_plus_zero=True)),
    # Order.
    ("enthalpy scaled after the product", dict(scale_last=True)),
]


class FaultyModulesFail(unittest.TestCase):
    def test_every_fault_fails_some_case(self):
        for name, fields in FAULTS:
            with self.subTest(fault=name):
                self.assertIsNotNone(first_failure(variant(**fields)), name)


class TheOracle(unittest.TestCase):
    """The generator's formulas give the values known exactly."""

    def test_exact_values(self):
        rows = [
            ("nitrogen molar mass", g.molar_mass(1.0, 0.0), 28.013),
            ("no fractions, cv", g.cv(300.0, 0.0, 0.0), -0.00813433),
            ("cp at T = 0", g.cp(0.0, 1.0, 0.0), 0.03115),
            ("enthalpy at the reference", g.enthalpy(g.REFERENCE_TEMPERATURE, (0.79, 0.21), 2),
             0.0),
            ("nitrogen viscosity at its T0", g.viscosity_rule(46.13999938964844, (1.0, 0.0), 1)[0],
             0.001),
            ("oxygen viscosity at its T0", g.viscosity_rule(51.5, (0.0, 1.0), 2)[0], 0.001),
            ("viscosity with no rows, NaN T", g.viscosity_rule(g.NAN, (0.79, 0.21), 0)[0], 0.0),
        ]
        for what, value, exact in rows:
            with self.subTest(what):
                self.assertEqual(to_bits(value), to_bits(exact))

    def test_exact_powers_keep_a_zero_tolerance(self):
        self.assertEqual(g.viscosity_rule(46.13999938964844, (1.0, 0.0), 1)[1], 0.0)
        self.assertGreater(g.viscosity_rule(300.0, (1.0, 0.0), 1)[1], 0.0)

    def test_correctly_rounded_powers(self):
        for e, value in ((1.0, 10.0), (-1.0, 0.1), (0.5, math.sqrt(10.0)), (308.0, 1e308),
                         (-320.0, 1e-320), (400.0, math.inf), (-400.0, 0.0)):
            with self.subTest(e=e):
                self.assertEqual(g.pow10_correctly_rounded(e), value)

    def test_enthalpy_count_zero_follows_the_sign_of_t_minus_tref(self):
        self.assertEqual(math.copysign(1.0, g.enthalpy(200.0, (1.0, 1.0), 0)), -1.0)
        self.assertEqual(math.copysign(1.0, g.enthalpy(300.0, (1.0, 1.0), 0)), 1.0)
        self.assertTrue(math.isnan(g.enthalpy(math.inf, (1.0, 1.0), 0)))


class TheData(unittest.TestCase):
    def test_the_same_text_every_run(self):
        self.assertEqual(g.build().text(), TEXT)

    def test_the_closing_line_counts_the_cases_and_digests_the_bytes_before_it(self):
        for text in (TEXT, g.build().text(per_group=g.FIXTURE_CASES)):
            body, closing = text[:-1].rsplit("\n", 1)
            body += "\n"
            label, count, digest = closing.split(" ")
            self.assertEqual(label, "end")
            self.assertEqual(int(count), len(read_cases(body)))
            self.assertEqual(digest, hashlib.blake2b(body.encode("utf-8"), digest_size=32).hexdigest())

    def test_every_export_meets_every_count_and_both_shapes_of_y(self):
        for export in (g.MOLAR_MASS, g.ENTHALPY, g.CP, g.CV, g.VISCOSITY):
            mine = [c for c in CASES if c.export == export]
            with self.subTest(export=export):
                self.assertEqual({c.count for c in mine}, set(range(-1, 4)))
                self.assertIn(None, {c.y_length for c in mine})
                self.assertTrue(any(c.y_length is not None and c.y_length > c.iout > 1
                                    for c in mine))
                self.assertTrue(any(c.iout == 1 for c in mine))

    def test_positions_lie_inside_the_vectors(self):
        for case in CASES:
            length = len(case.x) if case.y_length is None else case.y_length
            self.assertTrue(1 <= case.iout <= length, case.line)
            self.assertTrue(all(1 <= p <= len(case.x) for p in case.idx), case.line)
            last = case.idx[0 if case.export == g.MOLAR_MASS else 2] + 1
            self.assertLessEqual(last, len(case.x), case.line)


try:
    import numpy
except ImportError:  # Debian: python3-numpy; required under CI=true
    numpy = None


@unittest.skipIf(numpy is None and os.environ.get("CI") != "true",
                 "no numpy (apt-get install python3-numpy)")
class TheDenseGrids(unittest.TestCase):
    """Every one-ulp fault of a fixed-order constant changes some result on
    its grid, so that the digest of a module with it differs."""

    @classmethod
    def setUpClass(cls):
        cls.axes = {export: g.grid_axes(export) for export in g.GRIDS}

    @staticmethod
    def nudged(value, direction):
        return float(numpy.nextafter(value, direction * math.inf))

    def heat_capacity_changes(self, export, cubics, offset):
        """Whether changed constants alter some result on the grid. The cubics
        are per temperature: only where one differs (everywhere, for another
        offset) can the result, a block of compositions at a time."""
        outer, inner = self.axes[export]
        T = numpy.array(inner)

        def cubic(k):
            a, b, c, d = k
            return ((d * T + c) * T + b) * T + a

        right = [cubic(k) for k in (g.NITROGEN_CUBIC, g.OXYGEN_CUBIC)]
        wrong = [cubic(k) for k in cubics]
        where = numpy.flatnonzero((right[0] != wrong[0]) | (right[1] != wrong[1]))
        if offset != g.CV_OFFSET:
            where = numpy.arange(len(T))
        for start in range(0, len(outer), 64):
            z1 = numpy.array([z[0] for z in outer[start:start + 64]])
            z2 = numpy.array([z[1] for z in outer[start:start + 64]])
            results = [numpy.multiply.outer(z1, c[0][where]) + numpy.multiply.outer(z2, c[1][where])
                       for c in (right, wrong)]
            if export == g.CV:
                results = [results[0] - g.CV_OFFSET, results[1] - offset]
            if numpy.any(results[0] != results[1]):
                return True
        return False

    def test_a_heat_capacity_coefficient_one_ulp_off_changes_the_grid(self):
        for export in (g.CP, g.CV):
            for i, j in itertools.product(range(2), range(4)):
                for direction in (1, -1):
                    with self.subTest(export=export, row=i, coefficient="abcd"[j], direction=direction):
                        cubics = with_item((g.NITROGEN_CUBIC, g.OXYGEN_CUBIC), i, j,
                                           lambda v: self.nudged(v, direction))
                        self.assertTrue(self.heat_capacity_changes(export, cubics, g.CV_OFFSET))

    def test_the_cv_offset_one_ulp_off_changes_the_grid(self):
        for direction in (1, -1):
            with self.subTest(direction=direction):
                self.assertTrue(self.heat_capacity_changes(
                    g.CV, (g.NITROGEN_CUBIC, g.OXYGEN_CUBIC), self.nudged(g.CV_OFFSET, direction)))

    def test_a_molar_mass_one_ulp_off_changes_the_grid(self):
        outer, inner = self.axes[g.MOLAR_MASS]
        z1 = numpy.array([z for z, _ in outer])
        z2 = numpy.array(inner)
        right = (z1 * g.NITROGEN_MOLAR_MASS, z2 * g.OXYGEN_MOLAR_MASS)
        for component in range(2):
            for direction in (1, -1):
                with self.subTest(component=component, direction=direction):
                    masses = [g.NITROGEN_MOLAR_MASS, g.OXYGEN_MOLAR_MASS]
                    masses[component] = self.nudged(masses[component], direction)
                    wrong = (z1 * masses[0], z2 * masses[1])
                    # Rows of the outer axis at a time: the whole grid is 512 MB.
                    self.assertTrue(any(
                        numpy.any(numpy.add.outer(right[0][k:k + 64], right[1])
                                  != numpy.add.outer(wrong[0][k:k + 64], wrong[1]))
                        for k in range(0, len(z1), 64)))

    def test_the_axes_hold_as_many_states_as_the_data_says(self):
        for export in g.GRIDS:
            outer, inner = self.axes[export]
            self.assertEqual(len(outer) * len(inner), g.GRID_STATES)


if __name__ == "__main__":
    unittest.main()
