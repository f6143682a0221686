#!/usr/bin/env bash
# check_signed_release.sh SOURCE_DIR UNSIGNED_SET WORK_DIR
# The Windows part of a release made by tools/release.sh with a throwaway
# code-signing certificate, OpenPGP key and minisign key: every DLL and
# program in the ZIP and the wheel verifies against the test CA and not
# against another, and without its signature is the same file of the
# unsigned release in UNSIGNED_SET; every image the release signs is among them; the set
# verifies against both keys' public halves (tools/release/verify.sh), the
# minisign signature's trusted comment naming the version.
set -euo pipefail
source_dir=$1 unsigned_set=$(cd "$2" && pwd) work=$3
. "$(dirname "$0")/helpers.sh"
command -v osslsigncode >/dev/null || missing "needs osslsigncode (apt-get install osslsigncode)"
command -v minisign >/dev/null || missing "needs minisign (apt-get install minisign)"
rm -rf "$work"
mkdir -p "$work"
make_test_signer "$work/pki"
make_test_gpg_key
minisign -G -W -p "$work/minisign.pub" -s "$work/minisign.key" >/dev/null
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1767225600)}
SOURCE_DATE_EPOCH=$epoch "$source_dir/tools/release.sh" --only windows-x64 --build "$work/build" --out "$work/dist" \
  --sign-pfx "$work/pki/signer.pfx" --sign-password-file "$work/pki/password" --gpg-key "$test_gpg_key" \
  --minisign-key "$work/minisign.key" >"$work/release.log" 2>&1 || {
  tail -30 "$work/release.log"
  echo "release.sh failed (log: $work/release.log)"
  exit 1
}
grep -q "Windows binaries: Authenticode-signed" "$work/release.log" || { echo "release.sh does not say it signed"; exit 1; }
gpg --batch --armor --export "$test_gpg_key" >"$work/maker.asc"
"$source_dir/tools/release/verify.sh" --keyring "$work/maker.asc" --minisign-key "$work/minisign.pub" \
  --require openpgp --require minisign "$work/dist" >"$work/verify.log" || {
  cat "$work/verify.log"
  echo "the signed release does not verify against its maker's keys"
  exit 1
}
zip=$(ls "$work/dist"/kavendil-*-windows-x64.zip)
version=${zip##*/kavendil-}
version=${version%-windows-x64.zip}
grep -qxF "trusted comment: kavendil $version: SHA256SUMS of the release files" "$work/dist/SHA256SUMS.minisig" || {
  cat "$work/dist/SHA256SUMS.minisig"
  echo "SHA256SUMS.minisig's trusted comment does not name the version $version"
  exit 1
}
cd "$work/dist"

unpack() { mkdir -p "$2" && (cd "$2" && cmake -E tar xf "$1"); }
unpack "$work/dist"/kavendil-*-windows-x64.zip "$work/signed/zip"
unpack "$work/dist"/kavendil-*-win_amd64.whl "$work/signed/wheel"
unpack "$(ls "$unsigned_set"/kavendil-*-windows-x64.zip)" "$work/unsigned/zip"
unpack "$(ls "$unsigned_set"/kavendil-*-win_amd64.whl)" "$work/unsigned/wheel"
# Another CA, which did not issue the certificate.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/pki/other.key" -out "$work/pki/other.pem" -days 2 \
  -subj "/CN=other CA" 2>/dev/null
# Every Windows image in the packages, found by its name, not by a list.
mapfile -t images < <(cd "$work/signed" && find zip wheel -type f \( -iname '*.dll' -o -iname '*.exe' \) | LC_ALL=C sort)
declare -A shipped
for image in "${images[@]}"; do
  signed=$work/signed/$image
  osslsigncode verify -CAfile "$work/pki/ca.pem" -in "$signed" >"$work/verify.log" 2>&1 || {
    cat "$work/verify.log"
    echo "$image: not signed by the test certificate"
    exit 1
  }
  if osslsigncode verify -CAfile "$work/pki/other.pem" -in "$signed" >/dev/null 2>&1; then
    echo "$image: verified against a CA that did not issue its certificate"
    exit 1
  fi
  rm -f "$work/removed"
  osslsigncode remove-signature -in "$signed" -out "$work/removed" >/dev/null
  cmp "$work/removed" "$work/unsigned/$image" || {
    echo "$image: without its signature it is not the unsigned release's file"
    exit 1
  }
  echo "$image: signed, verified against the test CA and not another; without its signature the unsigned release's"
  shipped[${image##*/}]=1
done
# Each image the release signs is among them: a list that names a file the
# packages do not carry signs nothing a user gets.
while IFS= read -r name; do
  [ -n "${shipped[$name]+set}" ] || {
    echo "$name (tools/release/signed-images.txt) is in neither the ZIP nor the wheel"
    exit 1
  }
done < <(grep -v -e '^#' -e '^$' "$source_dir/tools/release/signed-images.txt")
