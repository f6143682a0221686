#!/usr/bin/env bash
# Builds and runs every test suite of the project, one CMake workflow each.
# Usage: tools/run-all-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Each workflow starts from a fresh configure, so that no cache of an
# earlier state of this machine (a compiler or package found missing then)
# hides a test, and is bounded in time (seconds, default 20 minutes).
run() {
  echo "== cmake --workflow --preset $1 --fresh"
  timeout "${2:-1200}" cmake --workflow --preset "$1" --fresh
}

# A workflow whose tools are missing is skipped, saying what to install; in
# CI (CI=true) that fails the run instead.
skip() {
  echo "== SKIPPED $1: ${*:2}"
  if [[ ${CI:-} == true ]]; then
    echo "CI=true: every toolchain must be present" >&2
    exit 1
  fi
}

# The module as released, then built with a host's aggressive flags (FMA
# contraction, then fast-math): the bit-exact suite must pass unchanged.
run default
run host-flags
run host-fast-math

# The benchmarks are built, not run (timings belong to a quiet machine), so
# that they keep compiling.
run bench

# Clang with warnings as errors and clang-tidy on its compile commands; the
# whole suite under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer; then the fuzz target against the instrumented module for
# about a minute.
run clang
timeout 600 tools/run-clang-tidy.sh build/clang
run asan
run tsan
run fuzz

# kavendil.dll, cross-built with MinGW-w64, every test run under Wine.
# .ci/run installs the tools; only a machine without them skips this.
windows_tools_missing() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || return 0
  command -v wine >/dev/null || [ -x /usr/lib/wine/wine64 ] || return 0
  [ -f /usr/src/googletest/CMakeLists.txt ] || return 0
  return 1
}
if windows_tools_missing; then
  skip windows-x64 "needs g++-mingw-w64-x86-64-posix, wine64 and googletest" \
    "(apt-get install g++-mingw-w64-x86-64-posix wine wine64 googletest)"
else
  run windows-x64
fi
# kavendil.so for Linux aarch64, cross-built with Debian's GCC, every test run
# under qemu-user. .ci/run installs the tools; only a machine without them
# skips this.
aarch64_tools_missing() {
  command -v aarch64-linux-gnu-g++ >/dev/null || return 0
  command -v qemu-aarch64 >/dev/null || return 0
  [ -f /usr/src/googletest/CMakeLists.txt ] || return 0
  return 1
}
if aarch64_tools_missing; then
  skip linux-aarch64 "needs g++-aarch64-linux-gnu, qemu-user and googletest" \
    "(apt-get install g++-aarch64-linux-gnu gfortran-aarch64-linux-gnu qemu-user googletest)"
else
  run linux-aarch64
fi
# kavendil.wasm, the JavaScript package and the web page, tested under Node
# and headless Chromium. Outside CI a machine without emscripten or Node skips
# this; under CI=true that is a failure.
if ! command -v emcc >/dev/null || ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  skip wasm "needs emscripten, nodejs and npm (tools/debian-packages.sh --install)"
else
  run wasm
fi
# The whole release set, twice from two folders, byte for byte
# (tools/release.sh), its SBOMs validated, the Authenticode and OpenPGP
# signatures made with throwaway keys and checked, the Conan recipe built
# offline. Its tests make their own virtual environments for the tools from
# the package index.
run release-checks 2400
echo "all test suites passed"
