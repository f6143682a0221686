"""Builds and runs the installed examples by the commands their docs give,
against an installed tree: `cmake --install` into a prefix, the TGZ
unpacked anywhere, or the .deb in /usr.

    documented_commands.py --source SOURCE_DIR --prefix PREFIX --libdir LIBDIR --work DIR

Each command is written below as the docs write it, for /opt/kavendil, and
must occur in its doc file word for word (line continuations and comment
leaders aside), so that a doc that changes fails here. It then runs with
/opt/kavendil/lib as PREFIX/LIBDIR and /opt/kavendil as PREFIX, in a
scratch copy of the installed example, as a normal user: as root, the user
nobody (setpriv), in a folder of its own that it owns (its work, its HOME
and its TMPDIR), with a copy of the installed tree there when nobody cannot
read the tree where it lies (a build under a private folder); otherwise with
the install tree made read-only for the run. A host whose tools are missing
is skipped, saying what to install; under CI=true that fails.
"""

import argparse
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

DOCS = "/opt/kavendil"

# (example, tools it needs, what to install, [(doc file, command), ...],
#  what the last command prints). Doc files are relative to the source tree.
# Commands run in the example's folder; the C++ example's in the folder
# above it, as examples/README.md writes them.
FROM_ABOVE = {"cpp-find-package"}
EXAMPLES = [
    ("c-runtime-load", ["cc"], "gcc", [
        ("examples/c-runtime-load/main.c", "cc -I/opt/kavendil/include -o c-runtime-load main.c -ldl"),
        ("examples/c-runtime-load/main.c", "./c-runtime-load /opt/kavendil/lib/kavendil.so"),
    ], r"H = [0-9.e+-]+ kJ/mol"),
    ("c-link", ["cc"], "gcc", [
        ("examples/README.md",
         "cc -I/opt/kavendil/include -o host main.c /opt/kavendil/lib/kavendil.so -Wl,-rpath,/opt/kavendil/lib"),
        ("examples/README.md", "./host"),
    ], r"air: M = 28\.850060 g/mol"),
    ("fortran", ["gfortran"], "gfortran", [
        ("examples/fortran/main.f90", "gfortran -c /opt/kavendil/share/kavendil/fortran/kavendil.f90"),
        ("examples/fortran/main.f90", "gfortran -o fortran-example main.f90 kavendil.o /opt/kavendil/lib/kavendil.so"
                                      " -Wl,-rpath,/opt/kavendil/lib"),
        ("examples/fortran/main.f90", "./fortran-example"),
    ], r"M = +28\.850060 g/mol"),
    ("cpp-find-package", ["cmake", "c++"], "cmake g++", [
        ("examples/README.md", "cmake -S cpp-find-package -B build -DCMAKE_PREFIX_PATH=/opt/kavendil"),
        ("examples/README.md", "cmake --build build"),
        ("examples/README.md", "build/cpp-find-package"),
    ], r"air at 300 K: H = "),
    ("python", ["python3"], "python3 python3-numpy", [
        ("examples/README.md", "PYTHONPATH=/opt/kavendil/share/kavendil/python python3 properties.py"),
    ], r"M  = 28\.850060 g/mol"),
    ("dotnet", ["mcs", "mono"], "mono-mcs mono-runtime", [
        ("examples/README.md", "mcs Example.cs /opt/kavendil/share/kavendil/dotnet/Kavendil.cs"),
        ("examples/README.md", "cp /opt/kavendil/share/kavendil/dotnet/Kavendil.dll.config Example.exe.config"),
        ("examples/README.md", "LD_LIBRARY_PATH=/opt/kavendil/lib mono Example.exe"),
    ], r"refused: count"),
    ("octave", ["mkoctfile", "octave-cli"], "octave liboctave-dev", [
        ("examples/octave/example.m",
         "mkoctfile --mex -I/opt/kavendil/include /opt/kavendil/share/kavendil/matlab/kavendil_mex.cpp"),
        ("examples/README.md", "KAVENDIL_MODULE=/opt/kavendil/lib/kavendil.so octave-cli --path ."
                               " --path /opt/kavendil/share/kavendil/matlab example.m"),
    ], r"refused: kavendil:badInput"),
    ("pascal", ["fpc"], "fpc", [
        ("examples/pascal/example.pas", "fpc -FU. -Fu/opt/kavendil/share/kavendil/pascal -Fo/opt/kavendil/lib"
                                        " -k-rpath=/opt/kavendil/lib example.pas"),
        ("examples/README.md", "./example"),
    ], r"refused: Count = 3"),
]


