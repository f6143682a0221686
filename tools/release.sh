#!/usr/bin/env bash
# Builds every package of a release into one folder, with SHA256SUMS over
# the set and an SPDX 2.3 bill of materials per package:
#   kavendil-<v>-linux-x86_64.tar.gz (+ -debug), kavendil_<v>_amd64.deb (+ dbgsym)
#   kavendil-<v>-linux-aarch64.tar.gz (+ -debug), kavendil_<v>_arm64.deb (+ dbgsym)
#   (two builds per processor: the relocatable archives from one for the
#   default prefix, the .debs from one for /usr, the prefix they install into)
#   kavendil-<v>-windows-x64.zip (+ -debug), Authenticode-signed when a
#   certificate is given
#   the wheels: manylinux2014 x86_64 and aarch64, and win_amd64
#   kavendil-<v>.tgz, the npm package with kavendil.wasm, and
#   kavendil-web-<v>.zip, the web page (the wasm preset's build, emscripten)
#   kavendil-<v>.tar.gz, the sources of the commit as the Python sdist, from a git checkout
# The same commit gives the same bytes from any folder, unsigned.
#
# Usage: tools/release.sh [options]
#   --out DIR                 the release folder (build/release/dist); emptied first
#   --build DIR               the build folders' parent (build/release)
#   --only LIST               some of linux-x64,linux-aarch64,windows-x64,wasm,source
#   Authenticode (the images of tools/release/signed-images.txt: kavendil.dll,
#   kavendil_host.dll, kavendil-eval.exe; tools/release/sign-windows.sh):
#   --sign-pfx FILE           PKCS#12 file with the certificate chain and key
#   --sign-password-file FILE its password (or the token's PIN)
#   --sign-pkcs11-module SO   a PKCS#11 module instead (e.g. opensc-pkcs11.so)
#   --sign-pkcs11-cert ID     the certificate on the token (or --sign-certs FILE)
#   --sign-certs FILE         the certificate chain as a PEM file
#   --sign-key ID             the key on the token (pkcs11: URI)
#   --timestamp URL           an RFC 3161 time-stamp server (repeatable)
#   OpenPGP signature over SHA256SUMS (SHA256SUMS.asc):
#   --gpg-key ID              the key to sign with, from $GNUPGHOME: the release
#                             key of keys/README.md, which users check against
#   minisign signature over SHA256SUMS (SHA256SUMS.minisig):
#   --minisign-key FILE       the secret key to sign with, whose public key is
#                             keys/kavendil-release.pub (its password, if
#                             any, from KAVENDIL_MINISIGN_PASSWORD_FILE)
# Each option may also be given in the environment: KAVENDIL_SIGN_PFX,
# KAVENDIL_SIGN_PASSWORD_FILE, KAVENDIL_SIGN_PKCS11_MODULE, KAVENDIL_SIGN_PKCS11_CERT,
# KAVENDIL_SIGN_CERTS, KAVENDIL_SIGN_KEY, KAVENDIL_TIMESTAMP_URL, KAVENDIL_GPG_KEY,
# KAVENDIL_MINISIGN_KEY.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$source_dir/build/release/dist
build=$source_dir/build/release
only=linux-x64,linux-aarch64,windows-x64,wasm,source
timestamps=()
[ -n "${KAVENDIL_TIMESTAMP_URL:-}" ] && timestamps+=("$KAVENDIL_TIMESTAMP_URL")
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2 ;;
    --build) build=$2 ;;
    --only) only=$2 ;;
    --sign-pfx) export KAVENDIL_SIGN_PFX=$2 ;;
    --sign-password-file) export KAVENDIL_SIGN_PASSWORD_FILE=$2 ;;
    --sign-pkcs11-module) export KAVENDIL_SIGN_PKCS11_MODULE=$2 ;;
    --sign-pkcs11-cert) export KAVENDIL_SIGN_PKCS11_CERT=$2 ;;
    --sign-certs) export KAVENDIL_SIGN_CERTS=$2 ;;
    --sign-key) export KAVENDIL_SIGN_KEY=$2 ;;
    --timestamp) timestamps+=("$2") ;;
    --gpg-key) export KAVENDIL_GPG_KEY=$2 ;;
    --minisign-key) export KAVENDIL_MINISIGN_KEY=$2 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "release.sh: unknown option $1 (see --help)" >&2
      exit 2
      ;;
  esac
  shift 2
