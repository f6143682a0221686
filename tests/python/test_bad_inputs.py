"""Every argument the module cannot check is checked first: the raw
routines' positions against the vectors (IndexError, naming the argument
and the bound), the types of every argument (TypeError). The states the
plain functions refuse are the host library's to judge: ValueError with its
message, which names the element as the caller passed it; one RangeWarning
a call, of constant text, for temperatures outside a correlation's range."""

import array
import math
import os
import subprocess
import sys
import tempfile
import unittest
import warnings

import kavendil

try:
    import numpy
except ImportError:
    numpy = None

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
    ("z a string", plain("cp", 300.0, "12"), TypeError, ("z", "pair of mole fractions")),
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
    ("basis unknown", plain("cp", 300.0, AIR, basis="volume"), ValueError, ("basis = 'volume'",)),
    ("invalid unknown", plain("cp", 300.0, AIR, invalid="ignore"), ValueError, ("invalid = 'ignore'",)),
    ("count a float", plain("enthalpy", 300.0, AIR, 2.0), TypeError, ("count", "integer")),
    ("count a string", plain("viscosity", 300.0, AIR, "2"), TypeError, ("count",)),
    ("count a bool", plain("viscosity", 300.0, AIR, True), TypeError, ("count",)),
    ("T a dict", plain("cp", {300.0: 1}, AIR), TypeError, ("T", "dict", "no order")),
    ("T a set", plain("enthalpy", {300.0, 310.0}, AIR), TypeError, ("T", "set", "no order")),
    ("z a set of pairs", plain("enthalpy", 300.0, {(1.0, 0.0), (0.0, 1.0)}), TypeError, ("z", "set", "no order")),
    ("T past the doubles", plain("cp", 10**400, AIR), OverflowError, ("T:", "largest double")),
)

# States the host library refuses: ValueError, its message naming the
# element the caller passed (an index only where the caller passed an
# array). The words of the rest of each message are the host's, checked
# against the behaviour table (test_behaviour_cases.py).
NAMED = (
    ("z summing to 1.2", plain("cp", 300.0, (0.9, 0.3)), ("z_N2 + z_O2 = 1.2",)),
    ("z below 0", plain("enthalpy", 300.0, (-0.5, 1.5)), ("z_N2 = -0.5",)),
    ("z above 1", plain("molar_mass", (0.5, 1.5)), ("z_O2 = 1.5",)),
    ("z nan", plain("viscosity", 70.0, (0.5, math.nan)), ("z_O2 = nan",)),
    ("z of pairs, one bad", plain("cp", [300.0, 310.0], [(0.79, 0.21), (0.5, -0.1)]), ("z_O2[1] = -0.1",)),
    ("T inf", plain("cp", math.inf, AIR), ("T = inf",)),
    ("T negative", plain("cv", -5.0, AIR), ("T = -5 K",)),
    ("T nan in a list", plain("cv", [300.0, math.nan], AIR), ("T[1] = nan",)),
    ("T zero in an array('d')", plain("cp", array.array("d", [300.0, 1.0, 0.0]), AIR), ("T[2] = 0 K",)),
    ("h nan", plain("temperature_from_enthalpy", math.nan, AIR), ("h = nan",)),
    ("h above the peak", plain("temperature_from_enthalpy", 100.0, AIR), ("h = ", "rises with T")),
    ("count 3", plain("viscosity", 300.0, AIR, count=3), ("count = 3",)),
    ("count -1", plain("enthalpy", 300.0, AIR, -1), ("count = -1",)),
    ("molar mass per kilogram", plain("molar_mass", AIR, basis="mass"), ("basis = mass",)),
    ("viscosity per kilogram", plain("viscosity", 70.0, AIR, basis="mass"), ("basis = mass",)),
)


def air_at_300(n=1000, T_at=None, z_at=None):
    """n states of air at 300 K with one cell replaced, far enough in that
    the compiled loop checks it in its vector code: T_at = (i, T) or
    z_at = (i, k, fraction)."""
    T, Z = numpy.full(n, 300.0), numpy.tile(AIR, (n, 1))
    if T_at is not None:
        T[T_at[0]] = T_at[1]
    if z_at is not None:
        Z[z_at[0], z_at[1]] = z_at[2]
    return T, Z


