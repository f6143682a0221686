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
    ["--count", "3", "-T", "300"],
    ["--count", "x"],
    ["--digits", "0"],
    ["--basis", "volume"],
)


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


class LikeTheEvaluator(unittest.TestCase):
    @unittest.skipUnless(EVALUATOR, "KAVENDIL_EVAL names no evaluator")
    def test_the_same_output_for_the_same_options(self):
        module = kavendil.default_module().path
        for arguments in ARGUMENTS:
            with self.subTest(arguments=" ".join(arguments)):
                expected = run([EVALUATOR, "--module", module] + arguments)
                got = run([sys.executable, "-m", "kavendil", "--module", module] + arguments)
                said = got[2].replace("python -m kavendil:", "kavendil-eval:")
                self.assertEqual((got[0], got[1], said), expected)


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
