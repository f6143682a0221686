"""What users see of the package: only public names, the mass basis where a
property has one (the inverse included), invalid="nan", warnings whose text
does not grow the warnings registry and that the filters treat as those of
warnings.warn, data as pandas and xarray hold it,
unaligned arrays, and no import of numpy or pandas the caller did not make."""

import inspect
import math
import os
import re
import subprocess
import sys
import unittest
import warnings

import kavendil
from raw_export import bits, enter, quiet

try:
    import numpy
except ImportError:
    numpy = None
try:
    import pandas
except ImportError:
    pandas = None
try:
    import xarray
except ImportError:
    xarray = None

AIR = (0.79, 0.21)


def modules():
    found = [kavendil.load(extension=False)]
    if kavendil.default_module().uses_extension:
        found.append(kavendil.default_module())
    return found


class PublicNames(unittest.TestCase):
    def test_dir_shows_the_public_names_only(self):
        self.assertEqual(dir(kavendil), sorted(kavendil.__all__))
        for name in kavendil.__all__:
            with self.subTest(name):
                self.assertTrue(hasattr(kavendil, name))
        for name in ("Any", "List", "Optional", "os", "sys", "ctypes", "threading", "warnings"):
            with self.subTest(name):
                self.assertNotIn(name, dir(kavendil))
                self.assertFalse(hasattr(kavendil, name))


class Bases(unittest.TestCase):
    def setUp(self):
        enter(self, quiet())

    def test_mass_basis_is_the_molar_value_per_kilogram(self):
        for module in modules():
            M = module.molar_mass(AIR)
            for function in ("cp", "cv", "enthalpy"):
                with self.subTest(function, extension=module.uses_extension):
                    molar = getattr(module, function)(300.0, AIR)
                    mass = getattr(module, function)(300.0, AIR, basis="mass")
                    self.assertEqual(bits(mass), bits(molar * 1000.0 / M))

    def test_the_inverse_on_the_mass_basis(self):
        for module in modules():
            for T in (100.0, 290.0, 800.0):
                with self.subTest(T=T, extension=module.uses_extension):
                    h = module.enthalpy(T, AIR, basis="mass")
                    back = module.temperature_from_enthalpy(h, AIR, basis="mass")
                    self.assertAlmostEqual(back, T, delta=1e-9 * T)
                    molar = module.temperature_from_enthalpy(module.enthalpy(T, AIR), AIR)
                    self.assertAlmostEqual(back, molar, delta=1e-9 * T)

    def test_no_mass_basis_for_molar_mass_and_viscosity(self):
        for module in modules():
            for call in (lambda: module.molar_mass(AIR, basis="mass"),
                         lambda: module.viscosity(70.0, AIR, basis="mass"),
                         lambda: module.viscosity([70.0, 75.0], AIR, basis="mass")):
                with self.subTest(extension=module.uses_extension):
                    with self.assertRaises(ValueError) as raised:
                        call()
                    self.assertIn("basis = mass", str(raised.exception))


class InvalidAsNaN(unittest.TestCase):
    def test_invalid_states_give_nan_and_one_warning(self):
        T = [300.0, -5.0, math.nan, 310.0, 0.0]
        for module in modules():
            with self.subTest(extension=module.uses_extension):
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    got = module.cp(T, AIR, invalid="nan")
                self.assertEqual([type(w.message) for w in caught], [kavendil.InvalidStateWarning])
                self.assertEqual(caught[0].message.count, 3)
                self.assertTrue(caught[0].message.first.startswith("T[1] = -5 K"), caught[0].message.first)
                self.assertEqual(caught[0].filename, __file__)
                self.assertEqual([bits(v) for v in (got[0], got[3])],
                                 [bits(module.cp(300.0, AIR)), bits(module.cp(310.0, AIR))])
                self.assertTrue(all(math.isnan(v) for v in (got[1], got[2], got[4])))

    def test_a_single_invalid_state(self):
        for module in modules():
            with self.subTest(extension=module.uses_extension):
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    got = module.enthalpy(300.0, (0.9, 0.3), invalid="nan")
                self.assertTrue(math.isnan(got))
                self.assertEqual([type(w.message) for w in caught], [kavendil.InvalidStateWarning])
                with self.assertRaises(ValueError):
                    module.enthalpy(300.0, (0.9, 0.3))

    def test_without_invalid_states_nothing_is_said(self):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            self.assertEqual(kavendil.cp([300.0], AIR, invalid="nan"), [kavendil.cp(300.0, AIR)])


