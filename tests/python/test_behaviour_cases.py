"""The behaviour table every front end runs (tests/behaviour/cases.txt, its
format at its top): each case through the plain functions, with the verdict
and the message the evaluator gives. Every case runs three ways: one state
as floats and a tuple (the extension's call in C where it is built), z as a
list (the package's grid of one state) and through ctypes, without the
extension. KAVENDIL_BEHAVIOUR_CASES names another table."""

import math
import os
import unittest
import warnings

import kavendil

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.environ.get("KAVENDIL_BEHAVIOUR_CASES", os.path.join(HERE, "..", "behaviour", "cases.txt"))
PROPERTIES = {"molar mass": "molar_mass", "enthalpy": "enthalpy", "cp": "cp", "cv": "cv", "viscosity": "viscosity",
              "temperature from enthalpy": "temperature_from_enthalpy"}
COUNTED = ("enthalpy", "viscosity")


def argument(text):
    """A field as a user writes it: a number, or a text in quotes."""
    if len(text) >= 2 and text[0] == text[-1] == "'":
        return text[1:-1]
    return float(text)


def read_cases(path):
    cases = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, start=1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = [f.strip() for f in line.rstrip("\n").split("|")]
            if len(fields) != 8:
                raise ValueError("%s:%d: eight fields expected, got %d" % (path, number, len(fields)))
            cases.append((number, line.strip(), fields))
    return cases


def call(module, fields, z_kind):
    """The case's call of the plain function, or None when Python cannot
    express it (a count for a property that takes none)."""
    prop, T, z1, z2, count, basis = fields[:6]
    name = PROPERTIES[prop]
    count = int(count)
    if name not in COUNTED and count != 2:
        return None
    z = z_kind((argument(z1), argument(z2)))
    function = getattr(module, name)
    if name == "molar_mass":
        return lambda: function(z, basis=basis)
    if name in COUNTED:
        return lambda: function(argument(T), z, count, basis=basis)
    return lambda: function(argument(T), z, basis=basis)


class BehaviourTable(unittest.TestCase):
    def test_every_case_as_the_evaluator_judges_it(self):
        if not os.path.exists(CASES):
            self.skipTest("no behaviour table at %s" % CASES)
        cases = read_cases(CASES)
        self.assertTrue(cases)
        ways = [("one state in C", kavendil.default_module(), tuple),
                ("a grid of one state", kavendil.default_module(), list),
                ("ctypes", kavendil.load(extension=False), tuple)]
        ran = skipped = 0
        for number, text, fields in cases:
            verdict, message = fields[6], fields[7]
            for way, module, z_kind in ways:
                with self.subTest(line=number, case=text, way=way):
                    run = call(module, fields, z_kind)
                    if run is None:
                        skipped += 1
                        continue
                    ran += 1
                    self.judge(run, verdict, message)
        print("\n%s: %d calls run, %d skipped (a count Python's function does not take)" % (CASES, ran, skipped))

    def judge(self, run, verdict, message):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            if verdict == "refused":
                expected = TypeError if message == "*" else ValueError
                with self.assertRaises(expected) as raised:
                    run()
                self.assertIs(type(raised.exception), expected)
                if message != "*":
                    self.assertEqual(str(raised.exception), message)
                return
            value = run()
        self.assertIsInstance(value, float)
        self.assertFalse(math.isnan(value))
        warned = [str(w.message) for w in caught if issubclass(w.category, kavendil.RangeWarning)]
        self.assertEqual(warned, [message] if verdict == "warning" else [])
        self.assertEqual(len(caught), len(warned))  # nothing else said


if __name__ == "__main__":
    unittest.main()
