"""Every argument the module cannot check is checked by the package first:
each refusal is a TypeError, ValueError, IndexError or OverflowError whose
message names the argument and the bound, and nothing reaches the module."""

import array
import math
import unittest

import kavendil

X = [-1.0, -1.0, -1.0, -1.0, 400.0, 101325.0, 0.79, 0.21]  # T at 5, z at 7 and 8
STATE = [5, 6, 7]
AIR = (0.79, 0.21)
UNTOUCHED = -9.0


def raw(name, X=X, N=2, Y=None, IDX=STATE, IOUT=1):
    def call(module):
        getattr(module, name)(X, N, Y if Y is not None else [UNTOUCHED] * 4, IDX, IOUT)

    return call


def plain(name, *args, **kwargs):
    return lambda module: getattr(module, name)(*args, **kwargs)


# (what, call, exception, words the message must hold)
REFUSALS = (
    # Result position past Y, or before it.
    ("IOUT past Y", raw("XT48IF_PUGHCAPM", IOUT=5), IndexError, ("IOUT = 5", "positions 1 to 4")),
    ("IOUT zero", raw("XT48IF_PUGVISC", IOUT=0), IndexError, ("IOUT = 0",)),
    ("IOUT negative", raw("XT48IF_PUAVMOLW", IDX=[7], IOUT=-3), IndexError, ("IOUT = -3",)),
    ("IOUT past an empty Y", raw("XT48IF_PUGHCAPM", Y=[]), IndexError, ("IOUT = 1", "Y")),
    # Positions in X, including the second fraction.
    ("temperature past X", raw("XT48IF_PUGENTHM", IDX=[9, 6, 7]), IndexError, ("IDX(1) = 9", "positions 1 to 8")),
    ("temperature at 0", raw("XT48IF_PUGHCAPMCV", IDX=[0, 6, 7]), IndexError, ("IDX(1) = 0",)),
    ("second fraction past X", raw("XT48IF_PUGHCAPM", IDX=[5, 6, 8]), IndexError, ("IDX(3) = 8", "X(9)")),
    ("molar mass fraction past X", raw("XT48IF_PUAVMOLW", IDX=[8]), IndexError, ("IDX(1) = 8", "X(9)")),
    ("enthalpy reads 2 fractions", raw("XT48IF_PUGENTHM", IDX=[5, 6, 8], N=2), IndexError, ("IDX(3) = 8",)),
    ("count 3 reads 2 fractions", raw("XT48IF_PUGVISC", IDX=[5, 6, 8], N=3), IndexError, ("IDX(3) = 8",)),
    ("fraction far past X", raw("XT48IF_PUGVISC", IDX=[5, 6, 2**62]), IndexError, ("IDX(3)",)),
    # IDX long enough for the layout, of integers within int64.
    ("IDX too short", raw("XT48IF_PUGHCAPM", IDX=[5]), ValueError, ("IDX", "3 positions", "got 1")),
    ("IDX empty", raw("XT48IF_PUAVMOLW", IDX=[]), ValueError, ("IDX", "1 positions", "got 0")),
    ("IDX of floats", raw("XT48IF_PUGHCAPM", IDX=[5.0, 6, 7]), TypeError, ("IDX(1)", "integer")),
    ("IDX past int64", raw("XT48IF_PUGHCAPM", IDX=[2**63, 6, 7]), OverflowError, ("IDX(1)", "int64")),
    ("IDX a string", raw("XT48IF_PUAVMOLW", IDX="7"), TypeError, ("IDX",)),
    ("IDX of int32", raw("XT48IF_PUAVMOLW", IDX=array.array("i", [7])), TypeError, ("IDX", "int64")),
    # Counts and result positions within int64.
    ("count 2**70", raw("XT48IF_PUGENTHM", N=2**70), OverflowError, ("N = 1180591620717411303424", "int64")),
    ("count below int64", raw("XT48IF_PUGVISC", N=-(2**63) - 1), OverflowError, ("N =", "int64")),
    ("count a float", raw("XT48IF_PUGENTHM", N=2.0), TypeError, ("N", "integer")),
    ("IOUT past int64", raw("XT48IF_PUGHCAPM", IOUT=2**64), OverflowError, ("IOUT", "int64")),
    # X and Y of doubles.
    ("Y of floats", raw("XT48IF_PUGHCAPM", Y=array.array("f", [0.0] * 4)), TypeError, ("Y", "format 'f'")),
    ("X of floats", raw("XT48IF_PUGHCAPM", X=array.array("f", X)), TypeError, ("X", "format 'f'")),
    ("Y of ints", raw("XT48IF_PUGHCAPM", Y=array.array("q", [0] * 4)), TypeError, ("Y", "doubles")),
    ("Y a tuple", raw("XT48IF_PUGHCAPM", Y=(0.0,) * 4), TypeError, ("Y", "list or a writable buffer")),
    ("Y read-only", raw("XT48IF_PUGHCAPM", Y=memoryview(bytes(32)).cast("d")), TypeError, ("Y", "writable")),
    ("Y bytes", raw("XT48IF_PUGHCAPM", Y=bytearray(32)), TypeError, ("Y", "format 'B'")),
    ("X a string", raw("XT48IF_PUGHCAPM", X="12345678"), TypeError, ("X", "str")),
    ("X holding a string", raw("XT48IF_PUGHCAPM", X=X[:4] + ["400"] + X[5:]), TypeError, ("X(5)", "real number")),
    ("X holding None", raw("XT48IF_PUAVMOLW", X=[None] * 8, IDX=[7]), TypeError, ("X(1)",)),
    # Compositions: exactly two numbers.
    ("z a string", plain("cp", 300.0, "12"), TypeError, ("z", "two mole fractions")),
    ("z bytes", plain("molar_mass", b"12"), TypeError, ("z",)),
    ("z of three", plain("cp", 300.0, (0.7, 0.2, 0.1)), ValueError, ("z", "exactly two", "got 3")),
    ("z of one", plain("molar_mass", [1.0]), ValueError, ("z", "got 1")),
    ("z a number", plain("cv", 300.0, 0.79), TypeError, ("z",)),
    ("z a dict", plain("cv", 300.0, {0: 0.79, 1: 0.21}), TypeError, ("z",)),
    ("z holding a string", plain("enthalpy", 300.0, ("0.79", 0.21)), TypeError, ("z[0]", "real number")),
    ("z holding None", plain("viscosity", 300.0, (0.79, None)), TypeError, ("z[1]",)),
    ("z holding a complex", plain("cp", 300.0, (0.79, 1j)), TypeError, ("z[1]",)),
    # Temperatures: numbers.
    ("T a string", plain("cp", "300", AIR), TypeError, ("T", "str")),
    ("T None", plain("enthalpy", None, AIR), TypeError, ("T", "NoneType")),
    ("T a complex", plain("cv", 300j, AIR), TypeError, ("T",)),
    ("T a list holding a string", plain("cp", [300.0, "400"], AIR), TypeError, ("T[1]", "real number")),
    ("T of single precision", plain("cp", array.array("f", [300.0]), AIR), TypeError, ("T", "format 'f'")),
    ("T bytes", plain("viscosity", b"\0" * 8, AIR), TypeError, ("T",)),
    # The plain functions sum over 0 to 2 components.
    ("count 5", plain("enthalpy", 300.0, AIR, 5), ValueError, ("count = 5", "0 to 2")),
    ("count 3", plain("viscosity", 300.0, AIR, count=3), ValueError, ("count = 3", "0 to 2")),
    ("count -1", plain("enthalpy", 300.0, AIR, -1), ValueError, ("count = -1", "0 to 2")),
    ("count 2**70", plain("viscosity", 300.0, AIR, 2**70), ValueError, ("count", "0 to 2")),
    ("count a float", plain("enthalpy", 300.0, AIR, 2.0), TypeError, ("count", "integer")),
    ("count a string", plain("viscosity", 300.0, AIR, "2"), TypeError, ("count",)),
)


