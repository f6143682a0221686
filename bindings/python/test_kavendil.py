"""Tests of the Python binding against the built module.

Run with ``python3 -m unittest test_kavendil`` from this folder, with
KAVENDIL_MODULE naming the module to test. Expected values are the
correlations written out again here in the order the module is meant to
evaluate them (Python floats are IEEE doubles, math.pow is the C library's
pow), or exact values.
"""

import array
import ctypes
import importlib.util
import math
import os
import shutil
import struct
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import kavendil  # noqa: E402


def widened(value):
    """The single-precision value nearest to ``value``, as a double."""
    return struct.unpack("f", struct.pack("f", value))[0]


def ulps(a, b):
    """Distance between two finite doubles in units in the last place."""

    def ordered(x):
        (i,) = struct.unpack("<q", struct.pack("<d", x))
        return i if i >= 0 else -(i & 0x7FFFFFFFFFFFFFFF)

    return abs(ordered(a) - ordered(b))


# The correlations, in the order of operations the module follows.
def molar_mass(z1, z2):
    return z1 * 28.013 + z2 * 31.999


CUBICS = (
    (0.03115, -1.356e-05, 2.679e-08, -1.168e-11),  # nitrogen
    (0.028106, -3.68e-09, 1.745e-08, -1.065e-11),  # oxygen
)


def cp(T, z1, z2):
    def horner(k):
        a, b, c, d = k
        return ((d * T + c) * T + b) * T + a

    return horner(CUBICS[0]) * z1 + horner(CUBICS[1]) * z2


def cv(T, z1, z2):
    return cp(T, z1, z2) - 0.00813433


ENTHALPY_ROWS = (
    (widened(31.15), -0.01356, 2.679e-05, -1.168e-08),  # nitrogen
    (widened(28.106), -3.68e-06, 1.745e-05, -1.065e-08),  # oxygen
)
REFERENCE_T = widened(273.15)


def enthalpy(T, z1, z2, count):
    S = 0.0
    for (A, B, C, D), z in list(zip(ENTHALPY_ROWS, (z1, z2)))[: max(count, 0)]:
        S += z * (A + B * T + C * T**2 + D * T**3)
    return (S * 0.001) * (T - REFERENCE_T)


VISCOSITY_ROWS = (
    (widened(90.3), widened(46.14)),  # nitrogen: B, T0
    (widened(85.68), 51.5),  # oxygen
)


def reciprocal(T):
    # IEEE division, where Python would raise at zero.
    return math.copysign(math.inf, T) if T == 0.0 else 1.0 / T


def viscosity(T, z1, z2, count):
    S = 0.0
    if count >= 1:
        r = reciprocal(T)
        for (B, T0), z in list(zip(VISCOSITY_ROWS, (z1, z2)))[:count]:
            S += math.pow(10.0, (r - 1.0 / T0) * B) * z
    return S * 0.001


# States: temperature in K, then z1, z2.
STATES = (
    (0.0, 0.79, 0.21),
    (54.361, 0.0, 1.0),
    (77.35, 1.0, 0.0),
    (200.0, 0.79, 0.21),
    (273.15, 0.79, 0.21),
    (298.15, 0.5, 0.5),
    (300.0, 0.0, 1.0),
    (1000.0, 1.0, 1.0),
    (1500.0, 0.0, 0.0),
    (2500.0, -0.25, 1.25),
)