done
if [ ${#timestamps[@]} -gt 0 ]; then
  KAVENDIL_TIMESTAMP_URL=$(printf '%s\n' "${timestamps[@]}")
  export KAVENDIL_TIMESTAMP_URL
fi
wanted() { case ",$only," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }
say() { echo "== release: $*"; }

# The one time stamp of the set: the commit's, unless given.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || true)
  if [ -z "$SOURCE_DATE_EPOCH" ]; then
    echo "release.sh: no git commit to take the time from: set SOURCE_DATE_EPOCH" >&2
    exit 2
  fi
fi
export SOURCE_DATE_EPOCH
version=$(sed -n 's/^ *VERSION \([0-9][0-9.]*\)$/\1/p' "$source_dir/CMakeLists.txt" | head -1)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
mkdir -p "$out" "$build"
out=$(cd "$out" && pwd)
build=$(cd "$build" && pwd)
find "$out" -mindepth 1 -delete

# configure_build NAME [CMAKE ARGS...]: a release build without the tests.
configure_build() {
  local name=$1
  shift
  say "build $name"
  cmake -S "$source_dir" -B "$build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKAVENDIL_BUILD_TESTS=OFF -DKAVENDIL_WARNINGS_AS_ERRORS=ON "$@" >"$build/$name.configure.log"
  cmake --build "$build/$name"
}
# pack NAME [GENERATORS]: the build's CPack packages (all its generators,
# or those given, e.g. DEB) into the release folder.
pack() {
  local name=$1 generators=()
  [ $# -gt 1 ] && generators=(-G "$2")
  rm -rf "$build/$name/packages"
  say "cpack $name ${2:-}"
  cpack "${generators[@]}" --config "$build/$name/CPackConfig.cmake" -B "$build/$name/packages" \
    >"$build/$name.cpack.log"
  find "$build/$name/packages" -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.deb' -o -name '*.zip' \) \
    -exec cp {} "$out" \;
}

# linux NAME [CMAKE ARGS...]: the archives of a default-prefix build, and
# the .debs of a build for /usr (a default-prefix build makes no .deb).
linux() {
  local name=$1
  shift
  configure_build "$name" "$@"
  pack "$name"
  configure_build "$name-deb" -DCMAKE_INSTALL_PREFIX=/usr "$@"
  pack "$name-deb" DEB
}
if wanted linux-x64; then
  linux linux-x64
  say "wheel linux-x64"
  cmake --build "$build/linux-x64" --target python-wheel
  cp "$build"/linux-x64/python-wheel/dist/kavendil-*.whl "$out"
fi
if wanted linux-aarch64; then
  linux linux-aarch64 -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/aarch64-linux-gnu.cmake"
  cp "$build"/linux-aarch64/python-wheel/kavendil-*.whl "$out"
fi
if wanted windows-x64; then
  configure_build windows-x64 -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake"
  bin=$build/windows-x64/bin
  images=()
  while IFS= read -r name; do
    images+=("$bin/$name")
  done < <(grep -v -e '^#' -e '^$' "$source_dir/tools/release/signed-images.txt")
  names=$(printf '%s\n' "${images[@]##*/}" | paste -sd ' ')
  # Padded to where a signature starts: removing a signature later gives
  # back these bytes (pad_pe.py).
  python3 -B "$source_dir/tools/release/pad_pe.py" "${images[@]}"
  if "$source_dir/tools/release/sign-windows.sh" --check; then
    say "Authenticode-signing $names"
    "$source_dir/tools/release/sign-windows.sh" "${images[@]}"
    signed="Authenticode-signed"
  else
    say "UNSIGNED: no code-signing certificate given: $names are not Authenticode-signed"
    signed="UNSIGNED (no code-signing certificate given)"
  fi
  # The wheel again, with the signed images; the build and the packing
  # must not link anew.
  (cd "$bin" && sha256sum -- "${images[@]##*/}") >"$build/windows-x64.signed.sha256"
  cmake --build "$build/windows-x64" --target python-wheel
  pack windows-x64
  (cd "$bin" && sha256sum --quiet -c "$build/windows-x64.signed.sha256") || {
    echo "release.sh: the build replaced a signed image" >&2
    exit 1
  }
  cp "$build"/windows-x64/python-wheel/kavendil-*.whl "$out"
fi
if wanted wasm; then
  configure_build wasm -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/wasm32-emscripten.cmake"
  for package in "kavendil-$version.tgz" "kavendil-web-$version.zip"; do
    [ -f "$build/wasm/$package" ] || {
      echo "release.sh: the wasm build made no $package (is npm installed?)" >&2
      exit 1
    }
    cp "$build/wasm/$package" "$out"
  done
fi
if wanted source; then
  if git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
    # The sources of the commit as the Python sdist (scikit-build-core's,
    # reproducible from SOURCE_DATE_EPOCH): `pip install` builds it, and
    # cmake builds it as any source archive.
    say "source archive (sdist) of $(git -C "$source_dir" rev-parse --short HEAD)"
    rm -rf "$build/source"
    mkdir -p "$build/source/tree"
    git -C "$source_dir" archive HEAD | tar -x -C "$build/source/tree"
    python3 -B "$source_dir/tools/python_venv.py" --venv "$build/source/venv" \
      --requirement "scikit-build-core>=0.10" -- python -B "$source_dir/bindings/python/build_wheel.py" sdist \
      --source "$build/source/tree" --work "$build/source" >"$build/source.log"
    cp "$build/source/sdist/kavendil-$version.tar.gz" "$out"
  else
    say "no git checkout: no source archive"
  fi
fi

say "bills of materials"
python3 -B "$source_dir/tools/release/sbom.py" --source "$source_dir" --epoch "$SOURCE_DATE_EPOCH" "$out"
say "checksums"
"$source_dir/tools/release/checksums.sh" --version "$version" "$out"
say "done: $out"
(cd "$out" && ls -l)
[ -n "${signed:-}" ] && say "Windows binaries: $signed"
[ -n "${KAVENDIL_GPG_KEY:-}${KAVENDIL_MINISIGN_KEY:-}" ] && say "check it as a user does: tools/release/verify.sh $out"
exit 0
