#!/usr/bin/env bash
# Builds the Debian package of the program into build/ (nolt2_<version>_amd64.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
cpack -G DEB
