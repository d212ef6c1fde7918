#!/usr/bin/env bash
# The start-up notices in the real Qelvo.exe, against the loopback notice server
# on the port the build's page addresses name. Whatever the server does (answers
# at once, after 6 s, refuses, drops the connection mid-body) the main window is
# shown and answers without waiting for the pages (see launch_timed), and Home
# and End work while the reads are pending. A new version opens the update
# notice over the visible main window; the banner fills in when it arrives;
# closing with a read pending ends the program at once with code 0; a 6 MB
# banner page costs little CPU beyond a bare fetch of it; pages that never end,
# trickle or never answer take little memory and end within their time limit.
# Screenshots go to $QELVO_BUILD/screenshots.
source "$(dirname "$0")/common.bash"

# Start-up, process creation to the first answer of the window, beside a bare
# window program started just before. A window that waits for the network takes
# the pages' 6 s; one that does not stays well within half of that of the bare
# window, however Wine's own start-up work stretches on a busy machine. How much
# slower than the bare window it is, is tools/bench.sh's figure, not a pass/fail
# of a shared machine. The best of up to twelve tries a second apart counts.
# Launches for other checks only wait for the window.
launch_timed() {  # what
  local try bare_ms excess
  for try in $(seq 12); do
    "$WINE_RUN" "$QELVO_BUILD/tests/input_target.exe" NUL 10 10 50 50 &
    target_pid=$!
    bare_ms=$(probe startup QelvoInputTarget 30000) || fail "the bare window did not start"
    kill "$target_pid"; wait "$target_pid" 2>/dev/null || true; target_pid=""
    start_qelvo "$1"
    excess=$((start_ms - bare_ms))
    echo "$1: main window answers ${start_ms} ms after process start (bare window ${bare_ms} ms)"
    [ $excess -le 3000 ] && return 0
    sleep 1
  done
  fail "$1: start-up ${excess} ms slower than the bare window"
}
notice_open() { probe find '更新提示：' >/dev/null; }
no_notice() { ! notice_open; }
main_enabled() { [ "$(probe find "$main_title" | cut -d' ' -f6)" = 1 ]; }
banner_text() { control_text 简单超文本框1; }  # the banner box
banner_is() { [ "$(banner_text)" = "$1" ]; }
close_notice() {
  focus_window '更新提示：'
  xdotool key Escape
  wait_for 10 no_notice || fail "the notice stayed open"
}
qelvo_gone() { ! kill -0 "$qelvo_pid" 2>/dev/null; }
expect_exit() {  # what, seconds: after a click that ends the program
  wait_for "$2" qelvo_gone || fail "$1: the program has not ended after $2 s"
  ended_cleanly "$1"
}
close_within_1s() {  # what: WM_CLOSE, timed from the post to the end of the process
  local ms code
  read -r ms code <<<"$(probe close 5000)" || fail "$1: the program did not end"
  echo "$1: ended ${ms} ms after the close, exit code $code"
  [ "$code" = 0 ] || fail "$1: exit code $code"
  [ "$ms" -le 1000 ] || fail "$1: the program took ${ms} ms to end"
  ended_cleanly "$1"
}

sample_banner="Qelvo 公告：新版本即将发布，欢迎访问下载页反馈意见。"

# 1. Pages served at once, a new version: the notice opens modal over the
#    visible main window, the banner fills in behind it.
start_server --new-version
launch_timed "served"
wait_for 10 notice_open || fail "the update notice did not open"
[ "$(probe shown)" = 1 ] || fail "the main window is not visible under the notice"
main_enabled && fail "the main window is not disabled while the notice is open"
wait_for 10 banner_is "$sample_banner" || fail "the sample banner is not shown: [$(banner_text)]"
sleep 0.5
import -window root "$shots/startup-notice.png"
close_notice
main_enabled || fail "the main window stays disabled after the notice"
grep -q '^GET /update.html HTTP/1.0$' "$work/server.log" || fail "the update page was not read with HTTP/1.0"
grep -q "^Referer: http://127.0.0.1:$notice_port/banner.html$" "$work/server.log" || fail "the banner request lacks its Referer"
close_box
expect_exit "served" 3

