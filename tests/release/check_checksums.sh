#!/usr/bin/env bash
# check_checksums.sh SOURCE_DIR WORK_DIR
# tools/release/checksums.sh over a small set of files, signed by a
# throwaway OpenPGP key in a temporary GNUPGHOME: `sha256sum -c` and
# `gpg --verify` pass; a changed byte in a file fails the first, a changed
# byte in SHA256SUMS fails the second; without a key there is no signature.
set -euo pipefail
source_dir=$1
work=$2
. "$(dirname "$0")/helpers.sh"
command -v sha256sum >/dev/null || missing "needs sha256sum (coreutils)"
rm -rf "$work"
mkdir -p "$work/set"
printf 'first package\n' >"$work/set/kavendil-1.0.0.tar.gz"
head -c 4096 /dev/urandom >"$work/set/kavendil_1.0.0_amd64.deb"
printf '{}\n' >"$work/set/kavendil_1.0.0_amd64.deb.spdx.json"

# Without a key: SHA256SUMS only.
KAVENDIL_GPG_KEY= "$source_dir/tools/release/checksums.sh" "$work/set"
[ ! -e "$work/set/SHA256SUMS.asc" ] || { echo "SHA256SUMS.asc without a key"; exit 1; }
[ "$(wc -l <"$work/set/SHA256SUMS")" -eq 3 ] || { echo "SHA256SUMS does not list the three files:"; cat "$work/set/SHA256SUMS"; exit 1; }

make_test_gpg_key
KAVENDIL_GPG_KEY=$test_gpg_key "$source_dir/tools/release/checksums.sh" "$work/set"
cd "$work/set"
sha256sum -c SHA256SUMS
gpg --batch --verify SHA256SUMS.asc SHA256SUMS
grep -q -- '-----BEGIN PGP SIGNATURE-----' SHA256SUMS.asc || { echo "SHA256SUMS.asc is not armored"; exit 1; }

# A changed byte in a package: sha256sum -c fails.
cp kavendil_1.0.0_amd64.deb "$work/deb.orig"
printf '\x00' | dd of=kavendil_1.0.0_amd64.deb bs=1 seek=100 conv=notrunc status=none
if cmp -s kavendil_1.0.0_amd64.deb "$work/deb.orig"; then
  printf '\x01' | dd of=kavendil_1.0.0_amd64.deb bs=1 seek=100 conv=notrunc status=none
fi
if sha256sum -c --quiet SHA256SUMS >/dev/null 2>&1; then
  echo "sha256sum -c passed with a changed package"
  exit 1
fi
# A changed byte in SHA256SUMS: gpg --verify fails.
sed -i '1s/^./x/' SHA256SUMS
if gpg --batch --verify SHA256SUMS.asc SHA256SUMS >/dev/null 2>&1; then
  echo "gpg --verify passed with a changed SHA256SUMS"
  exit 1
fi
echo "checksums and signature: checked"