class PlainFunctions(unittest.TestCase):
    """The convenience layer gives what the correlations give."""

    def test_molar_mass(self):
        rows = (
            ((1.0, 0.0), 28.013),
            ((0.0, 1.0), 31.999),
            ((0.0, 0.0), 0.0),
            ((1.0, 1.0), 28.013 + 31.999),
            ((0.79, 0.21), molar_mass(0.79, 0.21)),
        )
        for z, expected in rows:
            with self.subTest(z=z):
                self.assertEqual(kavendil.molar_mass(z), expected)

    def test_heat_capacities_are_the_nested_cubics(self):
        for T, z1, z2 in STATES:
            with self.subTest(T=T, z=(z1, z2)):
                self.assertEqual(kavendil.cp(T, (z1, z2)), cp(T, z1, z2))
                self.assertEqual(kavendil.cv(T, (z1, z2)), cv(T, z1, z2))

    def test_enthalpy_within_the_freedom_of_term_order(self):
        # The order of the polynomial terms is left open: a few last bits.
        for T, z1, z2 in STATES:
            for count in (0, 1, 2):
                with self.subTest(T=T, z=(z1, z2), count=count):
                    got = kavendil.enthalpy(T, (z1, z2), count=count)
                    expected = enthalpy(T, z1, z2, count)
                    self.assertLessEqual(ulps(got, expected), 4, (got, expected))

    def test_viscosity(self):
        for T, z1, z2 in STATES:
            for count in (0, 1, 2):
                with self.subTest(T=T, z=(z1, z2), count=count):
                    got = kavendil.viscosity(T, (z1, z2), count=count)
                    expected = viscosity(T, z1, z2, count)
                    self.assertEqual(got, expected)

    def test_count_defaults_to_both_components(self):
        self.assertEqual(kavendil.enthalpy(400.0, (0.79, 0.21)), kavendil.enthalpy(400.0, (0.79, 0.21), 2))
        self.assertEqual(kavendil.viscosity(80.0, (0.79, 0.21)), kavendil.viscosity(80.0, (0.79, 0.21), 2))

    def test_exact_values(self):
        self.assertEqual(kavendil.viscosity(widened(46.14), (1.0, 0.0), count=1), 0.001)
        self.assertEqual(kavendil.viscosity(51.5, (0.0, 1.0), count=2), 0.001)
        self.assertEqual(kavendil.enthalpy(REFERENCE_T, (0.79, 0.21)), 0.0)
        self.assertGreater(kavendil.enthalpy(273.15, (0.79, 0.21)), 0.0)
        self.assertEqual(kavendil.cp(0.0, (1.0, 1.0)), 0.03115 + 0.028106)
        self.assertEqual(kavendil.cv(640.0, (0.0, 0.0)), -0.00813433)

    def test_count_zero_sums_nothing(self):
        self.assertEqual(math.copysign(1.0, kavendil.enthalpy(250.0, (0.79, 0.21), count=0)), -1.0)
        self.assertEqual(math.copysign(1.0, kavendil.enthalpy(300.0, (0.79, 0.21), count=0)), 1.0)
        mu = kavendil.viscosity(math.nan, (0.79, 0.21), count=0)
        self.assertEqual((mu, math.copysign(1.0, mu)), (0.0, 1.0))

    def test_count_one_reads_nitrogen_only(self):
        self.assertEqual(kavendil.viscosity(70.0, (1.0, 9.0), count=1), kavendil.viscosity(70.0, (1.0, 0.0), count=1))
        self.assertEqual(kavendil.enthalpy(700.0, (1.0, 9.0), count=1), kavendil.enthalpy(700.0, (1.0, 0.0), count=1))

    def test_a_sequence_of_temperatures_gives_a_list(self):
        temperatures = [250.0, 300.0, 350.0]
        air = [0.79, 0.21]
        for name in ("cp", "cv", "enthalpy", "viscosity"):
            function = getattr(kavendil, name)
            with self.subTest(function=name):
                self.assertEqual(function(temperatures, air), [function(t, air) for t in temperatures])
                self.assertEqual(function(tuple(temperatures), air), function(temperatures, air))

    def test_integers_are_accepted_as_numbers(self):
        self.assertEqual(kavendil.cp(300, (1, 0)), cp(300.0, 1.0, 0.0))
        self.assertEqual(kavendil.molar_mass([1, 0]), 28.013)


class RawRoutines(unittest.TestCase):
    """The five exports take the host's own vectors and positions."""

    def setUp(self):
        self.module = kavendil.default_module()
        # Temperature at 5, a second state input at 6, z at 7 and 8.
        self.X = [-1.0, -1.0, -1.0, -1.0, 400.0, 101325.0, 0.79, 0.21]

    def assert_only_written(self, Y, position, expected):
        for i, value in enumerate(Y, start=1):
            with self.subTest(position=i):
                self.assertEqual(value, expected if i == position else -9.0)

    def test_each_export_writes_its_one_position(self):
        rows = (
            ("XT48IF_PUAVMOLW", [7], molar_mass(0.79, 0.21)),
            ("XT48IF_PUGHCAPM", [5, 6, 7], cp(400.0, 0.79, 0.21)),
            ("XT48IF_PUGHCAPMCV", [5, 6, 7], cv(400.0, 0.79, 0.21)),
            ("XT48IF_PUGVISC", [5, 6, 7], viscosity(400.0, 0.79, 0.21, 2)),
        )
        for position, (name, IDX, expected) in enumerate(rows, start=1):
            with self.subTest(export=name):
                Y = [-9.0] * 5
                getattr(self.module, name)(self.X, 2, Y, IDX, position)
                self.assert_only_written(Y, position, expected)

    def test_enthalpy_of_air_as_a_host_calls_it(self):
        Y = [-9.0] * 4
        self.module.XT48IF_PUGENTHM(self.X, 2, Y, [5, 6, 7], 3)
        self.assertLessEqual(ulps(Y[2], enthalpy(400.0, 0.79, 0.21, 2)), 4)
        self.assertEqual([Y[0], Y[1], Y[3]], [-9.0, -9.0, -9.0])

    def test_vector_types(self):
        expected = cp(400.0, 0.79, 0.21)
        outputs = {
            "list": [-9.0] * 3,
            "array.array": array.array("d", [-9.0] * 3),
            "ctypes": (ctypes.c_double * 3)(-9.0, -9.0, -9.0),
        }
        inputs = {
            "list": self.X,
            "tuple": tuple(self.X),
            "array.array": array.array("d", self.X),
            "ctypes": (ctypes.c_double * 8)(*self.X),
        }
        for out_kind, Y in outputs.items():
            for in_kind, X in inputs.items():
                with self.subTest(X=in_kind, Y=out_kind):
                    Y[1] = -9.0
                    self.module.XT48IF_PUGHCAPM(X, 2, Y, (ctypes.c_int64 * 3)(5, 6, 7), 2)
                    self.assertEqual(list(Y), [-9.0, expected, -9.0])

    def test_input_and_output_may_be_one_vector(self):
        V = array.array("d", self.X)
        self.module.XT48IF_PUAVMOLW(V, 2, V, [7], 1)
        self.assertEqual(V[0], molar_mass(0.79, 0.21))
        self.assertEqual(list(V[1:]), self.X[1:])

    def test_ctypes_functions_are_declared(self):
        for name in kavendil.EXPORTS:
            with self.subTest(export=name):
                routine = self.module.routine(name)
                self.assertEqual(len(routine.argtypes), 7)
                self.assertIsNone(routine.restype)


