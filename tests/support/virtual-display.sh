# Sourced by the screenshot scripts. start_virtual_display WIDTHxHEIGHT makes
# a scratch folder in $world and a virtual X display of that size in
# $display; both go when the script ends.
start_virtual_display() {
  world="$(mktemp -d)"
  xvfb_pid=""
  trap stop_virtual_display EXIT
  exec 3>"$world/display"
  Xvfb -displayfd 3 -noreset -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$world/display" ]] && break; sleep 0.1; done
  display=":$(head -n1 "$world/display")"
}

stop_virtual_display() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$world"
}