if numpy is not None:
    REFUSALS += (
        ("z of three columns", plain("cp", 300.0, numpy.ones((4, 3)) / 3), ValueError, ("last axis has length 2",)),
        ("shapes that do not broadcast", plain("cp", numpy.ones(3) * 300, numpy.array([AIR] * 4)), ValueError,
         ("do not broadcast",)),
        ("T masked", plain("cp", numpy.ma.masked_less(numpy.array([300.0, -1.0]), 0), AIR), TypeError,
         ("T", "masked array")),
        ("z masked", plain("cp", 300.0, numpy.ma.array([AIR, AIR], mask=[[0, 0], [1, 1]])), TypeError,
         ("z", "masked array")),
        ("T of strings", plain("cp", numpy.array(["300"]), AIR), TypeError, ("T", "dtype")),
    )
    NAMED += (
        # One bad state among many, named by its index in the caller's array.
        ("z array, one off 1 inside", plain("cp", *air_at_300(z_at=(517, 1, 0.3))), ("z_N2[517] + z_O2[517] = 1.09",)),
        ("z array, one negative inside", plain("cv", *air_at_300(z_at=(514, 0, -0.5))), ("z_N2[514] = -0.5",)),
        ("z array, one nan inside", plain("enthalpy", *air_at_300(z_at=(771, 1, math.nan))), ("z_O2[771] = nan",)),
        ("T against pairs, one nan inside", plain("cp", *air_at_300(T_at=(600, math.nan))), ("T[600] = nan",)),
        ("T against one pair, one inf inside", plain("cp", air_at_300(T_at=(603, math.inf))[0], AIR),
         ("T[603] = inf",)),
        ("z array broadcast, one bad",
         plain("cp", numpy.full((2, 3), 300.0), numpy.array([[[1.0, 0.0]], [[0.5, 2.0]]])), ("z_O2[1, 0] = 2",)),
        ("T array, one inf", plain("enthalpy", numpy.array([[300.0, 310.0], [numpy.inf, 1.0]]), AIR),
         ("T[1, 0] = inf",)),
    )

try:
    from kavendil import _vector
except ImportError:
    _vector = None
from kavendil import _host
if _vector is not None:
    # The extension takes the package's structures, never an address.
    REFUSALS += (
        ("evaluate given numbers", lambda m: _vector.evaluate(0x1234, 1, 2, 3), TypeError, ()),
        ("evaluate given a ctypes module",
         lambda m: _vector.evaluate(kavendil.load(extension=False)._handle, _host.Request(), _host.Grid(),
                                    _host.Report()), TypeError, ("module", "Handle")),
        ("evaluate given the wrong structures",
         lambda m: _vector.evaluate(kavendil.default_module()._handle, _host.Grid(), _host.Grid(), _host.Report()),
         TypeError, ("request", "bytes")),
        ("one given an address", lambda m: _vector.one(0x1234, 2, 2, 0, 0, 300.0, 0.79, 0.21), TypeError, ()),
    )

# Inputs the friendly functions take, each as the call and its expected value
# from another call (the tolerance of the sum, ints, lists, the empty arrays
# the ctypes loop once refused).
ACCEPTED = (
    ("z off 1 by less than 1e-6", plain("cp", 300.0, (0.79, 0.2100009)), lambda m: m.cp(300.0, (0.79, 0.2100009))),
    ("z of ints", plain("cp", 300, (1, 0)), lambda m: m.cp(300.0, (1.0, 0.0))),
    ("z a list", plain("enthalpy", 290.0, [0.79, 0.21]), lambda m: m.enthalpy(290.0, (0.79, 0.21))),
    ("one T, pairs of z", plain("cp", 300.0, [(0.79, 0.21), (1, 0)]),
     lambda m: [m.cp(300.0, (0.79, 0.21)), m.cp(300.0, (1.0, 0.0))]),
    ("an empty list", plain("cp", [], AIR), lambda m: []),
)
if numpy is not None:
    ACCEPTED += (
        ("an empty 2-d array", plain("cp", numpy.zeros((0, 3)), AIR), lambda m: numpy.zeros((0, 3))),
        ("an empty 2-d composition", plain("cp", 300.0, numpy.zeros((2, 0, 2))), lambda m: numpy.zeros((2, 0))),
    )

# Calls that give exactly one RangeWarning: (what, call, words of its
# constant text, how many states lie outside, the first of them, its index).
WARNED = (
    ("cp at 1500 K", plain("cp", 1500.0, AIR), ("cp", "250 K to 1100 K (ideal gas)"), 1, 1500.0, ()),
    ("cp near 0 K", plain("cp", 5.0, AIR), ("cp", "250 K to 1100 K"), 1, 5.0, ()),
    ("enthalpy of a list", plain("enthalpy", [200.0, 280.0, 400.0], AIR), ("enthalpy", "250 K to 300 K"), 2,
     200.0, (0,)),
    ("viscosity of air", plain("viscosity", 85.0, AIR),
     ("viscosity", "63 K to 80 K for nitrogen, 55 K to 90 K for oxygen (liquid)"), 1, 85.0, ()),
    ("cv in mass units", plain("cv", 1200.0, AIR, basis="mass"), ("cv", "250 K to 1100 K"), 1, 1200.0, ()),
)
if numpy is not None:
    WARNED += (
        ("cp of pairs, one T outside inside", plain("cp", *air_at_300(T_at=(777, 1500.0))), ("cp",), 1, 1500.0,
         (777,)),
        ("cp of one pair, one T outside inside", plain("cp", air_at_300(T_at=(778, 200.0))[0], AIR), ("cp",), 1,
         200.0, (778,)),
    )
