#!/usr/bin/env bash
# check_conan.sh SOURCE_DIR WORK_DIR
# `conan create` of the recipe at the top of the tree, offline: Conan 2
# from PyPI in a virtual environment made here, CONAN_HOME in WORK_DIR with
# a detected profile and no remote. Its test_package finds kavendil::kavendil
# through CMakeDeps and checks one heat capacity to the bit.
set -euo pipefail
source_dir=$1 work=$2
. "$(dirname "$0")/helpers.sh"
rm -rf "$work"
mkdir -p "$work"
venv_with "$work/venv" 'conan>=2,<3'
export CONAN_HOME=$work/conan-home
conan=$work/venv/bin/conan
"$conan" profile detect >/dev/null 2>&1
# Offline: no remote at all.
for remote in $("$conan" remote list --format=json | "$work/venv/bin/python" -c \
  'import json, sys; print(" ".join(r["name"] for r in json.load(sys.stdin)))'); do
  "$conan" remote remove "$remote"
done
[ "$("$conan" remote list --format=json)" = "[]" ] || { echo "a Conan remote is left"; exit 1; }
"$conan" create "$source_dir" --build=missing -c tools.cmake.cmaketoolchain:generator=Ninja -c tools.build:jobs=4 -c "tools.cmake.cmake_layout:test_folder=$work/test-build" -c tools.cmake.cmaketoolchain:user_presets="" 2>&1 | tee "$work/create.log" |
  tail -15
grep -q "cp(300 K, air) = .*: the expected bits" "$work/create.log" || { echo "test_package did not pass"; exit 1; }
# The package: the header, the module and the CMake package.
package=$(find "$CONAN_HOME/p" -path '*/p/include/kavendil.h' | head -1)
[ -n "$package" ] || { echo "no package with include/kavendil.h in the Conan cache"; exit 1; }
package=$(dirname "$(dirname "$package")")
for pattern in include/kavendil.h 'lib*/kavendil.so' 'lib*/cmake/kavendil/kavendil-config.cmake' licenses/LICENSE; do
  found=$(cd "$package" && find . -path "./$pattern" | head -1)
  [ -n "$found" ] || { echo "not in the package: $pattern ($package)"; ls -R "$package" | head -40; exit 1; }
done
# The module alone, where the build can leave the tools out.
if grep -q KAVENDIL_BUILD_TOOLS "$source_dir/CMakeLists.txt" && [ -n "$(find "$package" -name 'kavendil-eval*')" ]; then
  echo "the package holds the evaluator: the recipe did not build the module alone"
  exit 1
fi
echo "conan create: the package holds the header, the module and the CMake package"
