#!/usr/bin/env bash
# checksums.sh DIR: writes DIR/SHA256SUMS, the SHA-256 of every other file
# in DIR (sorted by name, `sha256sum -c` checks it), and, with an OpenPGP
# key named in KAVENDIL_GPG_KEY, DIR/SHA256SUMS.asc: a detached, armored
# signature by that key from $GNUPGHOME. A key with a passphrase reads it
# from KAVENDIL_GPG_PASSPHRASE_FILE where given, else from gpg-agent.
# Check a release with:
#   sha256sum -c SHA256SUMS && gpg --verify SHA256SUMS.asc SHA256SUMS
set -euo pipefail
dir=${1:?usage: checksums.sh DIR}
cd "$dir"
rm -f SHA256SUMS SHA256SUMS.asc
sums=$(find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort |
  while IFS= read -r name; do sha256sum -- "$name"; done)
printf '%s\n' "$sums" >SHA256SUMS
echo "checksums.sh: SHA256SUMS over $(wc -l <SHA256SUMS) files"
if [ -z "${KAVENDIL_GPG_KEY:-}" ]; then
  echo "checksums.sh: no OpenPGP key given (KAVENDIL_GPG_KEY): SHA256SUMS is not signed"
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
