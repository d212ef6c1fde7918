#!/usr/bin/env bash
# One run at a time, never frozen by the window: End, End, End in quick succession
# gives one run's pace, not two runs side by side; a hold ends on time while the
# save window's own message loop runs; closing mid-run leaves nothing pressed.
source "$(dirname "$0")/common.bash"

log="$work/target.log"
start_qelvo
# Left of the main window: its close box is never under the target, whichever
# of the two is in front when the close click comes.
start_target "$log" timed "10 10 280 250"

# The injected key events of one key, as "down|up <microseconds>" lines.
key_times() { sed -n "s/^timed injected=1 key \\(down\\|up\\) vk=$1 us=\\([0-9]*\\).*/\\1 \\2/p" "$log"; }

echo "== End, End, End on a one-second script"
write_script pace "按键盘A键一次" "延时1000毫秒"
load_script pace
expect_rows $'按键盘A键一次\n延时1000毫秒'
focus_target
press_key End 0.15  # start
sleep 0.35
press_key End 0.15  # stop, inside the first wait
press_key End 0.15  # start again, while the stopped pass still waits
sleep 4
press_key End 0.15  # stop
sleep 1.5
downs=$(key_times 65 | awk '$1 == "down" { print $2 }')
[ "$(echo "$downs" | grep -c .)" -ge 4 ] || fail "too few taps of A: $(echo "$downs" | tr '\n' ' ')"
# Two runs side by side would tap a few hundred milliseconds apart.
closest=$(echo "$downs" | awk 'NR > 1 { gap = ($1 - last) / 1000; if (min == "" || gap < min) min = gap } { last = $1 } END { printf "%d", min }')
[ "$closest" -ge 700 ] || fail "two taps of A only ${closest} ms apart: two runs at once"
echo "ok: taps at least ${closest} ms apart"
run_button_shows || fail "the run did not end idle"

echo "== a hold during the save window's loop"
write_script hold "按住Q键3秒" "延时500毫秒"
load_script hold
expect_rows $'按住Q键3秒\n延时500毫秒'
click_control 按钮6
sleep 0.2
click_control 按钮9
wait_for 10 probe find 保存脚本 >/dev/null || fail "the save window did not open"
import -window root "$shots/one_run_save_during_hold.png"
sleep 5  # the save window stays open past the hold's end
read -r _ down < <(key_times 81 | grep '^down' | head -1)
read -r _ up < <(key_times 81 | grep '^up' | head -1)
[ -n "${down:-}" ] && [ -n "${up:-}" ] || fail "the hold's key never went down and up: $(key_times 81 | tr '\n' ' ')"
held=$(((up - down) / 1000))
[ "$held" -lt 4500 ] || fail "Q was held ${held} ms: the save window froze the run"
echo "ok: Q held ${held} ms while the save window was open"

echo "== closing mid-run"
focus_window 保存脚本
xdotool key Escape
wait_for 10 window_gone 保存脚本 || fail "the save window stayed open"
click_control 按钮7
write_script press "按下Shift键" "按下鼠标右键" "延时30000毫秒"
load_script press
expect_rows $'按下Shift键\n按下鼠标右键\n延时30000毫秒'
focus_target
# The right button goes down over the target: over our own list, where the load
# window's click left the pointer, the list would track it and open its menu.
xdotool mousemove --sync 150 130
press_key End 0.15
wait_for 10 grep -q '^timed injected=1 mouse rdown' "$log" || fail "the run did not press"
close_box
ended_cleanly "close mid-run"
sleep 0.5
grep -q '^timed injected=1 mouse rup' "$log" || fail "the right button was left down"
[ "$(key_times 16 | tail -1 | cut -d' ' -f1)" = up ] || fail "Shift was left down: $(key_times 16 | tr '\n' ' ')"
echo "PASS"
