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

world="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$world"
}
trap cleanup EXIT

exec 3>"$world/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$world/display" ]] && break; sleep 0.1; done
display=":$(head -n1 "$world/display")"

mkdir -p "$output"
for language in BLG ENG; do
  mkdir -p "$world/$language"
  # A home and configuration of its own: the window positions go there.
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY="$display" HOME="$world" XDG_CONFIG_HOME="$world/config" \
    "$tool" lang "$language" "$output/viewer-$language" "$world/$language"
done
ls "$output"/viewer-*.png
