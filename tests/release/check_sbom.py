"""Checks each SPDX document of a release against its package.

    check_sbom.py --release DIR --work DIR

Each package is unpacked by the usual tools (dpkg-deb, tar, CMake's zip
reader), not by the code that wrote the documents. Its document must list
exactly the package's regular files with their SHA-256, the package's own
SHA-256, and the code of others that the shipped binaries contain, found
here by what it leaves in them, each with the version of its Debian package
on this machine; no test-only tool may appear.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

# What each component leaves in a binary that contains it.
MARKERS = {
    "CLI11": b"N3CLI5ErrorE",
    "MinGW-w64 runtime": b"Mingw-w64 runtime failure",
    "winpthreads": b"winpthreads",
    "libstdc++": b"St9exception",
    "Ryu": b"ryu/d2s",
    # log(2)'s low part in the table of musl's pow, as a little-endian double
    "musl": struct.pack("<d", float.fromhex("0x1.ef35793c76730p-45")),
    "Chart.js": b"Chart.js v",
}
# The files that can carry code of others: native and WebAssembly binaries,
# and JavaScript.
BINARY = (b"\x7fELF", b"MZ", b"\0asm")
TEST_ONLY = re.compile(r"googletest|gtest|gmock|benchmark|spdx|conan", re.I)


def sha256(path):
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def unpack(package, into):
    shutil.rmtree(into, ignore_errors=True)
    os.makedirs(into)
    if package.endswith(".deb"):
        subprocess.run(["dpkg-deb", "-x", package, into], check=True)
    elif package.endswith((".tar.gz", ".tgz")):
        subprocess.run(["tar", "-xzf", package, "-C", into], check=True)
    else:
        subprocess.run(["cmake", "-E", "tar", "xf", os.path.abspath(package)], cwd=into, check=True)
    files = {}
    for root, _, names in os.walk(into):
        for name in names:
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                files[os.path.relpath(path, into).replace(os.sep, "/")] = path
    return files


def debian_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def check(package, work):
    name = os.path.basename(package)
    with open(package + ".spdx.json") as handle:
        doc = json.load(handle)
    problems = []
    unpacked = unpack(package, work)
    listed = {entry["fileName"][2:]: {c["algorithm"]: c["checksumValue"] for c in entry["checksums"]}
              for entry in doc["files"]}
    for path in sorted(set(unpacked) - set(listed)):
        problems.append("%s is in the package but not in its SBOM" % path)
    for path in sorted(set(listed) - set(unpacked)):
        problems.append("%s is in the SBOM but not in the package" % path)
    for path in sorted(set(listed) & set(unpacked)):
        if listed[path].get("SHA256") != sha256(unpacked[path]):
            problems.append("%s: SHA-256 %s in the SBOM, %s in the package" % (path, listed[path].get("SHA256"),
                                                                               sha256(unpacked[path])))
    (main,) = [p for p in doc["packages"] if p["SPDXID"] == "SPDXRef-Package"]
    if main["checksums"] != [{"algorithm": "SHA256", "checksumValue": sha256(package)}]:
        problems.append("the package's own SHA-256 is not %s" % sha256(package))
    if main.get("packageFileName") != name:
        problems.append("packageFileName is %r" % main.get("packageFileName"))

    components = {p["name"]: p for p in doc["packages"] if p["SPDXID"] != "SPDXRef-Package"}
    # Which file the document says holds which component: a binary of ours
    # links it (STATIC_LINK), or a shipped file is its own (GENERATED_FROM).
    file_ids = {entry["fileName"][2:]: entry["SPDXID"] for entry in doc["files"]}
    held = {(r["spdxElementId"], r["relatedSpdxElement"]) for r in doc["relationships"]
            if r["relationshipType"] in ("STATIC_LINK", "GENERATED_FROM")}
    found = set()
    for path, real in sorted(unpacked.items()):
        with open(real, "rb") as handle:
            data = handle.read()
        if not data.startswith(BINARY) and not path.endswith(".js"):
            continue
        # A separate debug file holds no code, only the names and lines of
        # what its binary was built from (CLI11's among them for the
        # evaluator's): the binary itself is the one that contains it.
        if path.endswith(".debug"):
            continue
        in_file = {component for component, marker in MARKERS.items() if marker in data}
        found |= in_file
        for component in sorted(in_file & set(components)):
            if (file_ids.get(path), components[component]["SPDXID"]) not in held:
                problems.append("%s holds %s, which the SBOM does not say" % (path, component))
    for component in sorted(found - set(components)):
        problems.append("%s is compiled into a shipped binary but not listed" % component)
    for component, entry in sorted(components.items()):
        if TEST_ONLY.search(component):
            problems.append("%s is a test-only tool" % component)
        if component in MARKERS and component not in found:
            problems.append("%s is listed but no shipped binary contains it" % component)
        purl = [r["referenceLocator"] for r in entry.get("externalRefs", []) if r["referenceType"] == "purl"]
        debian = re.match(r"pkg:deb/debian/([^@]+)@", purl[0]).group(1) if purl else None
        if debian is None or entry["versionInfo"] != debian_version(debian):
            problems.append("%s: version %s is not its Debian package's" % (component, entry["versionInfo"]))
        if entry["licenseDeclared"] in ("NOASSERTION", "NONE", ""):
            problems.append("%s: no licence" % component)
    linked = {component_id for _, component_id in held}
    for component, entry in components.items():
        if entry["SPDXID"] not in linked:
            problems.append("%s: no shipped file links it" % component)
    print("%s: %d files, components %s" % (name, len(unpacked), ", ".join(sorted(components)) or "none"))
    return ["%s: %s" % (name, p) for p in problems]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--release", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    packages = sorted(os.path.join(args.release, n) for n in os.listdir(args.release)
                      if n.endswith((".deb", ".tar.gz", ".tgz", ".zip", ".whl")))
    problems = []
    for package in packages:
        if not os.path.exists(package + ".spdx.json"):
            problems.append("%s has no SBOM" % os.path.basename(package))
            continue
        problems += check(package, args.work)
    if not any(p.endswith(".exe") or "windows" in p for p in packages):
        problems.append("no Windows package in the release")
    for kind in (".tgz", "-web-"):
        if not any(kind in os.path.basename(p) for p in packages):
            problems.append("no WebAssembly package (%s) in the release" % kind)
    for problem in problems:
        print("FAIL", problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
