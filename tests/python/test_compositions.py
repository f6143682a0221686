"""Compositions as arrays, broadcast against temperatures by numpy's rules:
the result has the broadcast shape and each value the bits of the export
called directly at that state; basis="mass" divides by the export's own
molar mass. Without numpy, lists of pairs against lists of temperatures."""

import array
import itertools
import pickle
import unittest

import kavendil
from raw_export import bits, enter, quiet, raw

try:
    import numpy
except ImportError:
    numpy = None

AIR = (0.79, 0.21)
PAIRS = [(0.79, 0.21), (1.0, 0.0), (0.0, 1.0), (0.5, 0.5), (0.25, 0.75), (0.9, 0.1)]
TEMPERATURES = [250.0, 273.15, 300.0, 1000.0, 77.0, 64.5]
FUNCTIONS = (("cp", "XT48IF_PUGHCAPM"), ("cv", "XT48IF_PUGHCAPMCV"), ("enthalpy", "XT48IF_PUGENTHM"),
             ("viscosity", "XT48IF_PUGVISC"))


def modules():
    found = [kavendil.load(extension=False)]
    if kavendil.default_module().uses_extension:
        found.append(kavendil.default_module())
    return found


def functions(basis):
    """The functions that have the basis: the viscosity has no mass basis."""
    return [f for f in FUNCTIONS if basis == "molar" or f[0] != "viscosity"]


def expected(exports, name, T, z, basis):
    value = exports.state(name, T, z)
    if basis == "mass":
        molar_mass = exports.call("XT48IF_PUAVMOLW", list(z), 2, [0.0], [1], 1)[0]
        value = value * 1000.0 / molar_mass  # the order kavendil-eval --basis mass uses
    return value


class Broadcasting(unittest.TestCase):
    def setUp(self):
        enter(self, quiet())
        self.raw = raw()

    def check(self, module, T, z, shape, basis):
        """Every function's result against the export at each broadcast state."""
        Tb, zb = numpy.broadcast_arrays(numpy.asarray(T, dtype=float)[..., None], numpy.asarray(z, dtype=float))
        for function, name in functions(basis):
            got = getattr(module, function)(T, z, basis=basis)
            self.assertEqual(numpy.shape(got), shape)
            want = [bits(expected(self.raw, name, float(t), tuple(p), basis))
                    for t, p in zip(Tb[..., 0].ravel(), zb.reshape(-1, 2))]
            self.assertEqual([bits(v) for v in numpy.ravel(got)], want)

    @unittest.skipIf(numpy is None, "numpy is not installed here: the numpy broadcasting table does not apply")
    def test_numpy_broadcasting_table(self):
        T = numpy.array(TEMPERATURES)
        Z = numpy.array(PAIRS)
        rows = (
            # (what, T, z, the result's shape)
            ("one state as arrays", numpy.array(300.0), numpy.array(AIR), ()),
            ("array of T, one pair", T, AIR, (6,)),
            ("a pair per T", T, Z, (6,)),
            ("one T, many pairs", 300.0, Z, (6,)),
            ("outer product", T[:, None], Z[None, :, :], (6, 6)),
            ("column of T against a row of pairs", T[:3, None], Z[:4], (3, 4)),
            ("3-d", T.reshape(2, 3)[None], Z.reshape(2, 3, 2)[:, None], (2, 2, 3)),
            ("strided and transposed", T.reshape(2, 3).T, Z.reshape(2, 3, 2).transpose(1, 0, 2), (3, 2)),
            ("Fortran-ordered pairs", T.reshape(3, 2), numpy.asfortranarray(Z.reshape(3, 2, 2)), (3, 2)),
            ("nested lists of pairs", T[:2], [list(PAIRS[0]), list(PAIRS[1])], (2,)),
            ("int temperatures", numpy.arange(250, 256), Z, (6,)),
            ("empty", numpy.zeros((0, 6)), Z, (0, 6)),
        )
        for module in modules():
            for (what, T_, z, shape), basis in itertools.product(rows, ("molar", "mass")):
                with self.subTest(what, basis=basis, extension=module.uses_extension):
                    self.check(module, T_, z, shape, basis)
                    if not isinstance(T_, numpy.ndarray) and not isinstance(z, numpy.ndarray):
                        continue
                    self.assertIsInstance(module.cp(T_, z), numpy.ndarray)

    @unittest.skipIf(numpy is None, "numpy is not installed here")
    def test_molar_mass_of_an_array_of_pairs(self):
        Z = numpy.array(PAIRS).reshape(3, 2, 2)
        got = kavendil.molar_mass(Z)
        self.assertEqual(got.shape, (3, 2))
        want = [self.raw.call("XT48IF_PUAVMOLW", list(p), 2, [0.0], [1], 1)[0] for p in PAIRS]
        self.assertEqual([bits(v) for v in got.ravel()], [bits(v) for v in want])

    def test_lists_and_buffers_without_numpy(self):
        rows = (
            # (what, T, z, what comes back, the states)
            ("list against pairs", TEMPERATURES, PAIRS, list, list(zip(TEMPERATURES, PAIRS))),
            ("one T against pairs", 300.0, PAIRS, list, [(300.0, p) for p in PAIRS]),
            ("one-element list against pairs", [300.0], PAIRS[:2], list, [(300.0, p) for p in PAIRS[:2]]),
            ("array('d') against pairs", array.array("d", TEMPERATURES), PAIRS, array.array,
             list(zip(TEMPERATURES, PAIRS))),
            ("list against one pair in a list", TEMPERATURES[:3], [AIR], list, [(t, AIR) for t in TEMPERATURES[:3]]),
        )
        for module in modules():
            for (what, T, z, kind, states), basis in itertools.product(rows, ("molar", "mass")):
                with self.subTest(what, basis=basis, extension=module.uses_extension):
                    for function, name in functions(basis):
                        got = getattr(module, function)(T, z, basis=basis)
                        self.assertIsInstance(got, kind)
                        want = [bits(expected(self.raw, name, t, p, basis)) for t, p in states]
                        self.assertEqual([bits(v) for v in got], want)


class Pickling(unittest.TestCase):
    def test_functions_and_modules_pickle_by_path(self):
        for thing in (kavendil.cp, kavendil.temperature_from_enthalpy, kavendil.default_module(),
                      kavendil.load(extension=False)):
            with self.subTest(repr(thing)):
                again = pickle.loads(pickle.dumps(thing))
                if isinstance(thing, kavendil.Module):
                    self.assertEqual((again.path, again.uses_extension), (thing.path, thing.uses_extension))
                    self.assertEqual(again.cp(300.0, AIR), thing.cp(300.0, AIR))
                else:
                    self.assertIs(again, thing)

    def test_a_modules_methods_pickle_with_their_module(self):
        for module in (kavendil.default_module(), kavendil.load(extension=False)):
            with self.subTest(extension=module.uses_extension):
                again = pickle.loads(pickle.dumps(module.enthalpy))
                self.assertEqual(again(290.0, AIR, 1), module.enthalpy(290.0, AIR, 1))


if __name__ == "__main__":
    unittest.main()
