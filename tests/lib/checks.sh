# Sourced by the end-to-end check scripts: counted checks, waiting for the
# programs under test, and a free X display number.
passed=0
failed=0

check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    echo "ok     $name"
    passed=$((passed + 1))
  else
    echo "FAILED $name"
    failed=$((failed + 1))
  fi
}

alive() { kill -0 "$1" 2>/dev/null; }

wait_exit() {  # wait_exit PID SECONDS -> sets exit_code (or "timeout", after killing it)
  local pid=$1 tenths=$(($2 * 10))
  for _ in $(seq "$tenths"); do alive "$pid" || break; sleep 0.1; done
  if alive "$pid"; then kill "$pid"; wait "$pid" 2>/dev/null; exit_code=timeout; return; fi
  wait "$pid"
  exit_code=$?
}

near() { [ $(($1 - $2)) -le "$3" ] && [ $(($2 - $1)) -le "$3" ]; }  # near A B TOLERANCE

free_display_number() {  # free_display_number FIRST LAST: one with no socket and no lock
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      echo "$n"
      return 0
    fi
  done
  echo "no free X display number from $1 to $2" >&2
  return 1
}
