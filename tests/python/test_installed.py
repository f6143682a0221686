"""The installed package: found by a plain import, its module beside it,
the project's version, the compiled loop where the wheel has one.
run_in_venv.py sets KAVENDIL_EXPECTED_VERSION and KAVENDIL_EXPECT_EXTENSION."""

import os
import shutil
import sys
import tempfile
import unittest

import kavendil


class Installed(unittest.TestCase):
    def test_imported_from_this_environment_with_its_module_beside_it(self):
        package = os.path.dirname(os.path.abspath(kavendil.__file__))
        self.assertTrue(package.startswith(os.path.realpath(sys.prefix)) or package.startswith(sys.prefix), package)
        self.assertNotIn("KAVENDIL_MODULE", os.environ)
        self.assertEqual(kavendil.default_module().path, os.path.join(package, kavendil.MODULE_FILE_NAME))
        self.assertTrue(os.path.exists(os.path.join(package, "py.typed")))

    def test_version_and_extension_as_built(self):
        for variable, value in (
            ("KAVENDIL_EXPECTED_VERSION", kavendil.__version__),
            ("KAVENDIL_EXPECT_EXTENSION", "1" if kavendil.default_module().uses_extension else "0"),
        ):
            with self.subTest(variable):
                if variable not in os.environ:
                    self.skipTest("%s is not set" % variable)
                self.assertEqual(value, os.environ[variable])


class CommandLine(unittest.TestCase):
    def test_version_and_the_table_of_air(self):
        import subprocess

        version = subprocess.run([sys.executable, "-m", "kavendil", "--version"], capture_output=True, text=True)
        self.assertEqual((version.returncode, version.stdout.strip()), (0, "kavendil " + kavendil.__version__))
        look = subprocess.run([sys.executable, "-m", "kavendil", "-T", "300"], capture_output=True, text=True)
        self.assertEqual(look.returncode, 0, look.stderr)
        self.assertIn(kavendil.default_module().path, look.stdout)
        self.assertIn("M [g/mol]", look.stdout)
        self.assertIn(" 28.8501 ", look.stdout)  # six significant digits
        # Marked as the evaluator marks them: air is a gas at 300 K, and named on stderr.
        self.assertIn("2.62326e-05*", look.stdout)
        self.assertIn("0.0292219 ", look.stdout)
        self.assertIn("63 K to 80 K for nitrogen, 55 K to 90 K for oxygen (liquid)", look.stderr)


class Finding(unittest.TestCase):
    """A path given by the caller wins over KAVENDIL_MODULE, which wins over
    the module beside the package."""

    def setUp(self):
        self.built = kavendil.default_module().path
        self.scratch = tempfile.mkdtemp(prefix="kavendil-python-")
        self.addCleanup(shutil.rmtree, self.scratch)
        self.addCleanup(os.environ.pop, "KAVENDIL_MODULE", None)

    def test_order_of_the_places_looked_at(self):
        copy = os.path.join(self.scratch, kavendil.MODULE_FILE_NAME)
        shutil.copy(self.built, copy)
        os.environ["KAVENDIL_MODULE"] = copy
        self.assertEqual(kavendil.load().path, copy)
        self.assertEqual(kavendil.load(self.built).path, self.built)
        self.assertEqual(kavendil.load(self.scratch).path, copy)
        self.assertEqual(kavendil.load(self.scratch).molar_mass((1.0, 0.0)), 28.013)

    def test_a_missing_module_from_the_environment(self):
        missing = os.path.join(self.scratch, "gone.so")
        os.environ["KAVENDIL_MODULE"] = missing
        with self.assertRaises(kavendil.ModuleLoadError) as raised:
            kavendil.load()
        self.assertIn(missing, str(raised.exception))
        self.assertIn("KAVENDIL_MODULE", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
