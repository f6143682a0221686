#!/usr/bin/env bash
# The Debian packages the builds and tests need, written once: .ci/run
# installs them and the README points here.
# Usage: tools/debian-packages.sh            print the list, one package a line
#        tools/debian-packages.sh --install  apt-get install whichever are missing
set -euo pipefail

packages=(
  # The clone itself, and the module, the evaluator and the test suite.
  git cmake ninja-build g++ libgtest-dev libcli11-dev
  # Fortran host, Python binding, pkg-config host; Debian's python3 also runs the
  # verification-case generator and its tests.
  gfortran python3 python3-venv pkg-config
  # The Python package's tests: headers for its compiled loop, numpy for the
  # with-numpy virtual environment when python3 on PATH has none, Java for
  # the Spark session.
  python3-dev python3-numpy openjdk-17-jre-headless
  # Clang with its sanitizer and libFuzzer runtimes, clang-tidy and clang-format.
  clang libclang-rt-14-dev clang-tidy clang-format
  # The Windows build: MinGW-w64 cross compiler, Wine to run its tests, and
  # GoogleTest's sources to build for it; llvm-dlltool for kavendil.lib, lld
  # (with clang, above) for the MSVC-ABI test host, gdb to check the debug link.
  g++-mingw-w64-x86-64-posix wine wine64 googletest llvm lld gdb
  # The Linux aarch64 build: GCC and gfortran cross compilers (with the
  # target's glibc), qemu-user to run its tests; GoogleTest's sources as above.
  g++-aarch64-linux-gnu gfortran-aarch64-linux-gnu qemu-user
  # The aarch64 wheel's Python tables: an arm64 Debian root, unpacked by
  # debootstrap, run under qemu-user.
  debootstrap
  # The benchmarks, built but not run.
  libbenchmark-dev
  # Hosts in other languages, their binding tests and examples: C# under
  # Mono, Free Pascal, Octave and its MEX compiler.
  mono-mcs mono-runtime fpc octave liboctave-dev
  # The Linux release's checks: readelf/objcopy, gdb reading the separate
  # debug information, dpkg-shlibdeps for the .deb's dependencies, GNU tar
  # and gzip for the reproducible archives; lintian and hardening-check
  # (devscripts) for the .deb.
  binutils gdb dpkg-dev tar gzip lintian devscripts
  # `man` for the test that reads the man page as the docs say to.
  man-db
  # Instructions per call of each export (bench/instructions.sh, callgrind).
  valgrind
  # The WebAssembly build (preset wasm): emscripten with binaryen and wabt,
  # Node to test the JavaScript package, Chart.js for the web page, and
  # headless Chromium driven by Selenium to test the page.
  emscripten binaryen wabt nodejs libjs-chart.js chromium chromium-driver python3-selenium
  # The release set (tools/release.sh): Authenticode signing of the Windows
  # images, the OpenPGP and minisign signatures over SHA256SUMS, the test's
  # throwaway keys.
  osslsigncode gnupg openssl minisign
)
# npm comes with a Node that is not Debian's (NodeSource's bundles it, and
# Debian's npm package conflicts with that nodejs): only when none is found.
command -v npm >/dev/null || packages+=(npm)

if [[ ${1:-} != --install ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
fi
