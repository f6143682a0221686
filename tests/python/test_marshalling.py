"""The package passes the caller's numbers to the module and its result
back unchanged: every value is checked against the export called directly
(raw_export), bit for bit, plus a few values the correlations give exactly."""

import array
import ctypes
import itertools
import math
import unittest

import kavendil
from raw_export import (FRIENDLY_COMPOSITIONS, FRIENDLY_TEMPERATURES, COUNTED, PLAIN_OF, STATE_EXPORTS, bits,
                        enter, quiet, raw)


class PlainFunctions(unittest.TestCase):
    def setUp(self):
        self.raw = raw()
        enter(self, quiet())

    def test_each_state_function_is_its_export(self):
        for name, T, z in itertools.product(STATE_EXPORTS, FRIENDLY_TEMPERATURES, FRIENDLY_COMPOSITIONS):
            counts = (0, 1, 2) if name in COUNTED else (2,)
            for count in counts:
                with self.subTest(export=name, T=T, z=z, count=count):
                    function = getattr(kavendil, PLAIN_OF[name])
                    got = function(T, z, count) if name in COUNTED else function(T, z)
                    self.assertEqual(bits(got), bits(self.raw.state(name, T, z, count)))

    def test_molar_mass_is_its_export(self):
        for z in FRIENDLY_COMPOSITIONS:
            with self.subTest(z=z):
                expected = self.raw.call("XT48IF_PUAVMOLW", [z[0], z[1]], 2, [0.0], [1], 1)[0]
                self.assertEqual(bits(kavendil.molar_mass(z)), bits(expected))

    def test_exact_values(self):
        # Values the correlations give exactly: pure nitrogen's molar mass,
        # cp at 0 K (the constant terms; a raw call, as the plain functions
        # refuse 0 K), H at the reference temperature (273.15 widened from
        # single precision).
        def raw_cp_at_zero(z):
            Y = [0.0]
            kavendil.default_module().XT48IF_PUGHCAPM([0.0, 0.0, z[0], z[1]], 2, Y, [1, 2, 3], 1)
            return Y[0]

        rows = (
            (kavendil.molar_mass((1.0, 0.0)), 28.013),
            (kavendil.molar_mass((0.0, 1.0)), 31.999),
            (raw_cp_at_zero((1.0, 0.0)), 0.03115),
            (raw_cp_at_zero((0.0, 1.0)), 0.028106),
            (kavendil.enthalpy(float.fromhex("0x1.112666p+8"), (0.79, 0.21)), 0.0),
            (kavendil.viscosity(51.5, (0.0, 1.0)), 0.001),
        )
        for got, expected in rows:
            with self.subTest(expected=expected):
                self.assertEqual(got, expected)

    def test_count_defaults_to_two_and_numbers_may_be_ints(self):
        self.assertEqual(kavendil.enthalpy(400.0, (0.79, 0.21)), kavendil.enthalpy(400.0, (0.79, 0.21), 2))
        self.assertEqual(kavendil.viscosity(80.0, (0.79, 0.21)), kavendil.viscosity(80.0, (0.79, 0.21), count=2))
        self.assertEqual(kavendil.cp(300, (1, 0)), kavendil.cp(300.0, (1.0, 0.0)))
        self.assertEqual(kavendil.molar_mass([1, 0]), 28.013)


class RawRoutines(unittest.TestCase):
    """The five routines take the host's vectors and positions, write Y(IOUT)
    and nothing else."""

    X = [-1.0, -1.0, -1.0, -1.0, 400.0, 101325.0, 0.79, 0.21]

    def setUp(self):
        self.raw = raw()
        self.module = kavendil.default_module()

    def test_positions_anywhere_write_only_the_result_cell(self):
        rows = (
            ("XT48IF_PUAVMOLW", [7], 1),
            ("XT48IF_PUAVMOLW", [7], 5),
            ("XT48IF_PUGHCAPM", [5, 6, 7], 2),
            ("XT48IF_PUGHCAPMCV", [5, 1, 7], 3),
            ("XT48IF_PUGENTHM", [5, 6, 7], 4),
            ("XT48IF_PUGVISC", [5, 6, 7], 5),
        )
        for name, IDX, IOUT in rows:
            for count in (-1, 0, 1, 2, 3):
                with self.subTest(export=name, IOUT=IOUT, count=count):
                    Y = [-9.0] * 5
                    getattr(self.module, name)(self.X, count, Y, IDX, IOUT)
                    expected = self.raw.call(name, self.X, count, [-9.0] * 5, IDX, IOUT)
                    self.assertEqual([bits(v) for v in Y], [bits(v) for v in expected])

    def vector_kinds(self):
        """Each kind of vector a caller may pass, made from a list."""
        kinds = {
            "list": list,
            "array('d')": lambda v: array.array("d", v),
            "ctypes": lambda v: (ctypes.c_double * len(v))(*v),
            "memoryview": lambda v: memoryview(array.array("d", v)),
        }
        try:
            import numpy
        except ImportError:
            return kinds
        kinds["numpy"] = lambda v: numpy.array(v, dtype=numpy.float64)
        return kinds

    def test_every_kind_of_vector(self):
        expected = self.raw.call("XT48IF_PUGHCAPM", self.X, 2, [-9.0] * 3, [5, 6, 7], 2)
        kinds = self.vector_kinds()
        inputs = dict(kinds, tuple=tuple)
        for (x_kind, make_x), (y_kind, make_y) in itertools.product(inputs.items(), kinds.items()):
            with self.subTest(X=x_kind, Y=y_kind):
                Y = make_y([-9.0] * 3)
                self.module.XT48IF_PUGHCAPM(make_x(self.X), 2, Y, [5, 6, 7], 2)
                self.assertEqual(list(Y), expected)

    def test_positions_as_a_buffer_of_int64(self):
        Y = [0.0]
        self.module.XT48IF_PUGVISC(self.X, 2, Y, array.array("q", [5, 6, 7]), 1)
        self.assertEqual(Y, self.raw.call("XT48IF_PUGVISC", self.X, 2, [0.0], [5, 6, 7], 1))

    def test_input_and_output_may_be_one_vector(self):
        for name, make in self.vector_kinds().items():
            with self.subTest(vector=name):
                V = make(self.X)
                self.module.XT48IF_PUAVMOLW(V, 2, V, [7], 1)
                self.assertEqual(list(V), self.raw.call("XT48IF_PUAVMOLW", self.X, 2, self.X, [7], 1))

    def test_a_list_keeps_its_other_cells_as_they_were(self):
        # Only Y(IOUT) is written back: the integers around it stay integers.
        Y = [1, 2, 3]
        self.module.XT48IF_PUAVMOLW(self.X, 2, Y, [7], 2)
        self.assertEqual([type(v) for v in Y], [int, float, int])
        self.assertEqual((Y[0], Y[2]), (1, 3))

    def test_ctypes_functions_are_declared(self):
        for name in kavendil.EXPORTS:
            with self.subTest(export=name):
                routine = self.module.routine(name)
                self.assertEqual(len(routine.argtypes), 7)
                self.assertIsNone(routine.restype)


if __name__ == "__main__":
    unittest.main()
