#!/usr/bin/env bash
# check_signed_padding.sh SOURCE_DIR WORK_DIR [UNSIGNED_SET]
# An Authenticode-signed DLL ends with its signature padded with zeros to
# 8 bytes; the padding is covered by no signature, so a changed padding byte
# leaves `osslsigncode verify` passing. SHA256SUMS covers the whole file:
# an image padded and signed as the release does it (pad_pe.py,
# sign-windows.sh, with a throwaway certificate), listed by checksums.sh,
# with its last padding byte changed: osslsigncode still verifies it, and
# `sha256sum -c` and tools/release/verify.sh refuse it. The images: a small
# DLL built here, or with UNSIGNED_SET (a release made by tools/release.sh
# without a certificate) every DLL and program of its Windows ZIP and wheel.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
unsigned_set=${3:-}
. "$(dirname "$0")/helpers.sh"
command -v osslsigncode >/dev/null || missing "needs osslsigncode (apt-get install osslsigncode)"
command -v python3 >/dev/null || missing "needs python3"
command -v gpgv >/dev/null || missing "needs gpgv (apt-get install gpgv)"
rm -rf "$work"
mkdir -p "$work/unsigned"
fail() {
  echo "FAILED: $*"
  exit 1
}

if [ -n "$unsigned_set" ]; then
  unsigned_set=$(cd "$unsigned_set" && pwd)
  for package in "$unsigned_set"/kavendil-*-windows-x64.zip "$unsigned_set"/kavendil-*-win_amd64.whl; do
    [ -f "$package" ] || fail "no Windows ZIP or wheel in $unsigned_set"
    (cd "$work/unsigned" && cmake -E tar xf "$package")
  done
  mapfile -t images < <(find "$work/unsigned" -type f \( -iname '*.dll' -o -iname '*.exe' \) | LC_ALL=C sort)
  [ ${#images[@]} -gt 0 ] || fail "no DLL or program in the Windows packages of $unsigned_set"
else
  compiler=$(command -v x86_64-w64-mingw32-gcc || true)
  [ -n "$compiler" ] || missing "needs x86_64-w64-mingw32-gcc (apt-get install gcc-mingw-w64-x86-64)"
  cat >"$work/tiny.c" <<'EOF'
int __stdcall DllMainCRTStartup(void *module, unsigned reason, void *reserved) { return 1; }
__declspec(dllexport) int tiny(void) { return 1; }
EOF
  "$compiler" -shared -nostdlib -e DllMainCRTStartup -o "$work/unsigned/kavendil.dll" "$work/tiny.c"
  python3 -B "$source_dir/tools/release/pad_pe.py" "$work/unsigned/kavendil.dll"
  images=("$work/unsigned/kavendil.dll")
fi
make_test_gpg_key
gpg --batch --armor --export "$test_gpg_key" >"$work/maker.asc"

# padding FILE: the offset and length of the zeros between the end of the
# signature's PKCS#7 data and the end of the file.
padding() {
  python3 -B - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
optional = pe + 24
directories = optional + (112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96)
table, size = struct.unpack_from("<II", data, directories + 4 * 8)  # the certificate table
der = table + 8  # after WIN_CERTIFICATE's length, revision and type
assert data[der] == 0x30 and data[der + 1] == 0x82, "not a PKCS#7 SEQUENCE with a two-byte length"
end = der + 4 + (data[der + 2] << 8 | data[der + 3])
assert table + size == len(data), "the certificate table does not end the file"
assert data[end:] == bytes(len(data) - end), "the bytes after the signature are not zeros"
print(end, len(data) - end)
EOF
}
# check_image UNSIGNED SET: the image signed into the new folder SET,
# listed there, then its last padding byte changed.
check_image() {
  local unsigned=$1 set=$2 name=${1##*/} attempt pad_offset pad_length last status
  mkdir -p "$set"
  # Signatures from different certificates differ in length: a new
  # throwaway certificate until the signature leaves some padding (one try
  # in eight leaves none).
  for attempt in $(seq 1 16); do
    rm -rf "$work/pki"
    make_test_signer "$work/pki"
    cp "$unsigned" "$set/$name"
    KAVENDIL_SIGN_PFX=$work/pki/signer.pfx KAVENDIL_SIGN_PASSWORD_FILE=$work/pki/password SOURCE_DATE_EPOCH=1767225600 \
      "$source_dir/tools/release/sign-windows.sh" "$set/$name"
    read -r pad_offset pad_length < <(padding "$set/$name")
    [ "$pad_length" -gt 0 ] && break
  done
  [ "$pad_length" -gt 0 ] || fail "$name: no signature of 16 left any padding"
  echo "signed $name: $pad_length bytes of padding at offset $pad_offset"
  osslsigncode verify -CAfile "$work/pki/ca.pem" -in "$set/$name" >"$work/verify.log" 2>&1 || {
    cat "$work/verify.log"
    fail "the signed $name does not verify"
  }
  KAVENDIL_GPG_KEY=$test_gpg_key "$source_dir/tools/release/checksums.sh" "$set"
  "$source_dir/tools/release/verify.sh" --keyring "$work/maker.asc" "$set" || fail "verify.sh refused $name as made"

  last=$((pad_offset + pad_length - 1))
  printf '\x5a' | dd of="$set/$name" bs=1 seek="$last" conv=notrunc status=none
  osslsigncode verify -CAfile "$work/pki/ca.pem" -in "$set/$name" >"$work/verify.log" 2>&1 || {
    cat "$work/verify.log"
    fail "osslsigncode refused the changed padding of $name: the docs' reason for hashing the whole file needs another example"
  }
  echo "$name: padding byte at offset $last changed: osslsigncode verify still passes"
  if (cd "$set" && sha256sum -c --quiet SHA256SUMS); then
    fail "sha256sum -c passed $name with a changed padding byte"
  fi
  status=0
  "$source_dir/tools/release/verify.sh" --keyring "$work/maker.asc" "$set" || status=$?
  [ "$status" -eq 1 ] || fail "verify.sh did not refuse $name with a changed padding byte (exit $status)"
  echo "a changed padding byte of the signed $name: refused by sha256sum -c and verify.sh"
}
for i in "${!images[@]}"; do
  check_image "${images[$i]}" "$work/set-$i"
done