class Warnings(unittest.TestCase):
    def test_the_text_is_constant_and_the_registry_does_not_grow(self):
        # Under the default filters a warning is shown once per text and line:
        # a text holding the temperature would add an entry per call.
        for module in modules():
            with self.subTest(extension=module.uses_extension):
                with warnings.catch_warnings(record=True) as caught:
                    warnings.resetwarnings()
                    warnings.simplefilter("default")
                    registry = globals().setdefault("__warningregistry__", {})
                    registry.clear()
                    for k in range(200):
                        module.cp(1200.0 + k, AIR)
                        module.cp([1200.0 + k, 300.0], AIR)
                self.assertEqual(len(caught), 2)  # one for each line
                self.assertLessEqual(len([key for key in registry if key != "version"]), 2)
                self.assertEqual(caught[0].message.T, 1200.0)

    def test_range_warnings_say_where_and_how_many(self):
        for module in modules():
            with self.subTest(extension=module.uses_extension):
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    module.enthalpy([280.0, 200.0, 400.0, 260.0], AIR)
                    module.enthalpy(200.0, AIR)
                first, second = (w.message for w in caught)
                self.assertEqual(str(first), str(second))
                self.assertEqual((first.count, first.T, first.index), (2, 200.0, (1,)))
                self.assertEqual((second.count, second.T, second.index), (1, 200.0, ()))


class Sites:
    """Out-of-range calls from fixed lines of this module: two sites of cp,
    then cp and cv at one line. The functions are kavendil's or stand-ins
    that call warnings.warn themselves, at the caller's line."""

    def __init__(self, cp, cv):
        self.cp, self.cv = cp, cv
        self.events = []

    def calls(self, log, times=3):
        for _ in range(times):
            before = len(log)
            try:
                self.cp(1500.0, AIR)  # site one
                self.cp(1500.0, AIR)  # site two
                self.cp(1500.0, AIR) + self.cv(1500.0, AIR)
            except Warning as error:
                self.events.append(("raised", type(error), str(error)))
            self.events += [(w.category, str(w.message), w.filename, w.lineno) for w in log[before:]]


def site_line(mark):
    lines, first = inspect.getsourcelines(Sites.calls)
    return first + next(k for k, text in enumerate(lines) if mark in text)


def stand_in(text):
    def call(T, z):
        warnings.warn(kavendil.RangeWarning(text), stacklevel=2)
        return 0.0

    return call


def of_a_list(function):
    """The function called on a list of one temperature, from one line."""
    return lambda T, z: function([T], z)


# CPython's filters when no -W option or PYTHONWARNINGS is given.
PLAIN_FILTERS = [("default", None, DeprecationWarning, "__main__", 0),
                 ("ignore", None, DeprecationWarning, None, 0),
                 ("ignore", None, PendingDeprecationWarning, None, 0),
                 ("ignore", None, ImportWarning, None, 0),
                 ("ignore", None, ResourceWarning, None, 0)]


def plain_filters():
    warnings.filters[:] = PLAIN_FILTERS
    warnings.defaultaction = "default"


def plain_then(*filter_arguments, **keywords):
    def set_up(sites, log):
        plain_filters()
        warnings.filterwarnings(*filter_arguments, **keywords)
        sites.calls(log)

    return set_up


def simple(action):
    def set_up(sites, log):
        warnings.simplefilter(action)
        sites.calls(log)

    return set_up


def recorded_after_filling(sites, log):
    warnings.simplefilter("ignore")
    sites.calls(log)
    with warnings.catch_warnings(record=True) as inner:
        warnings.simplefilter("always")
        sites.calls(inner)
    sites.calls(log)


def plain(sites, log):
    plain_filters()
    sites.calls(log)


def then(change):
    def set_up(sites, log):
        plain(sites, log)
        change()
        sites.calls(log)

    return set_up


def clear_registry():
    globals()["__warningregistry__"].clear()


def delete_registry():
    del globals()["__warningregistry__"]


def default_action_ignore():
    warnings.defaultaction = "ignore"


