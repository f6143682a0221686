#!/usr/bin/env bash
# check_signed_padding.sh SOURCE_DIR WORK_DIR
# An Authenticode-signed DLL ends with its signature padded with zeros to
# 8 bytes; the padding is covered by no signature, so a changed padding byte
# leaves `osslsigncode verify` passing. SHA256SUMS covers the whole file:
# a small DLL padded and signed as the release does it (pad_pe.py,
# sign-windows.sh, with a throwaway certificate), listed by checksums.sh,
# with its last padding byte changed: osslsigncode still verifies it, and
# `sha256sum -c` and tools/release/verify.sh refuse it.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
. "$(dirname "$0")/helpers.sh"
compiler=$(command -v x86_64-w64-mingw32-gcc || true)
[ -n "$compiler" ] || missing "needs x86_64-w64-mingw32-gcc (apt-get install gcc-mingw-w64-x86-64)"
command -v osslsigncode >/dev/null || missing "needs osslsigncode (apt-get install osslsigncode)"
command -v python3 >/dev/null || missing "needs python3"
command -v gpgv >/dev/null || missing "needs gpgv (apt-get install gpgv)"
rm -rf "$work"
mkdir -p "$work/set"
fail() {
  echo "FAILED: $*"
  exit 1
}

cat >"$work/tiny.c" <<'EOF'
int __stdcall DllMainCRTStartup(void *module, unsigned reason, void *reserved) { return 1; }
__declspec(dllexport) int tiny(void) { return 1; }
EOF
"$compiler" -shared -nostdlib -e DllMainCRTStartup -o "$work/tiny.dll" "$work/tiny.c"
python3 -B "$source_dir/tools/release/pad_pe.py" "$work/tiny.dll"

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
# Signatures from different certificates differ in length: a new
# throwaway certificate until the signature leaves some padding (one try
# in eight leaves none).
for attempt in $(seq 1 16); do
  rm -rf "$work/pki"
  make_test_signer "$work/pki"
  cp "$work/tiny.dll" "$work/set/kavendil.dll"
  KAVENDIL_SIGN_PFX=$work/pki/signer.pfx KAVENDIL_SIGN_PASSWORD_FILE=$work/pki/password SOURCE_DATE_EPOCH=1767225600 \
    "$source_dir/tools/release/sign-windows.sh" "$work/set/kavendil.dll"
  read -r pad_offset pad_length < <(padding "$work/set/kavendil.dll")
  [ "$pad_length" -gt 0 ] && break
done
[ "$pad_length" -gt 0 ] || fail "no signature of 16 left any padding"
echo "signed kavendil.dll: $pad_length bytes of padding at offset $pad_offset"
osslsigncode verify -CAfile "$work/pki/ca.pem" -in "$work/set/kavendil.dll" >"$work/verify.log" 2>&1 || {
  cat "$work/verify.log"
  fail "the signed DLL does not verify"
}

make_test_gpg_key
gpg --batch --armor --export "$test_gpg_key" >"$work/maker.asc"
KAVENDIL_GPG_KEY=$test_gpg_key "$source_dir/tools/release/checksums.sh" "$work/set"
"$source_dir/tools/release/verify.sh" --keyring "$work/maker.asc" "$work/set" || fail "verify.sh refused the set as made"

last=$((pad_offset + pad_length - 1))
printf '\x5a' | dd of="$work/set/kavendil.dll" bs=1 seek="$last" conv=notrunc status=none
osslsigncode verify -CAfile "$work/pki/ca.pem" -in "$work/set/kavendil.dll" >"$work/verify.log" 2>&1 || {
  cat "$work/verify.log"
  fail "osslsigncode refused the changed padding: the docs' reason for hashing the whole file needs another example"
}
echo "padding byte at offset $last changed: osslsigncode verify still passes"
if (cd "$work/set" && sha256sum -c --quiet SHA256SUMS); then
  fail "sha256sum -c passed the DLL with a changed padding byte"
fi
status=0
"$source_dir/tools/release/verify.sh" --keyring "$work/maker.asc" "$work/set" || status=$?
[ "$status" -eq 1 ] || fail "verify.sh did not refuse the DLL with a changed padding byte (exit $status)"
echo "a changed padding byte of a signed DLL: refused by sha256sum -c and verify.sh"
