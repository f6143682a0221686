#!/usr/bin/env bash
# Authenticode-signs Windows images in place with osslsigncode (SHA-256).
#   sign-windows.sh FILE...   signs each file; fails if no certificate is given
#   sign-windows.sh --check   succeeds when a certificate is given
# The certificate and key, from the environment:
#   KAVENDIL_SIGN_PFX=FILE            a PKCS#12 file with the chain and the key, or
#   KAVENDIL_SIGN_PKCS11_MODULE=SO    a PKCS#11 token's module, with
#     KAVENDIL_SIGN_PKCS11_CERT=ID    the certificate on the token, or
#     KAVENDIL_SIGN_CERTS=FILE        the certificate chain as PEM, and
#     KAVENDIL_SIGN_KEY=ID            the key on the token (a pkcs11: URI)
#   KAVENDIL_SIGN_PASSWORD_FILE=FILE  the PKCS#12 password or the token's PIN
#   KAVENDIL_TIMESTAMP_URL=URL...     RFC 3161 time-stamp servers, one a line
# Without a time-stamp server the signing time is SOURCE_DATE_EPOCH where
# set, so that the same key signs the same image to the same bytes.
set -euo pipefail

if [ -n "${KAVENDIL_SIGN_PFX:-}" ]; then
  key_args=(-pkcs12 "$KAVENDIL_SIGN_PFX")
elif [ -n "${KAVENDIL_SIGN_PKCS11_MODULE:-}" ]; then
  key_args=(-pkcs11module "$KAVENDIL_SIGN_PKCS11_MODULE" -key "${KAVENDIL_SIGN_KEY:?KAVENDIL_SIGN_KEY: the key on the token}")
  if [ -n "${KAVENDIL_SIGN_PKCS11_CERT:-}" ]; then
    key_args+=(-pkcs11cert "$KAVENDIL_SIGN_PKCS11_CERT")
  else
    key_args+=(-certs "${KAVENDIL_SIGN_CERTS:?KAVENDIL_SIGN_PKCS11_CERT or KAVENDIL_SIGN_CERTS: the certificate}")
  fi
else
  [ "${1:-}" = --check ] && exit 1
  echo "sign-windows.sh: no certificate: set KAVENDIL_SIGN_PFX or KAVENDIL_SIGN_PKCS11_MODULE" >&2
  exit 2
fi
[ "${1:-}" = --check ] && exit 0
if ! command -v osslsigncode >/dev/null; then
  echo "sign-windows.sh: osslsigncode not found (apt-get install osslsigncode)" >&2
  exit 2
fi
if [ -n "${KAVENDIL_SIGN_PASSWORD_FILE:-}" ]; then
  key_args+=(-readpass "$KAVENDIL_SIGN_PASSWORD_FILE")
fi
time_args=()
while IFS= read -r url; do
  [ -n "$url" ] && time_args+=(-ts "$url")
done <<<"${KAVENDIL_TIMESTAMP_URL:-}"
if [ ${#time_args[@]} -eq 0 ] && [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  time_args=(-time "$SOURCE_DATE_EPOCH")
fi

for image in "$@"; do
  osslsigncode sign "${key_args[@]}" -h sha256 -n kavendil "${time_args[@]}" -in "$image" -out "$image.signed" >/dev/null
  mv "$image.signed" "$image"
  echo "sign-windows.sh: signed $image"
done
