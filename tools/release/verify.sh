#!/usr/bin/env bash
# verify.sh [--keyring FILE] DIR: checks the release files in DIR against
# the key of their maker.
#   1. SHA256SUMS.asc is a good detached signature over SHA256SUMS by a key
#      of the keyring, checked by gpgv, which trusts that keyring and no
#      other (not the user's own keys). The keyring is the project's release
#      key, keys/kavendil-release.asc of this tree, or FILE (armored or not).
#   2. Every other file in DIR is listed in SHA256SUMS under its own name,
#      with the SHA-256 of its whole content. A file that is not listed, a
#      renamed one among them, is refused, not skipped; a listed file that
#      is not in DIR is only named, since few users download them all.
# Exit 0: the signature and every file in DIR verified; 1: something was
# refused; 2: a usage error or a missing tool.
set -euo pipefail
keyring=$(cd "$(dirname "$0")/../.." && pwd)/keys/kavendil-release.asc
if [ "${1:-}" = --keyring ]; then
  keyring=${2:?usage: verify.sh [--keyring FILE] DIR}
  shift 2
fi
dir=${1:?usage: verify.sh [--keyring FILE] DIR}
for tool in gpgv gpg sha256sum; do
  command -v "$tool" >/dev/null || {
    echo "verify.sh: $tool not found (apt-get install gpgv gnupg coreutils)" >&2
    exit 2
  }
done
[ -f "$keyring" ] || {
  echo "verify.sh: no keyring $keyring" >&2
  exit 2
}
cd "$dir"
for file in SHA256SUMS SHA256SUMS.asc; do
  [ -f "$file" ] || {
    echo "REFUSED: no $file in $dir"
    exit 1
  }
done

# gpgv reads only binary keyrings, and looks for a bare name in its home:
# an absolute path to a binary copy, and an empty home of its own.
home=$(mktemp -d /tmp/kvverify.XXXXXX)
trap 'rm -rf "$home"' EXIT
if grep -q -- '-----BEGIN PGP PUBLIC KEY BLOCK-----' "$keyring"; then
  GNUPGHOME=$home gpg --batch --quiet --dearmor <"$keyring" >"$home/keyring.gpg"
else
  cp "$keyring" "$home/keyring.gpg"
fi
if ! GNUPGHOME=$home gpgv --keyring "$home/keyring.gpg" SHA256SUMS.asc SHA256SUMS 2>"$home/gpgv.log"; then
  sed 's/^/  /' "$home/gpgv.log"
  echo "REFUSED: SHA256SUMS.asc is not a good signature over SHA256SUMS by a key of $keyring"
  exit 1
fi
sed 's/^/  /' "$home/gpgv.log"
echo "OK: SHA256SUMS signed by a key of $keyring"

# The listed names and their digests, as sha256sum writes them: the
# digest, two spaces (a space and '*' in binary mode), the name.
declare -A listed
while IFS= read -r line; do
  [[ $line =~ ^([0-9a-f]{64})\ [\ *](.+)$ ]] || continue
  listed[${BASH_REMATCH[2]}]=${BASH_REMATCH[1]}
done <SHA256SUMS

refused=0
while IFS= read -r -d '' file; do
  name=${file#./}
  case $name in SHA256SUMS | SHA256SUMS.asc) continue ;; esac
  if [ -z "${listed[$name]+set}" ]; then
    echo "REFUSED: $name is not listed in SHA256SUMS"
    refused=1
    continue
  fi
  digest=$(sha256sum -- "$name")
  digest=${digest%% *}
  digest=${digest#\\}
  if [ "$digest" = "${listed[$name]}" ]; then
    echo "OK: $name"
  else
    echo "REFUSED: $name differs from the file SHA256SUMS lists under that name"
    refused=1
  fi
  unset "listed[$name]"
done < <(find . -mindepth 1 -maxdepth 1 ! -type d -print0 | LC_ALL=C sort -z)
for name in "${!listed[@]}"; do
  echo "not here (not checked): $name"
done | LC_ALL=C sort
[ "$refused" -eq 0 ] || exit 1
