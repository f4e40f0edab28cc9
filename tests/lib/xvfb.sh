# Sourced by the X11 end-to-end checks (after checks.sh): a virtual X server
# of their own, screenshots of it, and another program's window to draw into.
# Expects $work; sets xvfb_pid and DISPLAY.

start_xvfb() {  # start_xvfb FIRST LAST: on a free display number in that range
  local number
  number=$(free_display_number "$1" "$2") || return 1
  Xvfb ":$number" -screen 0 640x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$number"
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# Distinct colours in a screenshot of the root window (or of a part of it).
colours() {  # colours [CROP]
  import -window root "$work/shot.png" 2>/dev/null || { echo 0; return; }
  if [ -n "${1:-}" ]; then
    convert "$work/shot.png" -crop "$1" +repage -format '%k' info: 2>/dev/null
  else
    convert "$work/shot.png" -format '%k' info: 2>/dev/null
  fi
}

# Another program's window to draw into: sets logo_pid and window. On a
# busy machine xlogo has been seen to fail to open the display once
# ("Can't open display"); it is started again then.
start_xlogo() {
  window=""
  for _ in 1 2 3; do
    xlogo -geometry 200x150+20+20 &
    logo_pid=$!
    for _ in $(seq 50); do
      window=$(xdotool search --class xlogo 2>/dev/null | head -1)
      [ -n "$window" ] && return
      alive "$logo_pid" || break
      sleep 0.1
    done
    kill "$logo_pid" 2>/dev/null; wait "$logo_pid" 2>/dev/null
    sleep 0.5
  done
}
