"""Imports the installed Python binding from the folder given as the only
argument, prints the path of the module it loaded (which must be found with
no help from KAVENDIL_MODULE) and checks one exact value."""

import sys

sys.path.insert(0, sys.argv[1])
import kavendil  # noqa: E402

print(kavendil.default_module().path)
if kavendil.molar_mass((1.0, 0.0)) != 28.013:
    sys.exit("the installed binding gives a wrong molar mass")