# 2. Each page answers after 6 s: the window answers meanwhile, Home and End
#    work, and the notice and the banner come when their answers do.
printf 'xx guanggao Hello sguanggao yy' >"$pages/banner.html"
start_server --new-version --delay 6
launch_timed "slow"
focus_main
xdotool mousemove --sync 321 123
press_key Home
expect_message "取当前坐标成功，已复制到坐标编辑框。"
[ "$(control_text 编辑框2)" = "321,123" ] || fail "Home while the reads are pending: $(control_text 编辑框2)"
focus_main
press_key End
expect_message "脚本内容为空，请先插入脚本再运行。"
[ $((SECONDS - started_at)) -lt 6 ] || fail "Home and End took until the first answer; nothing was pending"
no_notice || fail "the notice opened before its page answered"
banner_is "" || fail "the banner filled in before its page answered"
import -window root "$shots/startup-pending.png"
wait_for 15 notice_open || fail "the update notice did not open after the slow answer"
[ "$(probe shown)" = 1 ] || fail "the main window is not visible under the late notice"
wait_for 15 banner_is " Hello " || fail "the banner did not fill in behind the notice: [$(banner_text)]"
import -window root "$shots/startup-notice-late.png"
close_notice
close_box
expect_exit "slow" 3

# 3. Closing with a read pending: the close box, the tray menu's exit, and a
#    timed close. Then answers that arrive while the program ends: each page
#    answers after 0.4 s and the window is closed around then.
printf 'guanggao short sguanggao' >"$pages/banner.html"
start_qelvo "close box, read pending"
close_box
no_notice || fail "the notice opened before the close: nothing was pending"
expect_exit "close box, read pending" 3
start_qelvo "tray exit, read pending"
click_control 按钮8  # to the tray
wait_for 5 window_hidden || fail "the window did not hide"
open_tray_menu
click_at $(probe menuitem 1 2)  # "退出   "
expect_exit "tray exit, read pending" 3
start_qelvo "timed close, read pending"
sleep 0.3
close_within_1s "timed close, read pending"
start_server --new-version --delay 0.4
for after in 0.2 0.35 0.5 0.65; do
  start_qelvo "close at +${after} s"
  sleep "$after"
  close_within_1s "close at +${after} s"
done

# 4. The connection is refused, or dropped in the middle of each body.
stop_server
launch_timed "refused"
sleep 1
no_notice || fail "a notice opened with the connection refused"
banner_is "" || fail "the banner is not empty with the connection refused: [$(banner_text)]"
close_within_1s "refused"
cp "$QELVO_ROOT/notices/pages/banner.html" "$pages/banner.html"
start_server --new-version --drop-mid-body
launch_timed "dropped"
sleep 1.5
no_notice || fail "a notice opened for half an update page"
banner_is "" || fail "the banner is not empty for half a banner page: [$(banner_text)]"
close_within_1s "dropped"

