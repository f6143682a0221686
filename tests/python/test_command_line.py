"""python -m kavendil takes kavendil-eval's options and prints what it
prints: the same table, CSV, warnings, refusals and exit status, its
messages after "python -m kavendil:". KAVENDIL_EVAL names the evaluator
(the build tree's tests set it); without it the comparison is skipped."""

import os
import subprocess
import sys
import unittest

import kavendil

EVALUATOR = os.environ.get("KAVENDIL_EVAL")
# Each a command line both take; the table of what users type.
ARGUMENTS = (
    [],
    ["-T", "250:300:25", "--csv"],
    ["-T", "300", "--exact", "--basis", "mass"],
    ["-T", "300", "--digits", "3"],
    ["-T", "60:80:5", "--count", "1", "-z", "1,0"],
    ["-T", "200:1200:100", "-z", "0.5,0.5", "--basis", "mass", "--csv"],
    ["--count", "0", "-T", "290"],
    # Refused, exit 2.
    ["-T", "1:2:0"],
    ["-T", "-5"],
    ["-T", "abc"],
    ["-T", "1:2000000:1"],
    ["-z", "0.9,0.3", "-T", "300"],
    ["-z", "0.79"],
    ["-z", "a,0.2"],
    ["-z", "nan,0.21"],
    # The host library's number syntax, not Python's.
    ["-z", "nan(1),0.21"],
    ["-z", "+0.79,0.21"],
    ["-z", "0.79,1e-400"],
    ["-z", "0.79,0.2_1"],
    ["--count", "3", "-T", "300"],
    ["--count", "x"],
    ["--digits", "0"],
    ["--basis", "volume"],
)


# python -m kavendil through each back end: the extension where there is one,
# and the host library through ctypes, the extension made unimportable.
WITHOUT_EXTENSION = ("import runpy, sys; sys.modules['kavendil._vector'] = None; sys.argv[0] = 'kavendil'; "
                     "runpy.run_module('kavendil', run_name='__main__', alter_sys=True)")
BACK_ENDS = {"extension": [sys.executable, "-m", "kavendil"],
             "ctypes": [sys.executable, "-c", WITHOUT_EXTENSION]}


def run(command):
    done = subprocess.run(command, capture_output=True, timeout=120)
    return (done.returncode, done.stdout.decode("utf-8", "replace"),
            done.stderr.decode("utf-8", "replace"))


class LikeTheEvaluator(unittest.TestCase):
    @unittest.skipUnless(EVALUATOR, "KAVENDIL_EVAL names no evaluator")
    def test_the_same_output_for_the_same_options(self):
        module = kavendil.default_module().path
        for arguments in ARGUMENTS:
            expected = run([EVALUATOR, "--module", module] + arguments)
            for back_end, command in BACK_ENDS.items():
                with self.subTest(arguments=" ".join(arguments), back_end=back_end):
                    got = run(command + ["--module", module] + arguments)
                    said = got[2].replace("python -m kavendil:", "kavendil-eval:")
                    self.assertEqual((got[0], got[1], said), expected)


class TheHostLibrarysSyntax(unittest.TestCase):
    def test_numbers_read_by_the_host_library_through_either_back_end(self):
        cases = (
            (["-z", "nan(1),0.21"], "composition 'nan(1),0.21': z1 is not a number"),
            (["-z", "0.79,\u0663"], "composition '0.79,\u0663': z2 is not a number"),
            (["-z", "0.79,1e-400"], "composition '0.79,1e-400': z2 is beyond the range of a double"),
            (["-z", "0.79,inf"], "-z: z_O2 = inf: not a finite number"),
            (["-T", "infinity"], "-T: T = inf: not a finite number"),
            # Bytes that are not UTF-8 are quoted, not a decoding error.
            ([b"-z", b"0.79,\xff"], "composition '0.79,\ufffd': z2 is not a number"),
            ([b"-T", b"\xff"], "-T: temperature '\ufffd' is not a number"),
        )
        for arguments, message in cases:
            for back_end, command in BACK_ENDS.items():
                with self.subTest(arguments=arguments, back_end=back_end):
                    got = run([os.fsencode(c) for c in command] + [os.fsencode(a) for a in arguments])
                    self.assertEqual(got, (2, "", "python -m kavendil: %s\n" % message))


class Exits(unittest.TestCase):
    def test_lost_output_is_exit_1(self):
        # As `kavendil-eval -T 1:1000000:1 | head -1`: the reader goes away.
        process = subprocess.Popen([sys.executable, "-m", "kavendil", "-T", "1:100000:1"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.assertEqual(process.stdout.read(7), b"module:")
        process.stdout.close()
        err = process.stderr.read().decode()
        process.stderr.close()
        self.assertEqual(process.wait(timeout=300), 1, err)
        self.assertTrue(err.endswith("python -m kavendil: cannot write the output\n"), err)
        self.assertNotIn("Traceback", err)

    def test_usage_errors_are_exit_2(self):
        for arguments in (["--bogus"], ["-T"], ["--digits", "3", "--exact"]):
            with self.subTest(arguments=arguments):
                status, out, err = run([sys.executable, "-m", "kavendil"] + arguments)
                self.assertEqual(status, 2, out + err)
                self.assertTrue(err.startswith("python -m kavendil: "), err)
                self.assertNotIn("Traceback", err)


if __name__ == "__main__":
    unittest.main()
