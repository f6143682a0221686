"""Arrays of temperatures: the same bits as the scalar calls, through the
compiled loop and through the ctypes loop, in the kind of array given.
KAVENDIL_EXPECT_NUMPY (1 or 0) says whether this environment has numpy."""

import array
import math
import os
import sys
import unittest

import kavendil
from raw_export import FRIENDLY_COMPOSITIONS, FRIENDLY_TEMPERATURES, COUNTED, PLAIN_OF, STATE_EXPORTS, bits, enter, quiet

try:
    import numpy
except ImportError:
    numpy = None

TEMPERATURE_LIST = list(FRIENDLY_TEMPERATURES) + [200.0 + 0.37 * i for i in range(500)]


def loops():
    """The compiled loop (where the package has it) and the ctypes loop."""
    found = {"ctypes": kavendil.load(extension=False)}
    compiled = kavendil.load()
    if compiled.uses_extension:
        found["compiled"] = compiled
    return found


def scalar_bits(module, function, T, z, count):
    return [bits(function(module, t, z, count)) for t in T]


def call(module, name, T, z, count):
    function = getattr(module, PLAIN_OF[name])
    return function(T, z, count) if name in COUNTED else function(T, z)


class EveryLoopGivesTheScalarBits(unittest.TestCase):
    def setUp(self):
        enter(self, quiet())

    def cases(self):
        for name in STATE_EXPORTS:
            for z in FRIENDLY_COMPOSITIONS:
                for count in (0, 1, 2) if name in COUNTED else (2,):
                    yield name, z, count

    def expected(self, name, z, count):
        scalar = kavendil.load(extension=False)
        return [bits(call(scalar, name, t, z, count)) for t in TEMPERATURE_LIST]

    def test_array_of_doubles_gives_array_of_doubles(self):
        for loop, module in loops().items():
            for name, z, count in self.cases():
                with self.subTest(loop=loop, export=name, z=z, count=count):
                    got = call(module, name, array.array("d", TEMPERATURE_LIST), z, count)
                    self.assertIsInstance(got, array.array)
                    self.assertEqual(got.typecode, "d")
                    self.assertEqual([bits(v) for v in got], self.expected(name, z, count))

    def test_a_list_gives_a_list(self):
        for loop, module in loops().items():
            with self.subTest(loop=loop):
                got = module.enthalpy(TEMPERATURE_LIST, (0.79, 0.21))
                self.assertIsInstance(got, list)
                self.assertEqual([bits(v) for v in got], self.expected("XT48IF_PUGENTHM", (0.79, 0.21), 2))
                for other in (tuple(TEMPERATURE_LIST[:3]), iter(TEMPERATURE_LIST[:3])):
                    self.assertEqual(module.cp(other, (1, 0)), module.cp(TEMPERATURE_LIST[:3], (1, 0)))
                self.assertEqual(module.cv(range(300, 303), (1, 0)), module.cv([300.0, 301.0, 302.0], (1, 0)))

    def test_the_loops_agree_with_each_other_on_awkward_shapes(self):
        compiled = loops().get("compiled")
        if compiled is None:
            self.skipTest("no compiled loop in this package: the ctypes loop alone")
        slow = kavendil.load(extension=False)
        for T in ([], [300.0], memoryview(array.array("d", TEMPERATURE_LIST))[::1]):
            with self.subTest(length=len(T)):
                fast_bits = [bits(v) for v in compiled.viscosity(T, (0.79, 0.21))]
                self.assertEqual(fast_bits, [bits(v) for v in slow.viscosity(T, (0.79, 0.21))])


class Threads(unittest.TestCase):
    def setUp(self):
        enter(self, quiet())

    def test_many_threads_get_the_bits_of_one(self):
        # The compiled loop lets go of the interpreter lock while it runs.
        import threading

        T = array.array("d", TEMPERATURE_LIST * 20)
        for loop, module in loops().items():
            with self.subTest(loop=loop):
                expected = [bits(v) for v in module.viscosity(T, (0.79, 0.21))]
                got = {}

                def work(k):
                    got[k] = [bits(v) for v in module.viscosity(T, (0.79, 0.21))]

                workers = [threading.Thread(target=work, args=(k,)) for k in range(8)]
                for w in workers:
                    w.start()
                for w in workers:
                    w.join()
                self.assertEqual(sorted(got), list(range(8)))
                for k in range(8):
                    self.assertEqual(got[k], expected)


@unittest.skipIf(numpy is None, "numpy is not installed here: the numpy cases do not apply")
class NumpyArrays(unittest.TestCase):
    def setUp(self):
        enter(self, quiet())

    def test_same_shape_float64_and_scalar_bits(self):
        T = numpy.array(TEMPERATURE_LIST[:480]).reshape(8, 4, 15)
        for loop, module in loops().items():
            for name in STATE_EXPORTS:
                with self.subTest(loop=loop, export=name):
                    got = call(module, name, T, (0.79, 0.21), 2)
                    self.assertIsInstance(got, numpy.ndarray)
                    self.assertEqual((got.shape, got.dtype), (T.shape, numpy.float64))
                    expected = [bits(call(module, name, float(t), (0.79, 0.21), 2)) for t in T.ravel()]
                    self.assertEqual([bits(v) for v in got.ravel()], expected)

    def test_other_layouts_and_dtypes(self):
        base = numpy.linspace(100.0, 3000.0, 60)
        rows = {
            "0-d": numpy.array(300.0),
            "strided": base[::3],
            "transposed": base.reshape(6, 10).T,
            "Fortran order": numpy.asfortranarray(base.reshape(6, 10)),
            "read-only": numpy.frombuffer(base.tobytes()),
            "int64": numpy.arange(100, 160, dtype=numpy.int64),
            "float32": base.astype(numpy.float32),
        }
        for what, T in rows.items():
            with self.subTest(what):
                got = kavendil.cp(T, (0.79, 0.21))
                self.assertEqual(got.shape, T.shape)
                expected = numpy.array([kavendil.cp(float(t), (0.79, 0.21)) for t in T.ravel(order="C")])
                self.assertEqual(got.ravel(order="C").tobytes(), expected.tobytes())

    def test_numpy_scalars_are_numbers(self):
        self.assertEqual(kavendil.cp(numpy.float64(300.0), numpy.array([0.79, 0.21])), kavendil.cp(300.0, (0.79, 0.21)))
        self.assertIsInstance(kavendil.cp(numpy.float32(300.0), (0.79, 0.21)), float)

    def test_arrays_of_other_kinds_are_refused(self):
        for T in (numpy.array([True]), numpy.array(["300"]), numpy.array([300j])):
            with self.subTest(dtype=str(T.dtype)):
                with self.assertRaises(TypeError) as raised:
                    kavendil.cp(T, (0.79, 0.21))
                self.assertIn("T", str(raised.exception))


class WhichPathThisEnvironmentTakes(unittest.TestCase):
    def test_numpy_is_there_exactly_when_expected(self):
        expected = os.environ.get("KAVENDIL_EXPECT_NUMPY")
        if expected is None:
            self.skipTest("KAVENDIL_EXPECT_NUMPY is not set")
        self.assertEqual(numpy is not None, expected == "1")

    def test_without_numpy_nothing_imports_it(self):
        if numpy is not None:
            self.skipTest("numpy is installed here")
        kavendil.cp(array.array("d", [300.0]), (0.79, 0.21))
        self.assertIsNone(sys.modules.get("numpy"))


if __name__ == "__main__":
    unittest.main()