class Finding(unittest.TestCase):
    """Where the module is looked for, and what a failure says."""

    def setUp(self):
        self.built = os.environ.get("KAVENDIL_MODULE") or kavendil.default_module().path
        self.scratch = tempfile.mkdtemp(prefix="kavendil-python-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def without_environment(self):
        saved = os.environ.pop("KAVENDIL_MODULE", None)
        if saved is not None:
            self.addCleanup(os.environ.__setitem__, "KAVENDIL_MODULE", saved)

    def test_a_path_given_by_the_caller_wins(self):
        os.environ["KAVENDIL_MODULE"] = os.path.join(self.scratch, "nothing-here")
        self.addCleanup(os.environ.__setitem__, "KAVENDIL_MODULE", self.built)
        self.assertEqual(kavendil.load(self.built).path, self.built)

    def test_a_folder_given_by_the_caller(self):
        module = kavendil.load(os.path.dirname(self.built))
        self.assertEqual(module.path, os.path.join(os.path.dirname(self.built), kavendil.MODULE_FILE_NAME))
        self.assertEqual(module.molar_mass((1.0, 0.0)), 28.013)

    def test_the_environment_variable(self):
        os.environ["KAVENDIL_MODULE"] = self.built
        self.assertEqual(kavendil.load().path, self.built)

    def test_beside_the_binding(self):
        # A copy of the binding with the module next to it, and no variable.
        self.without_environment()
        shutil.copy(os.path.join(HERE, "kavendil.py"), self.scratch)
        shutil.copy(self.built, os.path.join(self.scratch, kavendil.MODULE_FILE_NAME))
        module_spec = importlib.util.spec_from_file_location("kavendil_copy", os.path.join(self.scratch, "kavendil.py"))
        copy = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(copy)
        self.assertEqual(copy.default_module().path, os.path.join(self.scratch, kavendil.MODULE_FILE_NAME))
        self.assertEqual(copy.molar_mass((0.0, 1.0)), 31.999)

    def test_a_missing_module_names_the_path_tried(self):
        missing = os.path.join(self.scratch, "no", kavendil.MODULE_FILE_NAME)
        with self.assertRaises(kavendil.ModuleLoadError) as raised:
            kavendil.load(missing)
        self.assertIn(missing, str(raised.exception))
        self.assertEqual(raised.exception.tried[0][0], missing)
        self.assertIsInstance(raised.exception, OSError)

    def test_a_missing_module_from_the_environment(self):
        missing = os.path.join(self.scratch, "gone.so")
        os.environ["KAVENDIL_MODULE"] = missing
        self.addCleanup(os.environ.__setitem__, "KAVENDIL_MODULE", self.built)
        with self.assertRaises(kavendil.ModuleLoadError) as raised:
            kavendil.load()
        self.assertIn(missing, str(raised.exception))
        self.assertIn("KAVENDIL_MODULE", str(raised.exception))

    def test_a_file_that_is_no_library(self):
        fake = os.path.join(self.scratch, kavendil.MODULE_FILE_NAME)
        with open(fake, "w") as out:
            out.write("not a shared library\n")
        with self.assertRaises(kavendil.ModuleLoadError) as raised:
            kavendil.load(fake)
        self.assertIn(fake, str(raised.exception))

    def test_a_library_without_the_exports(self):
        import _ctypes

        other = getattr(_ctypes, "__file__", None)
        if other is None:
            self.skipTest("no shared library at hand without the exports")
        with self.assertRaises(kavendil.ModuleLoadError) as raised:
            kavendil.load(other)
        self.assertIn("XT48IF_PUAVMOLW", str(raised.exception))
        self.assertIn(other, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
