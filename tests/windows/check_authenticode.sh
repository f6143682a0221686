#!/usr/bin/env bash
# check_authenticode.sh SOURCE_DIR BIN_DIR CASES WORK_DIR EMULATOR...
# Signs copies of the images the release signs (tools/release/signed-images.txt)
# with tools/release/sign-windows.sh, using a throwaway CA and code-signing
# certificate made here by openssl (PKCS#12 with a password file):
# `osslsigncode verify` passes each against that CA and refuses it against
# another, the signed evaluator loads the signed DLL under the emulator and
# passes --check, and removing the signatures gives back the unsigned
# (padded) release bytes. Without a certificate the signing script says
# there is none.
set -euo pipefail
source_dir=$1 bin=$2 cases=$3 work=$4
shift 4
. "$source_dir/tests/release/helpers.sh"
command -v osslsigncode >/dev/null || missing "needs osslsigncode (apt-get install osslsigncode)"
command -v python3 >/dev/null || missing "needs python3"
sign=$source_dir/tools/release/sign-windows.sh
rm -rf "$work"
mkdir -p "$work/unsigned" "$work/signed/bin"

# Without a certificate: nothing to sign with, and it says so.
if env -u KAVENDIL_SIGN_PFX -u KAVENDIL_SIGN_PKCS11_MODULE "$sign" --check; then
  echo "sign-windows.sh --check claims a certificate where none is given"
  exit 1
fi

make_test_signer "$work/pki"

mapfile -t images < <(grep -v -e '^#' -e '^$' "$source_dir/tools/release/signed-images.txt")
for image in "${images[@]}"; do
  cp "$bin/$image" "$work/unsigned/$image"
  cp "$bin/$image" "$work/signed/bin/$image"
done
cp "$cases" "$work/signed/bin/verification-cases.txt"
# As the release does: padded to where a signature starts, then signed.
python3 -B "$source_dir/tools/release/pad_pe.py" "${images[@]/#/$work/unsigned/}" "${images[@]/#/$work/signed/bin/}"
KAVENDIL_SIGN_PFX=$work/pki/signer.pfx KAVENDIL_SIGN_PASSWORD_FILE=$work/pki/password SOURCE_DATE_EPOCH=1767225600 \
  "$sign" "${images[@]/#/$work/signed/bin/}"

# Another CA, which did not issue the certificate, vouches for none of them.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/pki/other.key" -out "$work/pki/other.pem" -days 2 \
  -subj "/CN=other CA" 2>/dev/null
for image in "${images[@]}"; do
  signed=$work/signed/bin/$image
  if cmp -s "$signed" "$work/unsigned/$image"; then
    echo "$image: signing left it unchanged"
    exit 1
  fi
  osslsigncode verify -CAfile "$work/pki/ca.pem" -in "$signed" >"$work/verify-$image.log" 2>&1 || {
    cat "$work/verify-$image.log"
    echo "$image: osslsigncode verify against the test CA failed"
    exit 1
  }
  grep -q "Signature verification: ok" "$work/verify-$image.log" || {
    cat "$work/verify-$image.log"
    echo "$image: no successful verification reported"
    exit 1
  }
  if osslsigncode verify -CAfile "$work/pki/other.pem" -in "$signed" >/dev/null 2>&1; then
    echo "$image: verified against a CA that did not issue its certificate"
    exit 1
  fi
  osslsigncode remove-signature -in "$signed" -out "$work/removed-$image" >/dev/null
  if ! cmp "$work/removed-$image" "$work/unsigned/$image"; then
    echo "$image: without its signature it is not the unsigned image"
    exit 1
  fi
  echo "$image: signed, verified against the test CA and not another, and the same bytes once the signature is removed"
done

# The signed evaluator loads the signed DLL beside it and checks it.
output=$("$@" "$work/signed/bin/kavendil-eval.exe" --check 2>&1) || {
  echo "$output"
  echo "the signed kavendil-eval.exe --check failed"
  exit 1
}
echo "$output" | tail -3
echo "$output" | grep -q "all [0-9]* cases passed" || { echo "--check reported no passed cases"; exit 1; }
