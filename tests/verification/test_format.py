"""Both readers of the verification data refuse the same malformed files
alike: the C++ library through kavendil-eval --check, and the Python one
through python -m kavendil check. Each gives exit 2, one message naming the
file and the line (no traceback) and reports nothing as passed.

Run by Debian's /usr/bin/python3 with the standard library:

    KAVENDIL_EVAL=... KAVENDIL_MODULE=... /usr/bin/python3 -B -m unittest -v test_format

The table of files is malformed-lines.txt beside this file.
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_SOURCE = os.path.join(HERE, "..", "..", "bindings", "python")
sys.path.insert(0, PACKAGE_SOURCE)
from kavendil import _verification  # noqa: E402

GOOD_CASE = ("XT48IF_PUGHCAPM 2 1,2,3 1 4072c00000000000,0000000000000000,3fe947ae147ae148,"
             "3fcae147ae147ae1 1 * 0")
ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", "L": b"#" * 4097}


def unescape(text):
    out = bytearray()
    chars = iter(text.replace("{H}", _verification.HEADER + "\\n").replace("{C}", GOOD_CASE))
    for c in chars:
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
    environment = dict(os.environ, PYTHONPATH=PACKAGE_SOURCE)
    done = subprocess.run(command, capture_output=True, timeout=120, env=environment)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


class BothReaders(unittest.TestCase):
    evaluator = os.environ.get("KAVENDIL_EVAL")
    module = os.environ.get("KAVENDIL_MODULE")

    def refused(self, path, message):
        """Each reader refuses the file with the message after its name."""
        said = path + message
        with self.assertRaises(_verification.VerificationFileError) as caught:
            _verification.read_file(path)
        self.assertIn(said, str(caught.exception))
        runs = [("python -m kavendil check",
                 [sys.executable, "-m", "kavendil", "check", "--cases", path, "--module", self.module])]
        if self.evaluator:
            runs.append(("kavendil-eval --check", [self.evaluator, "--check", path, "--module", self.module]))
        for who, command in runs:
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

    @unittest.skipUnless(os.environ.get("KAVENDIL_MODULE"), "KAVENDIL_MODULE names no module")
    def test_an_endless_line_is_refused_in_bounded_memory(self):
        # A regular file far longer than a line may be: the evaluator refuses
        # devices such as /dev/zero before reading them.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "endless.txt")
            with open(path, "wb") as out:
                out.write(b"\0" * (64 * _verification.MAX_LINE_BYTES))
            self.refused(path, ":1: a line holds at most %d bytes" % _verification.MAX_LINE_BYTES)

    def test_a_well_formed_file_reads(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "good.txt")
            with open(path, "wb") as out:
                out.write(unescape("# a comment\\n\\t \\n{H}{C} # T = 300 K\\n{C}"))  # no final LF
            data = _verification.read_file(path)
        self.assertEqual([c.line for c in data.cases], [4, 5])


if __name__ == "__main__":
    unittest.main()