def normalized(text):
    """Doc text as one line: continuations and comment leaders joined."""
    text = re.sub(r"\\\n\s*(\*|!|%|//|\{)?\s*", " ", text)
    return re.sub(r"\s+", " ", text)


def substituted(command, prefix, libdir):
    command = re.sub(re.escape(DOCS) + r"/lib(?=[/ ,]|$)", "%s/%s" % (prefix, libdir), command)
    return command.replace(DOCS, prefix)


def readable_by(user, path):
    return subprocess.run(user + ["test", "-r", path]).returncode == 0


def folder_for_nobody(user):
    """A new folder that only nobody (and root) may enter, in the first
    temporary folder nobody can reach: TMPDIR may be private to the runner."""
    for base in dict.fromkeys([tempfile.gettempdir(), "/tmp", "/var/tmp"]):
        if not os.path.isdir(base):
            continue
        own = tempfile.mkdtemp(prefix="kavendil-examples-", dir=base)
        shutil.chown(own, "nobody", "nogroup")
        if subprocess.run(user + ["test", "-w", own, "-a", "-x", own]).returncode == 0:
            return own
        shutil.rmtree(own)
    sys.exit("nobody can reach none of %s, /tmp, /var/tmp" % tempfile.gettempdir())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--libdir", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    prefix = shown = os.path.abspath(args.prefix)
    in_ci = os.environ.get("CI") == "true"
    as_root = os.geteuid() == 0

    docs = {}
    wrong = []
    for _, _, _, commands, _ in EXAMPLES:
        for doc, command in commands:
            if doc not in docs:
                with open(os.path.join(args.source, doc), encoding="utf-8") as f:
                    docs[doc] = normalized(f.read())
            if normalized(command) not in docs[doc]:
                wrong.append("%s does not give: %s" % (doc, command))
    if wrong:
        sys.exit("\n".join(wrong))

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    work = args.work
    user = []
    own = None  # the dropped user's own folder, removed at the end
    env_extra = {}
    if as_root:
        user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        own = folder_for_nobody(user)
        work = os.path.join(own, "work")
        env_extra["TMPDIR"] = os.path.join(own, "tmp")
        for path in (work, env_extra["TMPDIR"]):
            os.makedirs(path)
            shutil.chown(path, "nobody", "nogroup")
        if not readable_by(user, os.path.join(prefix, "include", "kavendil.h")):
            copy = os.path.join(own, "prefix")
            shutil.copytree(prefix, copy, symlinks=True)
            print("nobody cannot read %s: the examples use a copy, %s" % (prefix, copy))
            prefix = copy
    else:  # the install tree read-only for the run, as a system's is
        for folder, _, _ in os.walk(prefix):
            os.chmod(folder, os.stat(folder).st_mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))

    installed = os.path.join(prefix, "share", "doc", "kavendil", "examples")
    failed, skipped = [], []
    try:
        for name, tools, packages, commands, expect in EXAMPLES:
            missing = [t for t in tools if not shutil.which(t)]
            if missing:
                skipped.append("%s: needs %s (apt-get install %s)" % (name, " ".join(missing), packages))
                continue
            above = os.path.join(work, name)
            folder = os.path.join(above, name)
            shutil.copytree(os.path.join(installed, name), folder)
            os.chmod(above, 0o777)
            for path, dirs, files in os.walk(folder):
                for entry in dirs + files:
                    os.chmod(os.path.join(path, entry), 0o777 if entry in dirs else 0o666)
            os.chmod(folder, 0o777)
            env = {k: v for k, v in os.environ.items() if k not in ("KAVENDIL_MODULE", "PYTHONPATH")}
            env.update(env_extra)
            env["HOME"] = folder
            output = ""
            for _, command in commands:
                line = substituted(command, prefix, args.libdir)
                print("+ (%s) %s" % (name, line), flush=True)
                done = subprocess.run(user + ["sh", "-c", line], cwd=above if name in FROM_ABOVE else folder, env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True)
                output = done.stdout
                print(output, end="")
                if done.returncode != 0:
                    failed.append("%s: `%s` exited %d" % (name, line, done.returncode))
                    break
            else:
                if not re.search(expect, output):
                    failed.append("%s: the output does not match %r" % (name, expect))
    finally:
        if own:
            shutil.rmtree(own, ignore_errors=True)
        if not as_root:
            for folder, _, _ in os.walk(prefix):
                os.chmod(folder, os.stat(folder).st_mode | stat.S_IWUSR)

    for line in skipped:
        print(("MISSING (CI=true) " if in_ci else "SKIPPED ") + line)
    if failed:
        sys.exit("\n".join(failed))
    if skipped and in_ci:
        return 1
    print("every example ran as documented against %s%s" % (shown, " as nobody" if as_root else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
