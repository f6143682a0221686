"""The front ends refuse the same malformed files alike: kavendil-eval
--check, and python -m kavendil check, both through the host library's one
reader. Each gives exit 2, one message naming the file and the line (no
traceback) and reports nothing as passed. Also the evaluator's --jobs: the
same report on one thread and on three.

Run by Debian's /usr/bin/python3 with the standard library:

    KAVENDIL_EVAL=... KAVENDIL_MODULE=... KAVENDIL_PYTHON_PATH=<build>/python \\
        /usr/bin/python3 -B -m unittest -v test_format

The table of files is malformed-lines.txt beside this file.
"""

import hashlib
import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON_PATH = os.environ.get("KAVENDIL_PYTHON_PATH", "")
HEADER = "kavendil-verification 1"
MAX_LINE_BYTES = 4096
MAX_FILE_BYTES = 64 * 1024 * 1024
GOOD_CASE = ("XT48IF_PUGHCAPM 2 1,2,3 1 4072c00000000000,0000000000000000,3fe947ae147ae148,"
             "3fcae147ae147ae1 1 * 0")
ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", "L": b"#" * 4097}


def closing_line(before, cases=None):
    """The closing line of a file whose bytes before it are `before`: its
    count of cases, or `cases`."""
    if cases is None:
        cases = sum(1 for line in before.split(b"\n") if line.startswith(b"XT48IF_"))
    return b"end %d %s\n" % (cases, hashlib.blake2b(before, digest_size=32).hexdigest().encode())


def unescape(text):
    out = bytearray()
    chars = iter(text.replace("{H}", HEADER + "\\n").replace("{C}", GOOD_CASE))
    for c in chars:
        if c == "{":  # {E} or {E3}: the closing line of what came before
            token = ""
            for t in chars:
                if t == "}":
                    break
                token += t
            assert token.startswith("E"), token
            out += closing_line(bytes(out), int(token[1:]) if token[1:] else None)
        else:
            out += ESCAPES[next(chars)] if c == "\\" else c.encode("utf-8")
    return bytes(out)


def table():
    rows = []
    with open(os.path.join(HERE, "malformed-lines.txt"), encoding="utf-8") as handle:
        for line in handle:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                name, content, message = line.split("|")
                rows.append((name, unescape(content), unescape(message).decode("utf-8")))
    return rows


def run(command):
    environment = dict(os.environ, PYTHONPATH=PYTHON_PATH)
    done = subprocess.run(command, capture_output=True, timeout=120, env=environment)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def python_reads_with_the_host_library():
    """Whether the package's check hands the file to the host library
    (kvh_verify); a package that still holds a reader of its own knows no
    closing line and is left out."""
    try:
        with open(os.path.join(PYTHON_PATH, "kavendil", "_verification.py"), encoding="utf-8") as handle:
            return "kvh_verify" in handle.read()
    except OSError:
        return False


