#!/usr/bin/env bash
# checksums.sh [--version V] DIR: writes DIR/SHA256SUMS, the SHA-256 of
# every other file in DIR (sorted by name, `sha256sum -c` checks it), and
# signs it with the keys given:
#   KAVENDIL_GPG_KEY=ID         DIR/SHA256SUMS.asc: a detached, armored
#     OpenPGP signature by that key from $GNUPGHOME. A key with a passphrase
#     reads it from KAVENDIL_GPG_PASSPHRASE_FILE where given, else from
#     gpg-agent.
#   KAVENDIL_MINISIGN_KEY=FILE  DIR/SHA256SUMS.minisig: a minisign signature
#     by that secret key, its trusted comment naming the release (version
#     V). A key with a password reads it from KAVENDIL_MINISIGN_PASSWORD_FILE.
# A user checks a release with tools/release/verify.sh (docs/install.md):
# a signature against the published key only (keys/), then each file.
set -euo pipefail
version=
if [ "${1:-}" = --version ]; then
  version=${2:?usage: checksums.sh [--version V] DIR}
  shift 2
fi
dir=${1:?usage: checksums.sh [--version V] DIR}
keys=$(cd "$(dirname "$0")/../.." && pwd)/keys
release_key=$keys/kavendil-release.asc
# The minisign files as named from here, before the cd into DIR.
for file in KAVENDIL_MINISIGN_KEY KAVENDIL_MINISIGN_PASSWORD_FILE; do
  [ -z "${!file:-}" ] || [[ ${!file} == /* ]] || printf -v "$file" '%s' "$PWD/${!file}"
done
cd "$dir"
rm -f SHA256SUMS SHA256SUMS.asc SHA256SUMS.minisig
sums=$(find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort |
  while IFS= read -r name; do sha256sum -- "$name"; done)
printf '%s\n' "$sums" >SHA256SUMS
echo "checksums.sh: SHA256SUMS over $(wc -l <SHA256SUMS) files"

# The minisign signature. Its trusted comment is signed with it: fixed
# text, no signing time, so that one key signs one SHA256SUMS to the same
# bytes.
if [ -n "${KAVENDIL_MINISIGN_KEY:-}" ]; then
  command -v minisign >/dev/null || {
    echo "checksums.sh: minisign not found (apt-get install minisign)" >&2
    exit 2
  }
  # minisign reads a key's password from its input; a key without one
  # (minisign -G -W) reads nothing.
  password=/dev/stdin
  [ -n "${KAVENDIL_MINISIGN_PASSWORD_FILE:-}" ] && password=$KAVENDIL_MINISIGN_PASSWORD_FILE
  minisign -S -s "$KAVENDIL_MINISIGN_KEY" -m SHA256SUMS -x SHA256SUMS.minisig \
    -t "kavendil${version:+ $version}: SHA256SUMS of the release files" <"$password" >/dev/null
  echo "checksums.sh: SHA256SUMS.minisig signed by $KAVENDIL_MINISIGN_KEY"
  # Users trust only the published key.
  if ! minisign -V -q -p "$keys/kavendil-release.pub" -m SHA256SUMS -x SHA256SUMS.minisig >/dev/null 2>&1; then
    echo "checksums.sh: WARNING: $KAVENDIL_MINISIGN_KEY is not the published release key (keys/kavendil-release.pub):" \
      "users' checks refuse this signature"
  fi
else
  echo "checksums.sh: no minisign key given (KAVENDIL_MINISIGN_KEY): no SHA256SUMS.minisig"
fi

if [ -z "${KAVENDIL_GPG_KEY:-}" ]; then
  echo "checksums.sh: no OpenPGP key given (KAVENDIL_GPG_KEY): no SHA256SUMS.asc"
  exit 0
fi
if ! command -v gpg >/dev/null; then
  echo "checksums.sh: gpg not found (apt-get install gnupg)" >&2
  exit 2
fi
passphrase=()
if [ -n "${KAVENDIL_GPG_PASSPHRASE_FILE:-}" ]; then
  passphrase=(--pinentry-mode loopback --passphrase-file "$KAVENDIL_GPG_PASSPHRASE_FILE")
fi
gpg --batch --yes "${passphrase[@]}" --local-user "$KAVENDIL_GPG_KEY" --armor --detach-sign \
  --output SHA256SUMS.asc SHA256SUMS
echo "checksums.sh: SHA256SUMS.asc signed by $KAVENDIL_GPG_KEY"
# Users trust only the published key: say so when the set is signed by
# another (a test key, or a new key not yet in keys/).
published=$(gpg --batch --with-colons --show-keys "$release_key" 2>/dev/null |
  awk -F: '/^fpr/ { print $10 }')
signer=$(gpg --batch --with-colons --list-secret-keys "$KAVENDIL_GPG_KEY" | awk -F: '/^fpr/ { print $10 }')
if ! grep -qxF -f <(printf '%s\n' "$published") <<<"$signer"; then
  echo "checksums.sh: WARNING: $KAVENDIL_GPG_KEY is not the published release key (keys/kavendil-release.asc):" \
    "users' checks refuse this signature"
fi