class Refusals(unittest.TestCase):
    def test_each_bad_input_is_refused_by_name(self):
        module = kavendil.default_module()
        for what, call, exception, words in REFUSALS:
            with self.subTest(what):
                with self.assertRaises(exception) as raised:
                    call(module)
                self.assertIs(type(raised.exception), exception)
                for word in words:
                    self.assertIn(word, str(raised.exception))

    def test_a_refused_call_writes_nothing(self):
        module = kavendil.default_module()
        for name, IDX, IOUT in (("XT48IF_PUGHCAPM", [5, 6, 8], 1), ("XT48IF_PUGVISC", [5, 6, 7], 5)):
            with self.subTest(export=name):
                Y = [UNTOUCHED] * 4
                with self.assertRaises(IndexError):
                    getattr(module, name)(X, 2, Y, IDX, IOUT)
                self.assertEqual(Y, [UNTOUCHED] * 4)

    def test_what_the_module_never_reads_is_not_refused(self):
        # IDX(2) names a cell that is never read; enthalpy and viscosity at
        # count 1 read one fraction, so the last cell may hold it.
        module = kavendil.default_module()
        for name, N, IDX in (
            ("XT48IF_PUGHCAPM", 2, [5, 0, 7]),
            ("XT48IF_PUGHCAPM", 2, [5, 2**63 - 1, 7]),
            ("XT48IF_PUGENTHM", 1, [5, 6, 8]),
            ("XT48IF_PUGVISC", 0, [5, 6, 8]),
        ):
            with self.subTest(export=name, N=N, IDX=IDX):
                Y = [UNTOUCHED]
                getattr(module, name)(X, N, Y, IDX, 1)
                self.assertFalse(math.isnan(Y[0]))


class Loading(unittest.TestCase):
    def test_a_library_that_is_not_kavendil(self):
        import _ctypes

        other = getattr(_ctypes, "__file__", None)
        if other is None:
            self.skipTest("_ctypes is built into this interpreter: no other library at hand")
        with self.assertRaises(kavendil.ModuleLoadError) as raised:
            kavendil.load(other)
        self.assertIn("not a kavendil module", str(raised.exception))
        self.assertIn("XT48IF_PUAVMOLW", str(raised.exception))

    def test_a_file_that_is_no_library_and_a_missing_one(self):
        import tempfile

        with tempfile.TemporaryDirectory() as scratch:
            fake = scratch + "/" + kavendil.MODULE_FILE_NAME
            with open(fake, "w") as out:
                out.write("not a shared library\n")
            for path in (fake, scratch + "/missing/" + kavendil.MODULE_FILE_NAME):
                with self.subTest(path=path):
                    with self.assertRaises(kavendil.ModuleLoadError) as raised:
                        kavendil.load(path)
                    self.assertIn(path, str(raised.exception))
                    self.assertEqual(raised.exception.tried[0][0], path)
                    self.assertIsInstance(raised.exception, OSError)


if __name__ == "__main__":
    unittest.main()
