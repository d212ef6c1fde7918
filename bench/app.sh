#!/usr/bin/env bash
# Memory and hotkey-reaction figures of the real Qelvo.exe under Wine;
# run by tools/bench.sh. The program runs from a fresh temporary folder.
set -euo pipefail
dir=$(mktemp -d)
server=""
trap 'rm -rf "$dir"; [ -z "$server" ] || kill "$server" 2>/dev/null || true' EXIT
# The start-up reads the notice pages; serve them as the run command does.
python3 "$QELVO_ROOT/tools/notice_server.py" --port "$(cat "$QELVO_BUILD/notice-port")" >/dev/null 2>&1 &
server=$!
sleep 0.5
cp "$QELVO_BUILD/app/Qelvo.exe" "$dir/"
mkdir -p "$dir/脚本"
printf '1、按键盘F1键一次\r\n' | iconv -f UTF-8 -t GBK >"$dir/脚本/tap.ini"
"$WINE_RUN" "$QELVO_BUILD/bench/app_bench.exe" "$dir" ${APP_BENCH_PASSES:-}
