"""Runs the package's unittest tables (test_*.py here, but the installed
package's own test_installed.py) against the package on sys.path, e.g. the
build tree's (PYTHONPATH=<build>/python), optionally as if numpy or the
compiled extension were not there:

    run_tests.py [--without numpy] [--without extension] [-k PATTERN]

Exits 0 when every test passed (skips allowed), 1 otherwise.
"""

import argparse
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BLOCKED = {"numpy": ("numpy", "pandas", "xarray"), "extension": ("kavendil._vector",)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--without", action="append", choices=sorted(BLOCKED), default=[])
    parser.add_argument("-k", dest="patterns", action="append", help="only tests matching this substring")
    args = parser.parse_args()
    for what in args.without:
        for name in BLOCKED[what]:
            sys.modules[name] = None  # import raises ImportError, as where it is not installed
    if "numpy" in args.without:
        os.environ["KAVENDIL_EXPECT_NUMPY"] = "0"
    os.environ.pop("KAVENDIL_MODULE", None)
    sys.path.insert(0, HERE)
    import kavendil

    print("kavendil %s from %s; extension %s; numpy %s" % (
        kavendil.__version__, os.path.dirname(kavendil.__file__),
        "used" if kavendil.default_module().uses_extension else "not used",
        "absent" if "numpy" in args.without else "as installed"))
    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = ["*%s*" % p for p in args.patterns]
    suite = unittest.TestSuite()
    for name in sorted(os.listdir(HERE)):
        if name.startswith("test_") and name.endswith(".py") and name != "test_installed.py":
            suite.addTests(loader.loadTestsFromName(name[:-3]))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
