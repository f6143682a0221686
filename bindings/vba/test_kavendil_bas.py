"""Checks the VBA declarations against the C header.

kavendil.bas cannot be run here (no Office), so this compares what can be
compared: every routine that include/kavendil.h declares is declared in the
module with Lib "kavendil.dll", under the same name, with the same arguments
in the same order, and with the VBA type and passing mode that carries the C
type: a pointer to double is ByRef Double, a pointer to int64_t is ByRef
LongLong, a void pointer is ByVal LongPtr. The header path comes from
KAVENDIL_HEADER, else include/kavendil.h of the source tree.
"""

import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = os.environ.get("KAVENDIL_HEADER") or os.path.join(HERE, "..", "..", "include", "kavendil.h")
MODULE = os.path.join(HERE, "kavendil.bas")

# C parameter type -> (passing mode, VBA type).
CARRIED_AS = {
    "const double *": ("ByRef", "Double"),
    "double *": ("ByRef", "Double"),
    "const int64_t *": ("ByRef", "LongLong"),
    "int64_t *": ("ByRef", "LongLong"),
    "const void *": ("ByVal", "LongPtr"),
    "void *": ("ByVal", "LongPtr"),
}


def header_routines(text):
    """name -> [(C type, parameter name)] for every KAVENDIL_API void routine."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    routines = {}
    for match in re.finditer(r"KAVENDIL_API\s+void\s+(\w+)\s*\(([^)]*)\)\s*;", text):
        parameters = []
        for parameter in match.group(2).split(","):
            m = re.fullmatch(r"\s*(.*?)\s*(\w+)\s*", parameter)
            ctype = re.sub(r"\s*\*\s*", " *", m.group(1)).strip()
            parameters.append((ctype, m.group(2)))
        routines[match.group(1)] = parameters
    return routines


def vba_declarations(text):
    """name -> (Sub or Function, [(mode, name, type)]) for kavendil.dll."""
    text = re.sub(r" _\r?\n\s*", " ", text)  # line continuations
    declarations = {}
    pattern = r'^\s*(?:Public\s+|Private\s+)?Declare\s+PtrSafe\s+(Sub|Function)\s+(\w+)\s+Lib\s+"kavendil\.dll"\s*\(([^)]*)\)'
    for match in re.finditer(pattern, text, flags=re.M | re.I):
        arguments = []
        for argument in match.group(3).split(","):
            m = re.fullmatch(r"\s*(ByRef|ByVal)\s+(\w+)\s+As\s+(\w+)\s*", argument, flags=re.I)
            if m is None:
                raise AssertionError("argument without ByRef/ByVal and type: %r" % argument)
            arguments.append(m.groups())
        declarations[match.group(2)] = (match.group(1), arguments)
    return declarations


class DeclarationsMatchTheHeader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(HEADER, encoding="utf-8") as f:
            cls.header = header_routines(f.read())
        with open(MODULE, encoding="utf-8") as f:
            cls.module_text = f.read()
        cls.declared = vba_declarations(cls.module_text)

    def test_the_header_is_understood(self):
        self.assertEqual(len(self.header), 5, sorted(self.header))

    def test_the_same_names(self):
        self.assertEqual(sorted(self.declared), sorted(self.header))

    def test_each_routine_has_the_arguments_of_the_header(self):
        for name, parameters in self.header.items():
            with self.subTest(routine=name):
                kind, arguments = self.declared[name]
                self.assertEqual(kind, "Sub", "the routines return nothing")
                self.assertEqual(len(arguments), len(parameters))
                for (ctype, cname), (mode, vname, vtype) in zip(parameters, arguments):
                    with self.subTest(argument=cname):
                        self.assertEqual(vname, cname)
                        self.assertEqual((mode, vtype), CARRIED_AS[ctype])

    def test_declared_for_64_bit_office(self):
        for line in self.module_text.splitlines():
            if re.match(r"\s*(Public\s+|Private\s+)?Declare\b", line, flags=re.I):
                with self.subTest(line=line[:60]):
                    self.assertRegex(line, r"\bDeclare\s+PtrSafe\b")
        # No 32-bit Long where the DLL reads 64 bits.
        for name, (_, arguments) in self.declared.items():
            for mode, vname, vtype in arguments:
                self.assertNotEqual(vtype.lower(), "long", (name, vname))

    def test_a_worksheet_function_per_property(self):
        for function in ("KAVENDIL_MOLAR_MASS", "KAVENDIL_CP", "KAVENDIL_CV", "KAVENDIL_ENTHALPY", "KAVENDIL_VISCOSITY"):
            with self.subTest(function=function):
                self.assertRegex(self.module_text, r"(?m)^Public Function %s\(" % function)


if __name__ == "__main__":
    unittest.main()
