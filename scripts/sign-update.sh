#!/usr/bin/env bash
# Signs a setup program for the update check. The release manager keeps the
# Ed25519 private key (PEM) outside the repository; the program trusts its
# public key (the "PublicKey" setting, default compiled into
# src/update/UpdateSettings.cpp).
#
#   scripts/sign-update.sh PRIVATE_KEY.pem SETUP_FILE
#       prints the information-file lines mxFileSize and mxSignature
#   scripts/sign-update.sh --public-key PRIVATE_KEY.pem
#       prints the Base64 public key that belongs to the private key
#
# A new key pair: openssl genpkey -algorithm ed25519 -out PRIVATE_KEY.pem
set -euo pipefail

if [[ $# -eq 2 && $1 == --public-key ]]; then
  # The raw key is the last 32 bytes of its DER form.
  openssl pkey -in "$2" -pubout -outform DER | tail -c 32 | base64 -w0
  echo
  exit 0
fi
if [[ $# -ne 2 ]]; then
  sed -n '2,12p' "$0" >&2
  exit 2
fi
key=$1
setup=$2
size=$(stat -c %s -- "$setup")
signature=$(openssl pkeyutl -sign -rawin -inkey "$key" -in "$setup" | base64 -w0)
printf '<META NAME="mxFileSize" CONTENT="%s">\n' "$size"
printf '<META NAME="mxSignature" CONTENT="%s">\n' "$signature"
