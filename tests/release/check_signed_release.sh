#!/usr/bin/env bash
# check_signed_release.sh SOURCE_DIR UNSIGNED_SET WORK_DIR
# The Windows part of a release made by tools/release.sh with a throwaway
# code-signing certificate and OpenPGP key: the DLL and the evaluator in the
# ZIP and the DLL in the wheel verify against the test CA; SHA256SUMS checks
# and its signature verifies; and the ZIP's DLL without its signature is the
# DLL of the unsigned release in UNSIGNED_SET.
set -euo pipefail
source_dir=$1 unsigned_set=$(cd "$2" && pwd) work=$3
. "$(dirname "$0")/helpers.sh"
command -v osslsigncode >/dev/null || missing "needs osslsigncode (apt-get install osslsigncode)"
rm -rf "$work"
mkdir -p "$work"
make_test_signer "$work/pki"
make_test_gpg_key
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1767225600)}
SOURCE_DATE_EPOCH=$epoch "$source_dir/tools/release.sh" --only windows-x64 --build "$work/build" --out "$work/dist" \
  --sign-pfx "$work/pki/signer.pfx" --sign-password-file "$work/pki/password" --gpg-key "$test_gpg_key" \
  >"$work/release.log" 2>&1 || {
  tail -30 "$work/release.log"
  echo "release.sh failed (log: $work/release.log)"
  exit 1
}
grep -q "Windows binaries: Authenticode-signed" "$work/release.log" || { echo "release.sh does not say it signed"; exit 1; }
cd "$work/dist"
sha256sum -c --quiet SHA256SUMS
gpg --batch --verify SHA256SUMS.asc SHA256SUMS 2>/dev/null || { echo "SHA256SUMS.asc does not verify"; exit 1; }

unpack() { mkdir -p "$2" && (cd "$2" && cmake -E tar xf "$1"); }
unpack "$work/dist"/kavendil-*-windows-x64.zip "$work/zip"
unpack "$work/dist"/kavendil-*-win_amd64.whl "$work/wheel"
unpack "$(ls "$unsigned_set"/kavendil-*-windows-x64.zip)" "$work/unsigned-zip"
for image in "$work"/zip/*/bin/kavendil.dll "$work"/zip/*/bin/kavendil-eval.exe "$work"/wheel/kavendil/kavendil.dll; do
  osslsigncode verify -CAfile "$work/pki/ca.pem" -in "$image" >"$work/verify.log" 2>&1 || {
    cat "$work/verify.log"
    echo "${image#"$work"/}: not signed by the test certificate"
    exit 1
  }
  echo "${image#"$work"/}: signed, verified against the test CA"
done
osslsigncode remove-signature -in "$work"/zip/*/bin/kavendil.dll -out "$work/removed.dll" >/dev/null
cmp "$work/removed.dll" "$work"/unsigned-zip/*/bin/kavendil.dll || {
  echo "the signed release's DLL without its signature is not the unsigned release's DLL"
  exit 1
}
echo "the signed DLL without its signature is the unsigned release's DLL"
