#!/usr/bin/env bash
# Start-up of the real Qelvo.exe beside a bare window program, with the notice
# pages served at once, refused, answered after 6 s each, and dropped mid-body;
# run by tools/bench.sh. The loopback server listens on the build's port.
set -euo pipefail
dir=$(mktemp -d)
server=""
stop_server() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  server=""
}
trap 'stop_server; rm -rf "$dir"' EXIT
port=$(cat "$QELVO_BUILD/notice-port")
cp "$QELVO_BUILD/app/Qelvo.exe" "$dir/"
pairs=${STARTUP_BENCH_PAIRS:-16}

echo "| notice pages | bare window ms (median) | Qelvo ms (median) | excess ms (median of pairs) | 95 % interval of the median | excess ms (worst) | close to exit ms (worst) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
row() {  # label, server options (none: nothing listens)
  local label=$1; shift
  stop_server
  if [ "$#" -gt 0 ]; then
    python3 "$QELVO_ROOT/tools/notice_server.py" --port "$port" "$@" >/dev/null 2>&1 &
    server=$!
    sleep 0.5
  fi
  "$WINE_RUN" "$QELVO_BUILD/bench/startup_bench.exe" "$dir" "$QELVO_BUILD/tests/input_target.exe" "$label" "$pairs" |
    tr -d '\r'
}
row "served at once" --new-version
row "connection refused"
row "answered after 6 s each" --new-version --delay 6
row "dropped mid-body" --new-version --drop-mid-body
echo
echo "($pairs pairs of starts each, $(nproc) cores; served pages announce a new version, so the update notice opens)"
