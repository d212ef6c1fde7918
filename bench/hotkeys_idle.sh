#!/usr/bin/env bash
# Idle cost of the hotkey poll: CPU share of one core used by an idle window
# process with Home and End registered, beside the same process with nothing
# registered and with a plain 10 ms timer reading the two keys, and the
# wineserver's share during each. One process switches between the three ways
# in short phases (poll none bare bare none poll, repeated), so that every
# figure is a difference between neighbouring phases; medians over the pairs
# with 95 % order-statistic intervals.
# Needs the wine session of tools/bench.sh (QELVO_BUILD, WINE_RUN, DISPLAY).
set -euo pipefail
: "${QELVO_BUILD:?}" "${WINE_RUN:?}"
probe="$QELVO_BUILD/tests/hotkey_probe.exe"
phase_ms=${QELVO_IDLE_PHASE_MS:-2000}
blocks=${QELVO_IDLE_BLOCKS:-8}
settle=0.5  # past the 10 ms ticks that follow a registration (250 ms)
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
  { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{ n += $1 } END { printf "%d", n / 1000 }'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/probe.log"
phases=$((blocks * 6))
"$WINE_RUN" "$probe" --phases "$phase_ms" --lifetime $(( (phases + 8) * phase_ms )) >"$log" 2>&1 &
pid=$!

wait_for_phase() {
  for _ in $(seq 3000); do grep -q "^phase $1 " "$log" && return 0; sleep 0.02; done
  echo "hotkey probe: no phase $1"; exit 1
}
# Per phase: way, process us, wineserver us, wall us of the sampled window.
window=$(awk -v p="$phase_ms" -v s="$settle" 'BEGIN { print p / 1000 - s - 0.3 }')
for n in $(seq "$phases"); do
  wait_for_phase "$n"
  sleep "$settle"
  p0=$(cpu_us "$pid"); s0=$(cpu_us "$server_pid"); t0=$(date +%s%N)
  sleep "$window"
  p1=$(cpu_us "$pid"); s1=$(cpu_us "$server_pid"); t1=$(date +%s%N)
  echo "$n $((p1 - p0)) $((s1 - s0)) $(( (t1 - t0) / 1000 ))" >>"$work/samples"
done
wait_for_phase $((phases + 1))
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# Shares (%) of each phase, then differences of neighbouring phases: in each
# block of six, poll - none from phases 1-2 and 6-5, bare - none from 3-2 and 4-5.
tr -d '\r' <"$log" | awk -F'[ =]' '/^phase/ { print $2, $3, $5 }' >"$work/phases"
awk -v ms="$phase_ms" '
  FNR == NR { way[$1] = $2; ticks[$1] = $3; next }
  { printf "%s %.4f %.4f %.2f\n", way[$1], 100 * $2 / $4, 100 * $3 / $4, (ticks[$1 + 1] - ticks[$1]) * 1000 / ms }
' "$work/phases" "$work/samples" >"$work/shares"

# Median and its distribution-free 95 % interval: order statistics x(l), x(u)
# with P(l <= B < u) >= 95 % for B ~ Binomial(n, 1/2).
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    n = NR; pmf = 0.5 ^ n; below = 0; lo = "-inf"; hi = "+inf"
    for (k = 0; k <= n; ++k) {
      if (k >= 1 && below <= 0.025) lo = sprintf("%+.2f", v[k])
      below += pmf
      if (below >= 0.975) { if (k < n) hi = sprintf("%+.2f", v[k + 1]); break }
      pmf = pmf * (n - k) / (k + 1)
    }
    printf "%+.2f [%s, %s] %d %s\n", v[int((n + 1) / 2)], lo, hi, n, hi
  }'
}
# column of a phase way: 2 process, 3 wineserver, 2+3 together, 4 ticks/s
median_of() { awk -v w="$1" -v c="$2" '$1 == w { print (c == 23 ? $2 + $3 : $c) }' "$work/shares" | summary | cut -d' ' -f1; }
pair_diffs() {  # way column: one difference per neighbouring pair
  awk -v w="$1" -v c="$2" '
    { v = (c == 23 ? $2 + $3 : $c); x[NR] = v }
    END {
      for (b = 0; 6 * b + 6 <= NR; ++b) {
        o = 6 * b
        if (w == "poll") { print x[o + 1] - x[o + 2]; print x[o + 6] - x[o + 5] }
        else { print x[o + 3] - x[o + 2]; print x[o + 4] - x[o + 5] }
      }
    }' "$work/shares"
}
excess() { pair_diffs "$1" "$2" | summary; }

read -r poll_med poll_lo poll_hi pairs poll_bad < <(excess poll 23 | tr -d '[],')
echo "Idle cost of the hotkey poll: one window process switching every $phase_ms ms between the ways"
echo "($blocks blocks of poll none bare bare none poll; each phase sampled for $window s after $settle s);"
echo "CPU share of one core (%), the scheduler's time of all threads of the process and of this"
echo "prefix's wineserver. Shares are medians over the phases; excesses are medians of the $pairs"
echo "differences between neighbouring phases, with 95 % order-statistic intervals."
echo
echo "| way | window process | wineserver | together | poll ticks/s (whole phase; 10 ms for its first 250 ms) |"
echo "|---|---:|---:|---:|---:|"
for w in none poll bare; do
  case $w in
    none) label="window, no registrations (reference)" ;;
    poll) label="window, Home + End polled" ;;
    bare) label="window, a plain 10 ms timer reading Home and End (the poll before its wake-ups were cut)" ;;
  esac
  echo "| $label | $(median_of $w 2 | tr -d +) % | $(median_of $w 3 | tr -d +) % | $(median_of $w 23 | tr -d +) % | $(median_of $w 4 | tr -d +) |"
done
echo
echo "| excess over the neighbouring phase without registrations | window process | wineserver | together | limit | met |"
echo "|---|---:|---:|---:|---:|---|"
met=$(awk -v b="$poll_bad" 'BEGIN { print (b != "+inf" && b + 0 <= 0.3) ? "yes" : "no" }')
echo "| Home + End polled | $(excess poll 2 | cut -d' ' -f1-3) | $(excess poll 3 | cut -d' ' -f1-3) | $(excess poll 23 | cut -d' ' -f1-3) | +0.30 | $met |"
echo "| plain 10 ms timer | $(excess bare 2 | cut -d' ' -f1-3) | $(excess bare 3 | cut -d' ' -f1-3) | $(excess bare 23 | cut -d' ' -f1-3) | | |"
echo
