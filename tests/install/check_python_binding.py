"""Imports the installed Python package from the folder given as the only
argument, prints the path of the module it loaded (and nothing else) (which must be found with
no help from KAVENDIL_MODULE), checks one exact value, and runs the
installed verification data through it where the tree has that data."""

import os
import sys

sys.path.insert(0, sys.argv[1])
import kavendil  # noqa: E402
from kavendil import _verification  # noqa: E402

print(kavendil.default_module().path)
if kavendil.molar_mass((1.0, 0.0)) != 28.013:
    sys.exit("the installed package gives a wrong molar mass")
cases = _verification.default_cases_path()
if os.path.exists(cases):
    report = kavendil.verify()
    if not report.ok:
        sys.exit(report.text())
