#!/usr/bin/env bash
# Start-up of the real Qelvo.exe beside a bare window program, with the notice
# pages served at once, refused, answered after 6 s each, and dropped mid-body;
# run by tools/bench.sh. The loopback server listens on the build's port.
#
# The table's runs keep the prefix's wineserver and both programs on one CPU.
# Start-up is thousands of round trips to the wineserver, and on a virtual
# machine a round trip that wakes another idle CPU costs from 4 to 75 us as the
# host pleases, which would make the figure the host's and not the program's.
# One row repeats on both CPUs for comparison.
set -euo pipefail
dir=$(mktemp -d)
server=""
stop_server() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  server=""
}
source "$QELVO_ROOT/tools/wine-session.sh"
restart_server() {  # [cpus]: the prefix's server anew, on those CPUs (all when none)
  if [ "$#" -gt 0 ]; then
    taskset -c "$1" bash -c "source '$QELVO_ROOT/tools/wine-session.sh'; start_prefix_server '$WINEPREFIX' '$LC_ALL'"
  else
    start_prefix_server "$WINEPREFIX" "$LC_ALL"
  fi
}
trap 'stop_server; restart_server; rm -rf "$dir"' EXIT
port=$(cat "$QELVO_BUILD/notice-port")
cp "$QELVO_BUILD/app/Qelvo.exe" "$dir/"
pairs=${STARTUP_BENCH_PAIRS:-16}

echo "| notice pages | bare window ms (median) | Qelvo ms (median) | excess ms (median of pairs) | 95 % interval of the median | excess ms (worst) | close to exit ms (worst) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
cpus=0
row() {  # label, server options (none: nothing listens)
  local label=$1; shift
  stop_server
  if [ "$#" -gt 0 ]; then
    python3 "$QELVO_ROOT/tools/notice_server.py" --port "$port" "$@" >/dev/null 2>&1 &
    server=$!
    sleep 0.5
  fi
  taskset -c "$cpus" "$WINE_RUN" "$QELVO_BUILD/bench/startup_bench.exe" "$dir" "$QELVO_BUILD/tests/input_target.exe" "$label" "$pairs" |
    tr -d '\r'
}
restart_server 0
row "served at once" --new-version
row "connection refused"
row "answered after 6 s each" --new-version --delay 6
row "dropped mid-body" --new-version --drop-mid-body
cpus=0-$(($(nproc) - 1))
restart_server
row "connection refused, on all $(nproc) CPUs (host-dependent)"
echo
echo "($pairs pairs of starts each; the wineserver and both programs on CPU 0 except in the last row; served pages announce a new version, so the update notice opens)"
