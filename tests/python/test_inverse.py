"""The temperature from the enthalpy, by round trips: for h = H(T), the T'
returned has H(T') == h exactly and lies within a few doubles of T (BANDS),
over 10^5 temperatures spread over the range where the enthalpy rises, for
several compositions (fewer without numpy, where each is searched alone)."""

import math
import random
import struct
import unittest

import kavendil
from raw_export import enter, quiet

try:
    import numpy
except ImportError:
    numpy = None

# The module's H is flat over runs of doubles where ulp(H)/H'(T) spans
# several ulps of T: near 0 K, where the doubles are dense, and near the
# peak, where H' goes to 0. The inverse returns the lowest double of such a
# run, so T' lies within (low K, high K, this many doubles) of T:
BANDS = ((200.0, 1000.0, 4), (50.0, 1500.0, 20))
COMPOSITIONS = [(0.79, 0.21), (1.0, 0.0), (0.0, 1.0), (0.3, 0.7)]


def ordinal(t):
    return struct.unpack("<q", struct.pack("<d", t))[0]


class RoundTrips(unittest.TestCase):
    def setUp(self):
        enter(self, quiet())

    def temperatures(self, n):
        rng = random.Random(20261225)
        top = 1561.0  # below the peak of oxygen's H, the lower one
        spread = [rng.uniform(1.0, top) for _ in range(n - 5)]
        return spread + [1.0, 273.1499938964844, 273.15, 250.0, 1500.0]

    def round_trip(self, module, T, z):
        h = module.enthalpy(T, z)
        back = module.temperature_from_enthalpy(h, z)
        return h, back, module.enthalpy(back, z)

    @unittest.skipIf(numpy is None, "numpy is not installed here: the 10^5 round trips need it")
    def test_round_trips_of_arrays(self):
        T = numpy.array(self.temperatures(100000))
        for module in (kavendil.default_module(), kavendil.load(extension=False)):
            for z in COMPOSITIONS if module.uses_extension else COMPOSITIONS[:1]:
                with self.subTest(z=z, extension=module.uses_extension):
                    Ts = T if module.uses_extension else T[:2000]
                    h, back, again = self.round_trip(module, Ts, z)
                    self.assertEqual(numpy.flatnonzero(again != h).tolist(), [])
                    distance = numpy.abs(Ts.view(numpy.int64) - back.view(numpy.int64))
                    for low, high, ulps in BANDS:
                        inside = (Ts >= low) & (Ts <= high)
                        self.assertLessEqual(int(distance[inside].max()), ulps, (low, high))
        # A composition per value, as arrays.
        Z = numpy.array([COMPOSITIONS[i % 4] for i in range(T.size)])
        h, back, again = self.round_trip(kavendil.default_module(), T, Z)
        self.assertTrue(numpy.array_equal(again, h))

    def test_round_trips_one_at_a_time(self):
        for T in self.temperatures(300):
            for z in COMPOSITIONS:
                with self.subTest(T=T, z=z):
                    h, back, again = self.round_trip(kavendil.default_module(), T, z)
                    self.assertIsInstance(back, float)
                    self.assertEqual(again, h)
                    for low, high, ulps in BANDS:
                        if low <= T <= high:
                            self.assertLessEqual(abs(ordinal(back) - ordinal(T)), ulps)

    def test_lists_give_lists(self):
        h = kavendil.enthalpy([280.0, 290.0], (0.79, 0.21))
        self.assertEqual(kavendil.temperature_from_enthalpy(h, (0.79, 0.21)), [280.0, 290.0])


if __name__ == "__main__":
    unittest.main()