# 5. A 6 MB banner page (two million Chinese characters) beside a short one:
#    the CPU the program has used once its banner shows. Beside it, in the same
#    rounds, a bare program fetches both pages with the same internet calls, up
#    to the same cap: what that costs (Wine's own reading of the body) is not
#    the program's, and the figure is the program's excess over it.
cpu_ms() { awk '{ print ($14 + $15) * 10 }' "/proc/$qelvo_pid/stat"; }  # 100 ticks a second
bare_cpu_ms() { "$WINE_RUN" "$QELVO_BUILD/tests/page_fetch.exe" "http://127.0.0.1:$notice_port/banner.html" | tr -d '\r' | awk '{ print $2 }'; }
banner_starts() { banner_text | grep -q "^$1"; }
least() { printf '%s\n' "$@" | sort -n | head -1; }
write_big_banner() {
  python3 -c "
chars = '广' * 1000000
open('$pages/banner.html', 'w', encoding='utf-8').write('<p>guanggao' + chars + 'sguanggao' + chars + '</p>')"
}
start_server
short_cpu=() big_cpu=() bare_short=() bare_big=()
for round in 1 2 3; do
  printf 'guanggao 短公告 sguanggao' >"$pages/banner.html"
  bare_short+=("$(bare_cpu_ms)")
  start_qelvo "short banner"
  wait_for 10 banner_starts " 短公告" || fail "the short banner did not show"
  sleep 0.5
  short_cpu+=("$(cpu_ms)")
  close_within_1s "short banner"
  write_big_banner
  bare_big+=("$(bare_cpu_ms)")
  start_qelvo "6 MB banner"
  wait_for 20 banner_starts "广广广广" || fail "the 6 MB banner did not show: [$(banner_text | head -c 40)]"
  sleep 0.5
  big_cpu+=("$(cpu_ms)")
  [ "$round" = 1 ] && import -window root "$shots/startup-banner-6mb.png"
  close_within_1s "6 MB banner"
done
extra=$(( $(least "${big_cpu[@]}") - $(least "${short_cpu[@]}") ))
bare_extra=$(( $(least "${bare_big[@]}") - $(least "${bare_short[@]}") ))
echo "CPU once the banner shows: short page ${short_cpu[*]} ms, 6 MB page ${big_cpu[*]} ms; extra ${extra} ms"
echo "CPU of a bare fetch: short page ${bare_short[*]} ms, 6 MB page ${bare_big[*]} ms; extra ${bare_extra} ms"
echo "the 6 MB page's cost to the program beyond the bare fetch: $((extra - bare_extra)) ms"
# The figure is bench/README.md's (+300 ms at most); the test fails only where
# the page's cost grows with its size over and over (a copy per character, say).
[ $((extra - bare_extra)) -le 2000 ] || fail "the 6 MB banner page cost $((extra - bare_extra)) ms of CPU more than a bare fetch of it"

# 6. Pages that never end, that come a byte at a time, or that never come. A
#    read takes at most the cap (4 MiB) and its time limit (15 s): the banner
#    shows what the cap holds, in little memory beyond a short page's; the
#    update check gives up in time for the banner's read to begin; the window
#    answers and closes at once all the while.
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$qelvo_pid/status"; }
printf 'guanggao Hi sguanggao' >"$pages/banner.html"
start_server
start_qelvo "short pages"
wait_for 10 banner_is " Hi " || fail "the short banner did not show: [$(banner_text)]"
short_peak=$(peak_kb)
close_within_1s "short pages"
start_server --endless
start_qelvo "endless pages"
wait_for 30 banner_is " Hi " || fail "the banner of an endless page did not show: [$(banner_text | head -c 40)]"
endless_peak=$(peak_kb)
echo "peak memory: $((short_peak / 1024)) MB with short pages, $((endless_peak / 1024)) MB with endless ones"
[ $((endless_peak - short_peak)) -le $((64 * 1024)) ] || fail "endless pages took $(((endless_peak - short_peak) / 1024)) MB more"
no_notice || fail "a notice opened for a page without the marker"
close_within_1s "endless pages"
banner_asked() { grep -q '^GET /banner.html ' "$work/server.log"; }
for slow in "--trickle 0.5" "--delay 600"; do
  start_server $slow
  : >"$work/server.log"
  start_qelvo "pages $slow"
  focus_main
  press_key End
  expect_message "脚本内容为空，请先插入脚本再运行。"
  wait_for 25 banner_asked || fail "pages $slow: the update check still holds the banner's read $((SECONDS - started_at)) s on"
  echo "pages $slow: the banner's read began $((SECONDS - started_at)) s after the start"
  no_notice || fail "pages $slow: a notice opened"
  close_within_1s "pages $slow"
done
stop_server

echo "screenshots: $shots/startup-notice.png $shots/startup-pending.png $shots/startup-notice-late.png $shots/startup-banner-6mb.png"
echo "PASS"
