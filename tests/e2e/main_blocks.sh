#!/usr/bin/env bash
# Loops and conditions run by the real program: a loop looks at a pixel of the
# target each time round, which the target repaints mid-run, so the taps of one
# branch give way to the other's, all within the loop's count; a loop is left
# on the new colour, and the run stops itself before a second pass. A script
# whose blocks do not close starts no run and says which row.
source "$(dirname "$0")/common.bash"

log="$work/target.log"
start_qelvo
start_target "$log"
# A click puts the target in front; F9 has it paint 12AB34 under (760,160) 300 ms later.
write_script blocks "鼠标移动到屏幕坐标(750,150)" "单机鼠标左键一次" "按键盘F9键一次" \
  "重复20次" "如果屏幕坐标(760,160)颜色为12AB34" "按键盘F2键一次" "否则" "按键盘F3键一次" "结束如果" \
  "延时50毫秒" "结束重复" \
  "重复5次" "按键盘F4键一次" "如果屏幕坐标(760,160)颜色不为12AB34" "按键盘F5键一次" "结束如果" "跳出重复" "结束重复" \
  "停止运行" "按键盘F6键一次"
load_script blocks
probe settext 编辑框3 3
sleep 0.3
import -window root "$shots/blocks-list.png"

focus_target
press_key End
wait_for 30 grep -q '^hook key down vk=115 ' "$log" || fail "the run did not reach its second loop"
wait_for 10 run_button_shows || fail "the run did not end"
sleep 0.5

# The keys the run pressed, one letter each: F9 = 9, F2 = 2 ...
taps=$(grep -a '^hook key down' "$log" | sed 's/.* vk=\([0-9]*\) .*/\1/' |
  sed 's/^120$/9/; s/^113$/2/; s/^114$/3/; s/^115$/4/; s/^116$/5/; s/^117$/6/' | grep -v '^35$' | tr -d '\n')
[[ "$taps" =~ ^9(3+)(2+)4$ ]] || fail "the run's keys, F9 = 9, F2 = 2 ...: $taps
$(grep -a 'painted\|time vk' "$log")"
before=${BASH_REMATCH[1]}
after=${BASH_REMATCH[2]}
[ $((${#before} + ${#after})) -eq 20 ] || fail "the loop ran $((${#before} + ${#after})) times, not 20: $taps"

# A faulty structure: drawn in red while idle; End starts no run, and the message names the row.
write_script faulty "按键盘F7键一次" "重复3次" "按键盘F7键一次"
load_script faulty
sleep 0.3
import -window root "$shots/blocks-faulty.png"
focus_target
press_key End
expect_message "第 2 行的「重复」没有对应的「结束重复」。" blocks-fault-message
! grep -q '^hook key down vk=118 ' "$log" || fail "a run with a faulty structure pressed a key"
wait_for 10 run_button_shows || fail "the window did not show idle after the message"
echo "PASS (before the paint: ${#before}, after: ${#after})"
