#!/usr/bin/env bash
# Shows the viewer's archive commands on a virtual X display in Bulgarian and
# in English and saves a PNG of the list with its commands, of the question
# about a file that is there already and of a test's summary.
# Usage: tests/ui/viewer/screenshots.sh [output folder] [build folder]
# Needs Xvfb and zip.
set -euo pipefail
cd "$(dirname "$0")/../../.."
output="$(realpath -m "${1:-build/screenshots}")"
tool="$(realpath "${2:-build}")/tests/ui/viewer/viewer_screenshots"

source tests/support/virtual-display.sh
start_virtual_display 1024x768

mkdir -p "$output"
for language in BLG ENG; do
  mkdir -p "$world/$language"
  # A home and configuration of its own: the window positions go there.
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY="$display" HOME="$world" XDG_CONFIG_HOME="$world/config" \
    "$tool" lang "$language" "$output/viewer-$language" "$world/$language"
done
ls "$output"/viewer-*.png
