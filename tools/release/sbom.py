"""Writes an SPDX 2.3 JSON bill of materials beside each package of a release.

    sbom.py --source DIR --epoch SECONDS RELEASE_DIR

For every package in RELEASE_DIR (.tar.gz, .tgz, .deb, .zip, .whl) it writes
<package>.spdx.json: the package with its SHA-256, every regular file in it
with its SHA-1 and SHA-256, and the code of others compiled into those files
(tools/release/components.txt), each with the version of the Debian package
it was built from and its licence. The document's time is SECONDS (the
release's SOURCE_DATE_EPOCH) and its namespace follows from the package's
hash, so the same package gives the same bytes. Standard library only.
"""

from __future__ import annotations

import argparse
import datetime
import gzip
import hashlib
import io
import json
import lzma
import os
import re
import subprocess
import tarfile
import zipfile
from typing import Dict, Iterator, List, Optional, Tuple

PACKAGE_SUFFIXES = (".tar.gz", ".tgz", ".deb", ".zip", ".whl")


def tar_members(data: bytes) -> Iterator[Tuple[str, bytes]]:
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        for member in archive:
            if member.isfile():
                handle = archive.extractfile(member)
                assert handle is not None
                yield member.name, handle.read()


def ar_members(data: bytes) -> Iterator[Tuple[str, bytes]]:
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an ar archive")
    offset = 8
    while offset < len(data):
        header = data[offset:offset + 60]
        name = header[:16].decode().strip().rstrip("/")
        size = int(header[48:58].decode())
        yield name, data[offset + 60:offset + 60 + size]
        offset += 60 + size + (size % 2)


def deb_data(data: bytes) -> bytes:
    for name, member in ar_members(data):
        if name == "data.tar.gz":
            return gzip.decompress(member)
        if name == "data.tar.xz":
            return lzma.decompress(member)
        if name == "data.tar":
            return member
    raise ValueError("no data.tar.gz, .xz or plain data.tar in the .deb")


def package_files(path: str) -> Dict[str, bytes]:
    """The regular files in a package: path inside it -> contents."""
    with open(path, "rb") as handle:
        data = handle.read()
    if path.endswith((".zip", ".whl")):
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            return {i.filename: archive.read(i) for i in archive.infolist() if not i.is_dir()}
    if path.endswith(".deb"):
        data = deb_data(data)
    files = {}
    for name, contents in tar_members(data):
        files[name[2:] if name.startswith("./") else name] = contents
    return files


def read_components(path: str) -> List[Dict[str, str]]:
    components = []
    with open(path) as handle:
        for line in handle:
            if line.strip() and not line.startswith("#"):
                fields = [f.strip() for f in line.split(" | ")]
                files, name, debian, licence, home = fields[:5]
                components.append({"files": files, "name": name, "debian": debian, "licence": licence,
                                   "home": home, "shipped": fields[5:] == ["shipped as is"]})
    return components


def debian_version(package: str) -> Optional[str]:
    try:
        result = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True, text=True)
    except FileNotFoundError:
        return None
    return result.stdout.strip() if result.returncode == 0 and result.stdout.strip() else None


def notice_text(notices: str, name: str) -> str:
    """The first code block under the notices heading that starts with name."""
    found = re.search(r"^#+ %s\b.*?\n```\n(.*?)```" % re.escape(name), notices, re.S | re.M)
    if found is None:
        raise SystemExit("sbom.py: THIRD-PARTY-NOTICES.md has no notice for %s" % name)
    return found.group(1)


def spdx_id(text: str) -> str:
    return re.sub(r"[^A-Za-z0-9.-]+", "-", text).strip("-")