def error_in_place():
    # Not through filterwarnings: the list changes, its version does not.
    warnings.filters.insert(0, ("error", None, Warning, None, 0))


# (what, set_up(sites, log)): the filters and what changes between calls.
FILTER_CASES = (
    ("CPython's default filters", plain),
    ("simplefilter ignore", simple("ignore")),
    ("simplefilter always", simple("always")),
    ("simplefilter error", simple("error")),
    ("simplefilter once", simple("once")),
    ("simplefilter module", simple("module")),
    ("an error for another category", plain_then("error", category=DeprecationWarning)),
    ("ignored by a message that matches", plain_then("ignore", message="cp: the correlation")),
    ("a message that does not match", plain_then("error", message="nothing like it")),
    ("ignored at one line", plain_then("ignore", category=kavendil.RangeWarning, lineno=site_line("site two"))),
    ("an error in this module", plain_then("error", module=re.escape(__name__))),
    ("an error in another module", plain_then("error", module="elsewhere")),
    ("catch_warnings(record=True) after the sites were decided", recorded_after_filling),
    ("resetwarnings", then(warnings.resetwarnings)),
    ("the registry cleared", then(clear_registry)),
    ("the registry deleted", then(delete_registry)),
    ("defaultaction set to ignore", then(default_action_ignore)),
    ("an error filter put in the list", then(error_in_place)),
)


def what_is_shown(cp, cv, set_up):
    sites = Sites(cp, cv)
    globals().setdefault("__warningregistry__", {}).clear()
    warnings.onceregistry.clear()
    saved = warnings.defaultaction
    try:
        with warnings.catch_warnings(record=True) as log:
            set_up(sites, log)
    finally:
        warnings.defaultaction = saved
    return sites.events


class WarningsAsWarningsWarn(unittest.TestCase):
    def test_what_is_shown_recorded_and_raised_is_that_of_warnings_warn(self):
        # Side by side with a warnings.warn of the same text from the same
        # kind of line, under each filter: the same warnings, lines, counts.
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            kavendil.cp(1500.0, AIR)
            kavendil.cv(1500.0, AIR)
        texts = [str(w.message) for w in caught]
        reference = (stand_in(texts[0]), stand_in(texts[1]))
        functions = [("kavendil.cp", kavendil.cp, kavendil.cv)]
        functions += [("a Module's methods", module.cp, module.cv) for module in modules()]
        for how, cp, cv in functions:
            for wrap in (lambda f: f, of_a_list):
                for what, set_up in FILTER_CASES:
                    with self.subTest(what, functions=how, of_a_list=wrap is of_a_list):
                        self.assertEqual(what_is_shown(wrap(cp), wrap(cv), set_up),
                                         what_is_shown(wrap(reference[0]), wrap(reference[1]), set_up))


@unittest.skipIf(numpy is None, "numpy is not installed here")
class Unaligned(unittest.TestCase):
    def test_an_unaligned_view_gives_the_aligned_bits(self):
        T = numpy.linspace(250.0, 1100.0, 101)
        Z = numpy.tile(AIR, (101, 1))
        raw_T = bytearray(T.nbytes + 1)
        raw_Z = bytearray(Z.nbytes + 3)
        T1 = numpy.frombuffer(raw_T, dtype=numpy.float64, offset=1, count=101)
        Z3 = numpy.frombuffer(raw_Z, dtype=numpy.float64, offset=3, count=202).reshape(101, 2)
        T1[:] = T
        Z3[:] = Z
        self.assertFalse(T1.flags.aligned)
        for module in modules():
            with self.subTest(extension=module.uses_extension):
                self.assertEqual(module.cp(T1, Z3).tobytes(), module.cp(T, Z).tobytes())
                out = module.enthalpy(T1[::2], AIR)
                self.assertEqual(out.tobytes(), module.enthalpy(T[::2], AIR).tobytes())


