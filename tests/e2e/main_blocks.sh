#!/usr/bin/env bash
# Loops and conditions run by the real program: a loop looks at a pixel of the
# target each time round, which the target repaints mid-run, so the taps of one
# branch give way to the other's, all within the loop's count; a loop is left
# on the new colour, and the run stops itself before a second pass.
source "$(dirname "$0")/common.bash"

log="$work/target.log"
start_qelvo
start_target "$log"
# F9 has the target paint 12AB34 under (760,160) 300 ms later.
write_script blocks "按键盘F9键一次" \
  "重复20次" "如果屏幕坐标(760,160)颜色为12AB34" "按键盘F2键一次" "否则" "按键盘F3键一次" "结束如果" \
  "延时50毫秒" "结束重复" \
  "重复5次" "按键盘F4键一次" "如果屏幕坐标(760,160)颜色不为12AB34" "按键盘F5键一次" "结束如果" "跳出重复" "结束重复" \
  "停止运行" "按键盘F6键一次"
load_script blocks
probe settext 编辑框3 3

focus_target
press_key End
wait_for 30 grep -q '^hook key down vk=115 ' "$log" || fail "the run did not reach its second loop"
wait_for 10 run_button_shows || fail "the run did not end"
sleep 0.5

# The keys the run pressed, one letter each: F9 = 9, F2 = 2 ...
taps=$(grep -a '^hook key down' "$log" | sed 's/.* vk=\([0-9]*\) .*/\1/' |
  sed 's/^120$/9/; s/^113$/2/; s/^114$/3/; s/^115$/4/; s/^116$/5/; s/^117$/6/' | grep -v '^35$' | tr -d '\n')
[[ "$taps" =~ ^9(3+)(2+)4$ ]] || fail "the run's keys, F9 = 9, F2 = 2 ...: $taps"
before=${BASH_REMATCH[1]}
after=${BASH_REMATCH[2]}
[ $((${#before} + ${#after})) -eq 20 ] || fail "the loop ran $((${#before} + ${#after})) times, not 20: $taps"
echo "PASS (before the paint: ${#before}, after: ${#after})"