# Calls that warn of nothing: inside the range, or outside it only for a
# component absent or not summed over.
UNWARNED = (
    ("cp at 300 K", plain("cp", 300.0, AIR)),
    ("oxygen's viscosity at 85 K", plain("viscosity", 85.0, (0.0, 1.0))),
    ("viscosity over nitrogen only", plain("viscosity", 85.0, (1.0, 0.0), count=0)),
    ("air's viscosity over nitrogen only", plain("viscosity", 79.0, AIR, count=1)),
    ("molar mass", plain("molar_mass", AIR)),
)


class Refusals(unittest.TestCase):
    def test_good_inputs_and_warnings(self):
        modules = [kavendil.default_module(), kavendil.load(extension=False)]
        for module in modules:
            for what, call, expected in ACCEPTED:
                with self.subTest(what, extension=module.uses_extension):
                    with warnings.catch_warnings():
                        warnings.simplefilter("error")
                        got = call(module)
                    self.assertEqual(got.tolist() if hasattr(got, "tolist") else got, (
                        lambda e: e.tolist() if hasattr(e, "tolist") else e)(expected(module)))
            for what, call, words, count, T, index in WARNED:
                with self.subTest(what, extension=module.uses_extension):
                    with warnings.catch_warnings(record=True) as caught:
                        warnings.simplefilter("always")
                        call(module)
                    self.assertEqual([type(w.message) for w in caught], [kavendil.RangeWarning])
                    self.assertTrue(issubclass(kavendil.RangeWarning, UserWarning))
                    self.assertEqual(caught[0].filename, __file__)  # the caller's line
                    warning = caught[0].message
                    for word in words:
                        self.assertIn(word, str(warning))
                    self.assertEqual((warning.count, warning.T, warning.index), (count, T, index))
            for what, call in UNWARNED:
                with self.subTest(what, extension=module.uses_extension):
                    with warnings.catch_warnings():
                        warnings.simplefilter("error")
                        call(module)

    def test_each_bad_input_is_refused_by_name(self):
        for module in (kavendil.default_module(), kavendil.load(extension=False)):
            self.refused_by(module)

    def refused_by(self, module):
        for what, call, exception, words in REFUSALS:
            with self.subTest(what, extension=module.uses_extension):
                with self.assertRaises(exception) as raised, warnings.catch_warnings():
                    warnings.simplefilter("ignore", kavendil.RangeWarning)
                    call(module)
                self.assertIs(type(raised.exception), exception)
                for word in words:
                    self.assertIn(word, str(raised.exception))
        for what, call, words in NAMED:
            with self.subTest(what, extension=module.uses_extension):
                with self.assertRaises(ValueError) as raised, warnings.catch_warnings():
                    warnings.simplefilter("ignore", kavendil.RangeWarning)
                    call(module)
                self.assertIs(type(raised.exception), ValueError)
                self.assertTrue(str(raised.exception).startswith(words[0]), str(raised.exception))
                for word in words[1:]:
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
    def test_a_bare_name_loads_the_file_in_the_current_folder(self):
        # The file checked is the file loaded and reported: the one in the
        # current folder, by its absolute path, not one found on a search path.
        if not sys.platform.startswith("linux"):
            self.skipTest("reads /proc/self/maps")
        import shutil

        with tempfile.TemporaryDirectory() as scratch:
            shutil.copy(kavendil.default_module().path, os.path.join(scratch, kavendil.MODULE_FILE_NAME))
            package_parent = os.path.dirname(os.path.dirname(os.path.abspath(kavendil.__file__)))
            script = ("import sys; sys.path.remove(''); sys.path.insert(0, %r); import kavendil; "
                      "m = kavendil.default_module(); print(m.path); "
                      "print(any(l.rstrip().endswith(m.path) for l in open('/proc/self/maps')))" % package_parent)
            env = dict(os.environ, KAVENDIL_MODULE=kavendil.MODULE_FILE_NAME, LD_LIBRARY_PATH=os.path.dirname(
                kavendil.default_module().path))
            out = subprocess.run([sys.executable, "-c", script], cwd=scratch, env=env, check=True,
                                 stdout=subprocess.PIPE, universal_newlines=True).stdout.split()
            self.assertEqual(out, [os.path.join(os.path.realpath(scratch), kavendil.MODULE_FILE_NAME), "True"])

    def test_a_library_that_is_not_kavendil(self):
        import _ctypes

        other = getattr(_ctypes, "__file__", None)
        if other is None:
            self.skipTest("_ctypes is built into this interpreter: no other library at hand")
        for extension in (True, False):
            with self.subTest(extension=extension):
                with self.assertRaises(kavendil.ModuleLoadError) as raised:
                    kavendil.load(other, extension=extension)
                self.assertIn(other, str(raised.exception))
                self.assertIn("XT48IF_", str(raised.exception))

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