@unittest.skipIf(pandas is None, "pandas is not installed here (pip install pandas)")
class Pandas(unittest.TestCase):
    def setUp(self):
        enter(self, quiet())

    def test_a_series_gives_a_series_on_its_index(self):
        T = pandas.Series([300.0, 310.0, 320.0], index=["a", "b", "c"], name="T")
        for module in modules():
            with self.subTest(extension=module.uses_extension):
                got = module.cp(T, AIR)
                self.assertIsInstance(got, pandas.Series)
                self.assertEqual(list(got.index), ["a", "b", "c"])
                self.assertEqual([bits(v) for v in got], [bits(module.cp(t, AIR)) for t in T])

    def test_a_frame_of_compositions_a_state_a_row(self):
        frame = pandas.DataFrame({"T": [300.0, 310.0], "z_N2": [0.79, 1.0], "z_O2": [0.21, 0.0]}, index=[10, 20])
        for module in modules():
            with self.subTest(extension=module.uses_extension):
                got = module.cp(frame["T"], frame[["z_N2", "z_O2"]])
                self.assertIsInstance(got, pandas.Series)
                self.assertEqual(list(got.index), [10, 20])
                self.assertEqual([bits(v) for v in got],
                                 [bits(module.cp(300.0, AIR)), bits(module.cp(310.0, (1.0, 0.0)))])
                masses = module.molar_mass(frame[["z_N2", "z_O2"]])
                self.assertIsInstance(masses, pandas.Series)
                self.assertEqual(list(masses), [module.molar_mass(AIR), 28.013])

    def test_a_frame_of_temperatures_gives_a_frame(self):
        T = pandas.DataFrame({"inlet": [300.0, 310.0], "outlet": [400.0, 410.0]})
        got = kavendil.enthalpy(T, AIR)
        self.assertIsInstance(got, pandas.DataFrame)
        self.assertEqual(list(got.columns), ["inlet", "outlet"])
        self.assertEqual(got["outlet"][1], kavendil.enthalpy(410.0, AIR))


@unittest.skipIf(xarray is None, "xarray is not installed here (pip install xarray)")
class Xarray(unittest.TestCase):
    def test_a_data_array_keeps_its_coordinates(self):
        T = xarray.DataArray([[300.0, 310.0], [320.0, 330.0]], dims=("time", "station"),
                             coords={"time": [0, 1], "station": ["a", "b"]}, name="T")
        got = kavendil.cp(T, AIR)
        self.assertIsInstance(got, xarray.DataArray)
        self.assertEqual(got.dims, ("time", "station"))
        self.assertEqual(list(got.coords["station"].values), ["a", "b"])
        self.assertEqual(float(got.sel(time=1, station="b")), kavendil.cp(330.0, AIR))


class ModuleLifetime(unittest.TestCase):
    def test_a_method_outlives_the_name_and_a_dropped_module_is_freed(self):
        import gc
        import weakref

        cp = kavendil.load().cp  # the Module is held by its method alone
        self.assertEqual(cp([300.0], AIR), [kavendil.cp(300.0, AIR)])
        module = kavendil.load()
        gone = weakref.ref(module)
        del module
        gc.collect()
        self.assertIsNone(gone())


class WhatIsImported(unittest.TestCase):
    def run_python(self, code, block=()):
        prelude = "import sys\n" + "".join("sys.modules[%r] = None\n" % name for name in block)
        package_parent = os.path.dirname(os.path.dirname(os.path.abspath(kavendil.__file__)))
        env = dict(os.environ, PYTHONPATH=package_parent)
        return subprocess.run([sys.executable, "-B", "-c", prelude + code], env=env, capture_output=True, text=True,
                              timeout=120)

    def test_without_numpy_the_package_works(self):
        run = self.run_python(
            "import array, kavendil\n"
            "print(kavendil.cp([300.0, 310.0], (0.79, 0.21)) == [kavendil.cp(300.0, (0.79, 0.21)),"
            " kavendil.cp(310.0, (0.79, 0.21))])\n"
            "print(type(kavendil.cp(array.array('d', [300.0]), (0.79, 0.21))).__name__)\n",
            block=("numpy",))
        self.assertEqual(run.stdout.split(), ["True", "array"], run.stderr)

    @unittest.skipIf(numpy is None, "numpy is not installed here")
    def test_numpy_arrays_do_not_import_pandas(self):
        run = self.run_python(
            "import numpy, kavendil\n"
            "kavendil.cp(numpy.full(3, 300.0), numpy.tile((0.79, 0.21), (3, 1)))\n"
            "print('pandas' in sys.modules, 'xarray' in sys.modules)\n")
        self.assertEqual(run.stdout.split(), ["False", "False"], run.stderr)


if __name__ == "__main__":
    unittest.main()
