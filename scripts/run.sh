#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments are
# passed on (for example START). NOLT2_HOME chooses the program folder, the
# folder that holds Nolt2.ini and the list files; it defaults to the sample
# configuration in sample/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [[ -z "${NOLT2_HOME:-}" ]]; then
  export NOLT2_HOME="$PWD/sample/"
  # The program never makes its archive folder (an unmounted backup disk must
  # not fill the system disk), so the sample's is made here.
  mkdir -p /tmp/nolt2-sample-archives
fi
exec build/src/app/nolt2 "$@"
