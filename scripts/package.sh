#!/usr/bin/env bash
# Builds the Debian package of the program into build/ (nolt2_<version>_amd64.deb)
# and checks it with lintian: an error or a warning fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
cpack -G DEB
# CHANGELOG's newest version is project()'s, or configuring had failed.
lintian --fail-on error,warning "nolt2_$(dpkg-parsechangelog -l ../CHANGELOG -S Version)_$(dpkg --print-architecture).deb"
