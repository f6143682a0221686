#!/usr/bin/env bash
# Runs clang-tidy (the repo's .clang-tidy) over the module's sources
# (interface/, properties/) and the host tools (tools/), using the compile
# commands of a build, and the public header on its own as C. Any finding
# fails the run.
# Usage: tools/run-clang-tidy.sh [build-dir]   (default: build/clang, configured
#        with the clang preset when it has no compile_commands.json yet)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/clang}
tidy=${CLANG_TIDY:-clang-tidy}
if [[ ! -f "$build/compile_commands.json" ]]; then
  cmake --preset clang >/dev/null
  build=build/clang
fi

root=$(pwd)
mapfile -t files < <(grep -o '"file": "[^"]*"' "$build/compile_commands.json" |
  sed 's/^"file": "//; s/"$//' |
  grep -E "^$root/(interface|properties|tools)/" | sort -u)
if ((${#files[@]} == 0)); then
  echo "run-clang-tidy: no module or tool sources in $build/compile_commands.json" >&2
  exit 1
fi

echo "== clang-tidy on ${#files[@]} sources and include/kavendil.h"
# clang-tidy counts the diagnostics it suppressed in system headers on
# stderr; only its findings are shown.
lint() {
  local out
  if ! out=$("$@" 2>&1); then
    grep -v 'warnings\? generated\.$' <<<"$out"
    return 1
  fi
}
export -f lint
status=0
printf '%s\n' "${files[@]}" |
  xargs -P 4 -I{} bash -c 'lint "$0" --quiet --warnings-as-errors="*" -p "$1" "$2"' "$tidy" "$build" {} ||
  status=1
lint "$tidy" --quiet --warnings-as-errors='*' include/kavendil.h -- -x c -std=c99 -Iinclude \
  -I"$build/include" || status=1
if ((status != 0)); then
  echo "clang-tidy reported findings" >&2
  exit 1
fi
echo "clang-tidy: no findings"
