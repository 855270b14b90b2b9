#!/usr/bin/env bash
# Shows the settings dialog on a virtual X display in Bulgarian and in English
# and saves a PNG of each of its tabs and of a remote browser, so anyone can
# look at them; names any caption narrower than its text.
# Usage: tests/config/dialog/screenshots.sh [output folder] [build folder]
# Needs Xvfb.
set -euo pipefail
cd "$(dirname "$0")/../../.."
output="$(realpath -m "${1:-build/screenshots}")"
tool="$(realpath "${2:-build}")/tests/config/dialog/settings_screenshots"

world="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$world"
}
trap cleanup EXIT

exec 3>"$world/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$world/display" ]] && break; sleep 0.1; done
display=":$(head -n1 "$world/display")"

mkdir -p "$output"
status=0
for language in BLG ENG; do
  # A home and configuration of its own: the window positions go there.
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY="$display" HOME="$world" XDG_CONFIG_HOME="$world/config" \
    "$tool" lang "$language" "$output/settings-$language" || status=1
done
ls "$output"/settings-*.png
exit "$status"