class EveryFrontEnd(unittest.TestCase):
    evaluator = os.environ.get("KAVENDIL_EVAL")
    module = os.environ.get("KAVENDIL_MODULE")

    def runs(self, path):
        runs = []
        if self.evaluator:
            runs.append(("kavendil-eval --check", [self.evaluator, "--check", path, "--module", self.module]))
        if python_reads_with_the_host_library():
            runs.append(("python -m kavendil check",
                         [sys.executable, "-m", "kavendil", "check", "--cases", path, "--module", self.module]))
        if not runs:
            self.skipTest("KAVENDIL_EVAL names no evaluator")
        return runs

    def refused(self, path, message):
        """Each front end refuses the file with the message after its name."""
        said = path + message
        for who, command in self.runs(path):
            with self.subTest(who):
                status, out, err = run(command)
                self.assertEqual(status, 2, out + err)
                self.assertNotIn("passed", out)
                self.assertNotIn("Traceback", err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn(said, err)

    @unittest.skipUnless(os.environ.get("KAVENDIL_MODULE"), "KAVENDIL_MODULE names no module")
    def test_every_malformed_file_is_refused_alike(self):
        rows = table()
        self.assertGreater(len(rows), 40)
        with tempfile.TemporaryDirectory() as folder:
            for name, content, message in rows:
                with self.subTest(name):
                    path = os.path.join(folder, name + ".txt")
                    with open(path, "wb") as out:
                        out.write(content)
                    self.refused(path, message)

    @unittest.skipUnless(os.path.exists("/dev/zero") and os.environ.get("KAVENDIL_MODULE"),
                         "no /dev/zero or no module")
    def test_a_device_is_refused_before_it_is_read(self):
        self.refused("/dev/zero", ": not a regular file")

    @unittest.skipUnless(os.environ.get("KAVENDIL_MODULE"), "KAVENDIL_MODULE names no module")
    def test_an_endless_line_is_refused_in_bounded_memory(self):
        # A regular file far longer than a line may be: the evaluator refuses
        # devices such as /dev/zero before reading them.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "endless.txt")
            with open(path, "wb") as out:
                out.write(b"\0" * (64 * MAX_LINE_BYTES))
            self.refused(path, ":1: a line holds at most %d bytes" % MAX_LINE_BYTES)

    @unittest.skipUnless(hasattr(os, "mkfifo") and os.environ.get("KAVENDIL_MODULE"), "no FIFOs or no module")
    def test_a_fifo_is_refused_before_it_is_opened(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "fifo.txt")
            os.mkfifo(path)
            self.assertTrue(stat.S_ISFIFO(os.stat(path).st_mode))
            self.refused(path, ": not a regular file")  # opening it would wait for a writer

    @unittest.skipUnless(os.environ.get("KAVENDIL_MODULE"), "KAVENDIL_MODULE names no module")
    def test_a_file_larger_than_the_limit_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "large.txt")
            with open(path, "wb") as out:
                out.truncate(MAX_FILE_BYTES + 1)  # sparse: no disk needed
            self.refused(path, ": larger than %d bytes" % MAX_FILE_BYTES)

    @unittest.skipUnless(os.environ.get("KAVENDIL_MODULE"), "KAVENDIL_MODULE names no module")
    def test_a_well_formed_file_passes(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "good.txt")
            with open(path, "wb") as out:
                out.write(unescape("# a comment\\n\\t \\n{H}{C} # T = 300 K\\n{C}\\n{E}"))
            for who, command in self.runs(path):
                with self.subTest(who):
                    status, out, err = run(command)
                    self.assertEqual(status, 0, out + err)
                    self.assertIn("all 2 cases passed", out)


@unittest.skipUnless(os.environ.get("KAVENDIL_EVAL") and os.environ.get("KAVENDIL_CASES"),
                     "KAVENDIL_EVAL names no evaluator, or KAVENDIL_CASES no data")
class EvaluatorJobs(unittest.TestCase):
    """kavendil-eval --check --jobs N: the dense grids on up to N threads,
    the same report for every N."""

    def check(self, *options):
        return run([os.environ["KAVENDIL_EVAL"], "--check", os.environ["KAVENDIL_CASES"],
                    "--module", os.environ["KAVENDIL_MODULE"]] + list(options))

    def test_one_thread_and_three_give_the_same_report(self):
        one, three = self.check("--jobs", "1"), self.check("--jobs", "3")
        self.assertEqual(one[0], 0, one[1] + one[2])
        self.assertEqual(three, one)
        self.assertEqual(one[1].count("states, every result as expected"), 3, one[1])

    def test_a_count_of_threads_out_of_range_is_refused(self):
        for value, said in (("0", "jobs '0' is outside 1 to 1024"), ("1025", "jobs '1025' is outside"),
                            ("x", "jobs 'x' is not a whole number"), ("", "--jobs")):
            with self.subTest(value):
                status, out, err = self.check("--jobs", value)
                self.assertEqual(status, 2, out + err)
                self.assertIn(said, err)
                self.assertEqual(out, "")

    def test_jobs_belongs_to_check(self):
        status, out, err = run([os.environ["KAVENDIL_EVAL"], "--jobs", "2"])
        self.assertEqual(status, 2, out + err)
        self.assertIn("--jobs needs --check", err)


if __name__ == "__main__":
    unittest.main()
