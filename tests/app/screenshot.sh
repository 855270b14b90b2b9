#!/usr/bin/env bash
# Shows the main window with its info panel on a virtual X display and takes a
# PNG of the whole screen, so anyone can look at the toolbar icons and the
# panel layout. Usage: tests/app/screenshot.sh [-l CODE] [output.png] [build folder]
# -l stores a language code (ENG, BLG) as the chosen language; without it the
# program follows the locale. Needs Xvfb, xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
cd "$(dirname "$0")/../.."
language=""
while getopts "l:" option; do
  case "$option" in
    l) language="$OPTARG" ;;
    *) echo "usage: $0 [-l CODE] [output.png] [build folder]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
output="$(realpath -m "${1:-build/main-window.png}")"
program="$(realpath "${2:-build}")/src/app/nolt2"

world="$(mktemp -d)"
xvfb_pid=""
program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$world"
}
trap cleanup EXIT

# A private program folder, configuration, runtime folder, archive folder and
# shutdown command, so the real settings and the power state are never touched.
cp -r sample "$world/program"
sed -i "s|^Път до архивите=.*|Път до архивите=$world/archives/|" "$world/program/Nolt2.ini"
mkdir -m 700 "$world/runtime" "$world/archives"
# The user's formats follow the language shown, as for a user who chose it.
locale="${LANG:-C.UTF-8}"
if [[ -n "$language" ]]; then
  mkdir -p "$world/config/Corvalen"
  printf '[General]\nLanguage=%s\n' "$language" >"$world/config/Corvalen/Nolt2.conf"
  case "$language" in
    BLG) locale=bg_BG.UTF-8 ;;
    ENG) locale=en_GB.UTF-8 ;;
  esac
fi
run_program() {
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL LANG="$locale" HOME="$world" NOLT2_HOME="$world/program/" \
    XDG_CONFIG_HOME="$world/config" XDG_RUNTIME_DIR="$world/runtime" NOLT2_SHUTDOWN_COMMAND=/bin/true "$@"
}
# One archive of the sample documents first, so the list has an entry.
run_program env -u DISPLAY "$program" START >"$world/start.log" 2>&1

display=99
while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do display=$((display + 1)); done
Xvfb ":$display" -noreset -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xwininfo -display ":$display" -root >/dev/null 2>&1 && break; sleep 0.1; done

# Without a notification area the program shows its window at start.
run_program DISPLAY=":$display" "$program" >"$world/program.log" 2>&1 &
program_pid=$!
for _ in $(seq 100); do
  xwininfo -display ":$display" -name "Corvalen Nolt 2" 2>/dev/null | grep -q IsViewable && break
  sleep 0.1
done
sleep 1  # let the first paint finish
mkdir -p "$(dirname "$output")"
import -display ":$display" -window root "$output"
echo "$output"
