#!/usr/bin/env bash
# check_sbom.sh SOURCE_DIR RELEASE_DIR WORK_DIR
# The release's SPDX documents: valid SPDX 2.3 to spdx-tools (from PyPI, in
# a virtual environment made here), a broken copy rejected, and each one
# true to its package as unpacked here by the usual tools (check_sbom.py).
set -euo pipefail
source_dir=$1 release=$2 work=$3
. "$(dirname "$0")/helpers.sh"
rm -rf "$work"
mkdir -p "$work"
venv_with "$work/venv" spdx-tools
count=0
for sbom in "$release"/*.spdx.json; do
  "$work/venv/bin/pyspdxtools" --infile "$sbom" >"$work/validate.log" 2>&1 || {
    cat "$work/validate.log"
    echo "$(basename "$sbom"): not valid SPDX"
    exit 1
  }
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "no .spdx.json in $release"; exit 1; }
echo "spdx-tools: all $count documents valid"
# The validator does reject: a file without its checksums.
sbom=$(ls "$release"/*.deb.spdx.json | head -1)
"$work/venv/bin/python" -c '
import json, sys
doc = json.load(open(sys.argv[1]))
del doc["files"][0]["checksums"]
json.dump(doc, open(sys.argv[2], "w"))' "$sbom" "$work/broken.spdx.json"
if "$work/venv/bin/pyspdxtools" --infile "$work/broken.spdx.json" >/dev/null 2>&1; then
  echo "spdx-tools accepted a document whose file has no checksum"
  exit 1
fi
"$work/venv/bin/python" -B "$(dirname "$0")/check_sbom.py" --release "$release" --work "$work/unpacked"
