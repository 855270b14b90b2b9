#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments are
# passed on (for example START). NOLT2_HOME chooses the program folder, the
# folder that holds Nolt2.ini and the list files; it defaults to the sample
# configuration in sample/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export NOLT2_HOME="${NOLT2_HOME:-$PWD/sample/}"
exec build/src/app/nolt2 "$@"
