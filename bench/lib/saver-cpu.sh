# Sourced by the benchmarks that measure a sample screen saver's CPU time.
# Needs: $build (a build with the benchmarks).

pack_sample_saver() {  # pack_sample_saver SAMPLE OUTPUT
  "$build/vantolux-pack" "$build/samples/$1.json" -o "$2" --runtime "$build/vantolux" >/dev/null
}

# CPU seconds (user and system, every thread) a running process has used.
process_cpu_seconds() {  # process_cpu_seconds PID
  # The fields after the command's closing parenthesis: utime is the 12th, stime the 13th.
  local rest
  rest=$(sed 's/.*) //' "/proc/$1/stat")
  awk -v ticks="$(getconf CLK_TCK)" '{ printf "%.3f\n", ($12 + $13) / ticks }' <<<"$rest"
}

# Times the threads of a running process have gone to sleep and been woken
# since they started (voluntary context switches, every thread).
process_wake_ups() {  # process_wake_ups PID
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