def document(package: str, files: Dict[str, bytes], version: str, created: str,
             components: List[Dict[str, str]], notices: str) -> dict:
    with open(package, "rb") as handle:
        package_hash = hashlib.sha256(handle.read()).hexdigest()
    package_name = os.path.basename(package)
    file_entries = []
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": "SPDXRef-Package"}]
    sha1s = []
    used: Dict[str, Dict[str, str]] = {}
    for index, name in enumerate(sorted(files), 1):
        contents = files[name]
        sha1 = hashlib.sha1(contents).hexdigest()
        sha1s.append(sha1)
        file_id = "SPDXRef-File-%d" % index
        file_entries.append({
            "SPDXID": file_id,
            "fileName": "./" + name,
            "checksums": [{"algorithm": "SHA1", "checksumValue": sha1},
                          {"algorithm": "SHA256", "checksumValue": hashlib.sha256(contents).hexdigest()}],
            "licenseConcluded": "NOASSERTION",
            "copyrightText": "NOASSERTION",
        })
        relationships.append({"spdxElementId": "SPDXRef-Package", "relationshipType": "CONTAINS",
                              "relatedSpdxElement": file_id})
        for component in components:
            if re.search(component["files"], name):
                component_id = "SPDXRef-Component-" + spdx_id(component["name"])
                used[component_id] = component
                # A file of the component's own, shipped as it is, was
                # built from it; a binary of ours links it.
                relationships.append({"spdxElementId": file_id,
                                      "relationshipType": "GENERATED_FROM" if component["shipped"] else "STATIC_LINK",
                                      "relatedSpdxElement": component_id})
    packages = [{
        "SPDXID": "SPDXRef-Package",
        "name": "kavendil",
        "versionInfo": version,
        "packageFileName": package_name,
        "supplier": "Organization: kavendil",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": True,
        "packageVerificationCode": {"packageVerificationCodeValue":
                                    hashlib.sha1("".join(sorted(sha1s)).encode()).hexdigest()},
        "checksums": [{"algorithm": "SHA256", "checksumValue": package_hash}],
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": "MIT",
        "licenseInfoFromFiles": ["NOASSERTION"],
        "copyrightText": "NOASSERTION",
        "primaryPackagePurpose": "LIBRARY",
    }]
    extracted = []
    for component_id, component in sorted(used.items()):
        entry = {
            "SPDXID": component_id,
            "name": component["name"],
            "versionInfo": debian_version(component["debian"]) or "NOASSERTION",
            "downloadLocation": "NOASSERTION",
            "homepage": component["home"],
            "filesAnalyzed": False,
            "licenseConcluded": component["licence"],
            "licenseDeclared": component["licence"],
            "copyrightText": "NOASSERTION",
            "sourceInfo": "built from the Debian package %s" % component["debian"],
        }
        if entry["versionInfo"] != "NOASSERTION":
            entry["externalRefs"] = [{
                "referenceCategory": "PACKAGE-MANAGER",
                "referenceType": "purl",
                "referenceLocator": "pkg:deb/debian/%s@%s" % (component["debian"],
                                                             entry["versionInfo"].replace("+", "%2B")),
            }]
        packages.append(entry)
        for licence in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", component["licence"]):
            if not any(e["licenseId"] == licence for e in extracted):
                extracted.append({"licenseId": licence, "name": component["name"],
                                  "extractedText": notice_text(notices, component["name"])})
    doc = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": package_name,
        "documentNamespace": "https://kavendil.invalid/spdx/%s-%s" % (package_name, package_hash),
        "creationInfo": {"created": created, "creators": ["Tool: kavendil-sbom.py", "Organization: kavendil"]},
        "packages": packages,
        "files": file_entries,
        "relationships": relationships,
    }
    if extracted:
        doc["hasExtractedLicensingInfos"] = extracted
    return doc


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--epoch", required=True, type=int, help="the release's SOURCE_DATE_EPOCH")
    parser.add_argument("release_dir")
    args = parser.parse_args()
    components = read_components(os.path.join(args.source, "tools", "release", "components.txt"))
    with open(os.path.join(args.source, "THIRD-PARTY-NOTICES.md")) as handle:
        notices = handle.read()
    created = datetime.datetime.fromtimestamp(args.epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    for name in sorted(os.listdir(args.release_dir)):
        path = os.path.join(args.release_dir, name)
        if not name.endswith(PACKAGE_SUFFIXES) or not os.path.isfile(path):
            continue
        version = re.match(r"kavendil[-_a-z]*[-_]([0-9][0-9.]*[0-9])", name)
        doc = document(path, package_files(path), version.group(1) if version else "NOASSERTION", created,
                       components, notices)
        with open(path + ".spdx.json", "w") as handle:
            json.dump(doc, handle, indent=1, sort_keys=False)
            handle.write("\n")
        print("sbom.py: %s.spdx.json: %d files, %d components" % (name, len(doc["files"]), len(doc["packages"]) - 1))


if __name__ == "__main__":
    main()
