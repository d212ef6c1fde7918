#!/usr/bin/env bash
# Every line form beyond the five, run by the real program from a script file:
# the target's low-level hooks see exactly the keys (with their extended flags),
# buttons, wheel notches and Unicode characters in order; a colour the target
# paints late releases a colour wait, and one that never comes ends at its
# limit; what the run pressed and left down comes up at its end, and when the
# program is closed mid-run.
source "$(dirname "$0")/common.bash"

log="$work/target.log"
start_qelvo
start_target "$log"
# The target covers 700..1100 x 100..400 on the screen.
write_script forms "按键盘Ctrl+C键一次" "按下Shift键" "按键盘A键一次" "松开Shift键" "按键盘Delete键一次" \
  "按住Shift+上光标键1秒" "鼠标移动到屏幕坐标(750,150)" "延时100毫秒" "按下鼠标左键" "松开鼠标左键" \
  "双击鼠标右键" "按下鼠标中键" "松开鼠标中键" "滚轮向下3格" "滚轮向上1格" "输入文字你好, Qelvo!" \
  "随机延时100200毫秒" "随机延时50到80毫秒" "按键盘F9键一次" "等待屏幕坐标(760,160)颜色为12AB34最多5000毫秒" \
  "按键盘F10键一次" "等待屏幕坐标(760,160)颜色为000001最多200毫秒" "按键盘F11键一次" "按下Ctrl键" "按下鼠标左键"
load_script forms
probe settext 编辑框3 1

focus_target
press_key End
wait_for 30 grep -q '^hook key down vk=122 ' "$log" || fail "the run did not reach its last lines"
wait_for 10 run_button_shows || fail "the run did not end"
sleep 0.5

key() {  # down|up vk flags: the scan code is the one the system maps the key to
  echo "hook key $1 vk=$2 scan=$3 flags=$4"
}
at='x=750 y=150'
expected=$(
  key down 17 29 0x10; key down 67 46 0x10; key up 67 46 0x90; key up 17 29 0x90
  key down 16 42 0x10; key down 65 0 0x10; key up 65 0 0x90; key up 16 42 0x90
  key down 46 83 0x11; key up 46 83 0x91
  key down 16 42 0x10; key down 38 72 0x11; key up 38 72 0x91; key up 16 42 0x90
  echo "hook mouse ldown $at"; echo "hook mouse lup $at"
  echo "hook mouse rdown $at"; echo "hook mouse rup $at"; echo "hook mouse rdown $at"; echo "hook mouse rup $at"
  echo "hook mouse mdown $at"; echo "hook mouse mup $at"
  for _ in 1 2 3; do echo "hook mouse wheel delta=-120 $at"; done
  echo "hook mouse wheel delta=120 $at"
  for c in 20320 22909 44 32 81 101 108 118 111 33; do key down 231 "$c" 0x10; key up 231 "$c" 0x90; done
  key down 120 67 0x10; key up 120 67 0x90
  key down 121 68 0x10; key up 121 68 0x90
  key down 122 87 0x10; key up 122 87 0x90
  key down 17 29 0x10; echo "hook mouse ldown $at"
  # the run's end lets go of what it left down, the last pressed first
  echo "hook mouse lup $at"; key up 17 29 0x90
)
# Wine's hook leaves the up flag off a Unicode character's release (the event is
# a key-up all the same); Windows sets it.
got=$(grep -a '^hook' "$log" | grep -v 'mouse move' |
  sed 's/^\(hook key up vk=231 scan=[0-9]*\) flags=0x10$/\1 flags=0x90/')
[ "$got" = "$expected" ] || fail "target saw:
$got
difference from what was expected:
$(diff <(echo "$expected") <(echo "$got") || true)"

# The text arrived as characters, whatever the layout has keys for.
chars=$(grep -a '^msg char' "$log" | tail -n 10 | awk '{ print $3 }' | tr '\n' ' ')
[ "$chars" = "0x4f60 0x597d 0x002c 0x0020 0x0051 0x0065 0x006c 0x0076 0x006f 0x0021 " ] ||
  fail "the target's characters: $chars"

# The colour wait ended once the paint came, and the limited one at its limit.
ms_of() { grep -a "^$1" "$log" | head -1 | sed 's/.*ms=//'; }
painted=$(ms_of painted)
f9=$(ms_of 'time vk=120')
f10=$(ms_of 'time vk=121')
f11=$(ms_of 'time vk=122')
[ -n "$painted" ] || fail "the target never painted"
[ "$f10" -ge "$painted" ] || fail "the colour wait ended before the colour came: F10 at $f10, painted at $painted"
[ $((f10 - f9)) -ge 290 ] || fail "the colour wait did not wait for the paint: $((f10 - f9)) ms"
[ $((f11 - f10)) -ge 190 ] || fail "the wait for a colour that never comes ended after $((f11 - f10)) ms"
[ $((f11 - f10)) -lt 2000 ] || fail "the wait for a colour that never comes outlived its limit: $((f11 - f10)) ms"

# Closed mid-run: what press lines hold comes up, the last pressed first.
write_script held "按下Shift键" "按下鼠标中键" "延时10000毫秒"
load_script held
lines_before=$(wc -l <"$log")
since_mark() { tail -n +$((lines_before + 1)) "$log" | grep -a '^hook' | grep -v 'mouse move'; }
held_run_started() { since_mark | grep -q '^hook mouse mdown'; }
focus_target
press_key End
wait_for 10 held_run_started || fail "the held run did not start"
sleep 0.3
close_box
ended_cleanly "close during a run that holds keys"
sleep 0.5
# Without End's own key (35) and the close box's click; the pointer has moved since.
held=$(since_mark | grep -v 'mouse ldown\|mouse lup\|vk=35 ' | sed 's/ x=.*//')
[ "$held" = "$(key down 16 42 0x10; echo "hook mouse mdown"; echo "hook mouse mup"; key up 16 42 0x90)" ] ||
  fail "closing mid-run left:
$held"
echo "PASS"
