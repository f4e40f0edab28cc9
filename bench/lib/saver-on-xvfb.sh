# Sourced by the benchmarks that play a sample screen saver on a virtual X
# server of their own (24 bits, 640x480 unless asked), with their own settings
# folder.
# Needs: $build (a build with the benchmarks). Sets: $work (removed at exit),
# DISPLAY, XDG_CONFIG_HOME.

. "$(dirname "${BASH_SOURCE[0]}")/saver-cpu.sh"

work=$(mktemp -d)
xvfb_pid=""
bench_cleanup() {
  jobs -p | xargs -r kill 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap bench_cleanup EXIT

start_xvfb() {  # start_xvfb NAME [WIDTHxHEIGHT]: on the first free display from :141
  local n display_number=""
  for n in $(seq 141 190); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display_number=$n
      break
    fi
  done
  [ -n "$display_number" ] || { echo "$1: no free X display number" >&2; exit 1; }
  Xvfb ":$display_number" -screen 0 "${2:-640x480}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display_number"
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  export XDG_CONFIG_HOME="$work/config"
}
