#!/usr/bin/env bash
# Idle cost of the hotkey poll: CPU share of one core used by an idle window
# process with Home and End registered, beside the same process with nothing
# registered and with a plain 10 ms timer reading the two keys, and the
# wineserver's share during each; one run, the rows in turn.
# Needs the wine session of tools/bench.sh (QELVO_BUILD, WINE_RUN, DISPLAY).
set -euo pipefail
: "${QELVO_BUILD:?}" "${WINE_RUN:?}"
probe="$QELVO_BUILD/tests/hotkey_probe.exe"
seconds=${QELVO_IDLE_SECONDS:-10}
rounds=${QELVO_IDLE_ROUNDS:-3}
prefix=${WINEPREFIX:-${QELVO_ROOT:?}/build/wineprefix}

# The wineserver of this prefix lives in a directory named after the prefix's
# device and inode; other developers' servers live elsewhere.
read -r dev ino < <(stat -c '%d %i' "$prefix")
server_dir=$(printf 'server-%x-%x' "$dev" "$ino")
server_pid=""
for p in $(pgrep wineserver || true); do
  case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$server_dir") server_pid=$p ;; esac
done
[ -n "$server_pid" ] || { echo "no wineserver for $prefix (start the wine session first)"; exit 1; }

# Time on a CPU of all threads of a process, in microseconds. The scheduler's own
# count: utime and stime are sampled at the clock tick, and a program woken by a
# timer is charged whole ticks far more often than it runs them.
cpu_us() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n / 1000 }'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # probe options...: prints "probe% wineserver% ticks/s"
  local log="$work/probe.log"
  "$WINE_RUN" "$probe" --lifetime $(( (seconds + 3) * 1000 )) "$@" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 200); do grep -q '^ready' "$log" && break; sleep 0.1; done
  sleep 1  # past the start-up work
  local p0 s0 t0 p1 s1 t1
  p0=$(cpu_us "$pid"); s0=$(cpu_us "$server_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  p1=$(cpu_us "$pid"); s1=$(cpu_us "$server_pid"); t1=$(date +%s.%N)
  wait "$pid"
  local ticks
  ticks=$(sed -n 's/^exit ticks=//p' "$log")
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v t0="$t0" -v t1="$t1" -v k="$ticks" -v life=$((seconds + 3)) \
    'BEGIN { wall = (t1 - t0) * 1e6; printf "%.3f %.3f %.1f\n", 100 * p / wall, 100 * s / wall, k / life }'
}

# The two rows in turn, so that both see the same machine; medians of the rounds.
: >"$work/base"; : >"$work/poll"; : >"$work/bare"
for _ in $(seq "$rounds"); do
  measure --no-poll >>"$work/base"
  measure >>"$work/poll"
  measure --bare-poll >>"$work/bare"
done
med() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column_median() { awk -v c="$2" '{ print $c }' "$1" | med; }
bp=$(column_median "$work/base" 1); bs=$(column_median "$work/base" 2)
pp=$(column_median "$work/poll" 1); ps=$(column_median "$work/poll" 2); pt=$(column_median "$work/poll" 3)
rp=$(column_median "$work/bare" 1); rs=$(column_median "$work/bare" 2); rt=$(column_median "$work/bare" 3)

echo "Idle cost of the hotkey poll: ${seconds} s per row, ${rounds} rounds in turn, medians; CPU share of one"
echo "core (%), the scheduler's time of all threads of the process and of this prefix's wineserver."
echo
awk -v bp="$bp" -v bs="$bs" -v pp="$pp" -v ps="$ps" -v pt="$pt" -v rp="$rp" -v rs="$rs" -v rt="$rt" 'BEGIN {
  print "| process | window process | wineserver | together | poll ticks/s |"
  print "|---|---:|---:|---:|---:|"
  printf "| window, no registrations (reference) | %.2f %% | %.2f %% | %.2f %% | 0 |\n", bp, bs, bp + bs
  printf "| window, Home + End polled | %.2f %% | %.2f %% | %.2f %% | %s |\n", pp, ps, pp + ps, pt
  printf "| excess of the poll | %+.2f %% | %+.2f %% | %+.2f %% | |\n", pp - bp, ps - bs, pp + ps - bp - bs
  printf "| window, a plain 10 ms timer reading Home and End (the poll before its wake-ups were cut) | %.2f %% | %.2f %% | %.2f %% | %s |\n", rp, rs, rp + rs, rt
  printf "| excess of the plain 10 ms poll | %+.2f %% | %+.2f %% | %+.2f %% | |\n", rp - bp, rs - bs, rp + rs - bp - bs
}'
echo
