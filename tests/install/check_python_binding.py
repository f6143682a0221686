"""Imports the installed Python package from the folder given as the first
argument, prints the path of the module it loaded (and nothing else) (which must be found with
no help from KAVENDIL_MODULE), checks one exact value, and runs the
installed verification data through it where the tree has that data.

With --without-extension it imports the package as a CPython that cannot
load the compiled extension does (3.8 to 3.10, or a tree built without
it): through the installed host library and ctypes."""

import os
import sys

folder = sys.argv[1]
without_extension = sys.argv[2:] == ["--without-extension"]
if without_extension:
    sys.modules["kavendil._vector"] = None  # import raises ImportError
sys.path.insert(0, folder)
import kavendil  # noqa: E402
from kavendil import _verification  # noqa: E402

print(kavendil.default_module().path)
if without_extension and kavendil.default_module().uses_extension:
    sys.exit("the installed package used its extension, which was hidden")
if kavendil.molar_mass((1.0, 0.0)) != 28.013:
    sys.exit("the installed package gives a wrong molar mass")
if list(kavendil.molar_mass([(1.0, 0.0), (0.0, 1.0)])) != [28.013, 31.999]:
    sys.exit("the installed package gives wrong molar masses for an array")
cases = _verification.default_cases_path()
if os.path.exists(cases):
    report = kavendil.verify()
    if not report.ok:
        sys.exit(report.text())
