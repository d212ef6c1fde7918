#!/usr/bin/env bash
# The runs of the real Qelvo.exe under Wine beside bare programs (delay
# line, hotkey reaction, End during a loop, a run without waits); run by tools/bench.sh.
# Arguments go to runs_bench: "delay [rounds]" measures the delay line only.
set -euo pipefail
dir=$(mktemp -d)
server=""
trap 'rm -rf "$dir"; [ -z "$server" ] || kill "$server" 2>/dev/null || true' EXIT
if [ -f "$QELVO_ROOT/tools/notice_server.py" ]; then
  python3 "$QELVO_ROOT/tools/notice_server.py" --port "$(cat "$QELVO_BUILD/notice-port")" >/dev/null 2>&1 &
  server=$!
  sleep 0.5
fi
cp "$QELVO_BUILD/app/Qelvo.exe" "$dir/"
mkdir -p "$dir/脚本"
gbk() { iconv -f UTF-8 -t GBK; }
printf '1、按键盘F1键一次\r\n' | gbk >"$dir/脚本/tap.ini"
printf '1、延时100毫秒\r\n2、按键盘A键一次\r\n' | gbk >"$dir/脚本/delay.ini"
printf '1、按键盘F2键一次\r\n' | gbk >"$dir/脚本/fast.ini"
printf '1、重复999999次\r\n2、重复999999次\r\n3、结束重复\r\n4、结束重复\r\n5、按键盘F1键一次\r\n' | gbk >"$dir/脚本/loop.ini"
"$WINE_RUN" "$QELVO_BUILD/bench/runs_bench.exe" "$dir" "$@"
