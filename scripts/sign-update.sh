#!/usr/bin/env bash
# Signs a release for the update check. The release manager keeps the Ed25519
# private key (PEM) outside the repository; the program trusts its public key
# (the "PublicKey" setting, default compiled into src/update/UpdateSettings.cpp).
#
#   scripts/sign-update.sh [--product KEY] [--parameters TEXT] PRIVATE_KEY.pem SETUP_FILE VERSION
#       prints the information-file lines that announce SETUP_FILE as VERSION:
#       mxVersion, mxLocalFileName, mxFileSize, mxRunParameters, mxSignature,
#       and mxStatement with mxStatementSignature, which sign the product key
#       (default nolt2/webupdate.txt), the version, the file name, its size
#       and SHA-256, and the run parameters (default none) together
#   scripts/sign-update.sh --public-key PRIVATE_KEY.pem
#       prints the Base64 public key that belongs to the private key
#
# A new key pair: openssl genpkey -algorithm ed25519 -out PRIVATE_KEY.pem
set -euo pipefail

usage() {
  sed -n '2,15p' "$0" >&2
  exit 2
}

fail() {
  echo "sign-update.sh: $*" >&2
  exit 1
}

# A value of the statement and of a quoted information field: one line, no quotation mark.
check_value() {
  [[ $2 != *'"'* && ! $2 =~ [[:cntrl:]] ]] || fail "$1 may hold neither a quotation mark nor a control character"
}

if [[ $# -eq 2 && $1 == --public-key ]]; then
  # The raw key is the last 32 bytes of its DER form.
  openssl pkey -in "$2" -pubout -outform DER | tail -c 32 | base64 -w0
  echo
  exit 0
fi

product=nolt2/webupdate.txt
parameters=
while [[ $# -gt 0 && $1 == --* ]]; do
  [[ $# -ge 2 ]] || usage
  case $1 in
    --product) product=$2 ;;
    --parameters) parameters=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[[ $# -eq 3 ]] || usage
key=$1
setup=$2
version=$3

name=$(basename -- "$setup")
size=$(stat -c %s -- "$setup")
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "the version must be dotted numbers: $version"
[[ -n $product ]] || fail "the product key is empty"
[[ $size -gt 0 ]] || fail "$setup is empty"
check_value "the product key" "$product"
check_value "the file name" "$name"
check_value "the run parameters" "$parameters"

statement=$(mktemp)
trap 'rm -f "$statement"' EXIT
sha256=$(sha256sum -- "$setup" | cut -d' ' -f1)
printf 'nolt2 release statement 1\nproduct=%s\nversion=%s\nfile=%s\nsize=%s\nsha256=%s\nparameters=%s\n' \
  "$product" "$version" "$name" "$size" "$sha256" "$parameters" >"$statement"

sign() { openssl pkeyutl -sign -rawin -inkey "$key" -in "$1" | base64 -w0; }
# The setup file's own signature, for copies that predate the statement.
file_signature=$(sign "$setup")
statement_text=$(base64 -w0 "$statement")
statement_signature=$(sign "$statement")

field() { printf '<META NAME="%s" CONTENT="%s">\n' "$1" "$2"; }
field mxVersion "$version"
field mxLocalFileName "$name"
field mxFileSize "$size"
field mxRunParameters "$parameters"
field mxSignature "$file_signature"
field mxStatement "$statement_text"
field mxStatementSignature "$statement_signature"
