"""`python -m kavendil check` and kavendil.verify() on small data files
written here, on malformed ones, and on the data shipped with the package.
The reader and judge are the host library's (kvh_verify); the package reads
the file (a regular file only, never a FIFO) and reports what it found."""

import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

import kavendil
from raw_export import bits

ONE = "3ff0000000000000"
ZERO = "0000000000000000"
N2_MOLAR_MASS = "%016x" % bits(28.013)
N2_MOLAR_MASS_NEXT = "%016x" % (bits(28.013) + 1)
CP_AT_ZERO = "%016x" % bits(0.03115 + 0.028106)  # both constant terms
FIVE = "%016x" % bits(5.0)

PASSING = """# cases with exact results
kavendil-verification 1

XT48IF_PUAVMOLW 2 3 2 {z},{z},{one},{zero} 4 {mm} 0 # pure nitrogen, 28.013
XT48IF_PUGHCAPM -1 1,2,3 1 {zero},{zero},{one},{one} 1 {cp} 0
XT48IF_PUGVISC 0 1,4,3 3 {one},{one},{one},{one} 3 {zero} 0 # count 0 sums nothing
XT48IF_PUAVMOLW 2 2 1 {five},{one},{zero} X {mm} 0 # Y is X
XT48IF_PUGENTHM 3 1,2,3 2 {one},{one},{one},{one} 2 * 0 # any value, nothing else written
XT48IF_PUAVMOLW 1 1 1 {one},{zero} 1 {mm_next} 3e45798ee2308c3a # within 1e-8
""".format(z=ZERO, zero=ZERO, one=ONE, five=FIVE, mm=N2_MOLAR_MASS, mm_next=N2_MOLAR_MASS_NEXT, cp=CP_AT_ZERO)

GOOD_LINE = "XT48IF_PUAVMOLW 2 1 1 {one},{zero} 1 {mm} 0".format(one=ONE, zero=ZERO, mm=N2_MOLAR_MASS)


def closed(text):
    """The text with its closing line: the count of its cases and the
    BLAKE2b-256 of every byte before that line."""
    cases = sum(1 for line in text.splitlines() if line.startswith("XT48IF_"))
    return text + "end %d %s\n" % (cases, hashlib.blake2b(text.encode(), digest_size=32).hexdigest())


def write(folder, name, text, close=True):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(closed(text) if close else text)
    return path


def check(*args):
    return subprocess.run(
        [sys.executable, "-m", "kavendil", "check"] + list(args), capture_output=True, text=True, timeout=600
    )


class SmallFiles(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        self.folder = self.scratch.name

    def test_all_pass(self):
        path = write(self.folder, "pass.txt", PASSING)
        run = check("--cases", path)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        for threads in (1, 4):
            with self.subTest(threads=threads):
                from kavendil import _verification

                report = _verification.run_file(kavendil.default_module(), path, threads=threads)
                self.assertTrue(report.ok)
                self.assertEqual((report.cases, report.passed, report.failed), (6, 6, 0))
        report = kavendil.verify(cases=path)
        self.assertTrue(report.ok)
        self.assertEqual(report.cases, 6)

    def test_a_wrong_result_fails(self):
        text = PASSING + GOOD_LINE.replace(N2_MOLAR_MASS, N2_MOLAR_MASS_NEXT) + "\n"
        path = write(self.folder, "fail.txt", text)
        run = check("--cases", path)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("10", run.stdout)  # the line of the failing case
        report = kavendil.verify(cases=path)
        self.assertFalse(report.ok)
        self.assertEqual((report.cases, report.failed), (7, 1))

    def test_a_file_cut_short_is_refused(self):
        whole = closed(PASSING)
        for cut in (len(whole) - 3, len(whole) - 70, whole.index("XT48IF_PUGHCAPM"), len("kavendil-verif")):
            with self.subTest(cut=cut):
                path = os.path.join(self.folder, "cut.txt")
                with open(path, "w", encoding="utf-8", newline="\n") as out:
                    out.write(whole[:cut])
                run = check("--cases", path)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn(path, run.stderr)

    def test_only_a_regular_file_is_read(self):
        if not hasattr(os, "mkfifo"):
            self.skipTest("no FIFOs here")
        fifo = os.path.join(self.folder, "fifo")
        os.mkfifo(fifo)
        for path in (fifo, self.folder):
            with self.subTest(path=path):
                run = check("--cases", path)  # a FIFO with no writer would block a reader
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn(path, run.stderr)

    def test_malformed_files_name_file_and_line(self):
        header = "kavendil-verification 1\n"
        rows = (
            ("no header", GOOD_LINE + "\n", 1),
            ("another version", "kavendil-verification 2\n" + GOOD_LINE + "\n", 1),
            ("seven fields", header + GOOD_LINE.rsplit(" ", 1)[0] + "\n", 2),
            ("a case cut short", header + GOOD_LINE + "\n" + GOOD_LINE[:30] + "\n", 3),
            ("bad hex", header + GOOD_LINE.replace(ONE, "3ff000000000000g") + "\n", 2),
            ("short hex", header + GOOD_LINE.replace(ONE, "3ff0") + "\n", 2),
            ("unknown export", header + GOOD_LINE.replace("PUAVMOLW", "PUAVMOLX") + "\n", 2),
            ("count past int64", header + GOOD_LINE.replace(" 2 1 1 ", " 9223372036854775808 1 1 ") + "\n", 2),
            ("second fraction outside X", header + GOOD_LINE.replace(" 1 1 ", " 2 1 ") + "\n", 2),
            ("result outside Y", header + GOOD_LINE.replace(" 1 " + ONE, " 2 " + ONE) + "\n", 2),
            ("IDX too short", header + "XT48IF_PUGHCAPM 2 1 1 %s,%s 1 %s 0\n" % (ONE, ZERO, ZERO), 2),
        )
        for what, text, line in rows:
            with self.subTest(what):
                path = write(self.folder, "bad.txt", text)
                run = check("--cases", path)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn(path if line is None else "%s:%d" % (path, line), run.stderr)
                self.assertNotIn("passed", run.stdout)

    def test_bad_usage_missing_file_and_unloadable_module(self):
        path = write(self.folder, "pass.txt", PASSING)
        fake = write(self.folder, "fake.so", "not a library")
        for what, args in (
            ("unknown option", ["--bogus"]),
            ("missing file", ["--cases", os.path.join(self.folder, "none.txt")]),
            ("module is no library", ["--cases", path, "--module", fake]),
            ("module missing", ["--cases", path, "--module", os.path.join(self.folder, "none.so")]),
        ):
            with self.subTest(what):
                run = check(*args)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertTrue(run.stderr.strip())


class ShippedData(unittest.TestCase):
    def test_the_shipped_cases_pass(self):
        """`python -m kavendil check` as a user runs it: every case and the
        three dense grids. An installed package (run_in_venv.py and
        run_emulated.py set KAVENDIL_EXPECTED_VERSION) must hold the data;
        the build tree may not have made it yet."""
        from kavendil import _verification

        path = _verification.default_cases_path()
        if not os.path.exists(path):
            if os.environ.get("KAVENDIL_EXPECTED_VERSION"):
                self.fail("the installed package holds no verification data (%s)" % path)
            self.skipTest("this package was built without verification data (%s)" % path)
        run = check()
        self.assertEqual(run.returncode, 0, run.stdout[-3000:] + run.stderr)
        self.assertIn("cases passed", run.stdout)
        self.assertEqual(run.stdout.count("every result as expected"), 3, run.stdout)  # the dense grids


if __name__ == "__main__":
    unittest.main()
