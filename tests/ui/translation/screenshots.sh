#!/usr/bin/env bash
# Shows every window and box of the program on a virtual X display in
# Bulgarian and in English and saves a PNG of each (the settings dialog tab by
# tab, its remote browser and file picker too), so anyone can look at them;
# names any text that is cut and then ends with 1.
# Usage: tests/ui/translation/screenshots.sh [output folder] [build folder]
# Needs Xvfb and python3-pyftpdlib (the browser lists a local FTP server).
set -euo pipefail
cd "$(dirname "$0")/../../.."
output="$(realpath -m "${1:-build/screenshots}")"
tool="$(realpath "${2:-build}")/tests/ui/translation/window_screenshots"

source tests/support/virtual-display.sh
start_virtual_display 1280x1024

# Pictures of a language without its file would show the built-in texts.
for file in lang/Bulgarian.lng lang/English.lng; do
  [ -f "$file" ] || { echo "$0: $file is missing" >&2; exit 1; }
done

mkdir -p "$output"
status=0
for language in BLG ENG; do
  case "$language" in
    BLG) locale=bg_BG.UTF-8 ;;
    ENG) locale=en_GB.UTF-8 ;;
  esac
  # A home and configuration of their own: the window positions go there.
  env -u WAYLAND_DISPLAY -u LC_ALL QT_QPA_PLATFORM=xcb DISPLAY="$display" LANG="$locale" HOME="$world" \
    XDG_CONFIG_HOME="$world/config" XDG_RUNTIME_DIR="$world" NOLT2_HOME="$world/program/" \
    NOLT2_SHUTDOWN_COMMAND=/bin/true "$tool" lang "$language" "$output/$language" || status=1
done
ls "$output"/*.png
exit "$status"
