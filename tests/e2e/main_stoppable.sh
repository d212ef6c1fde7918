#!/usr/bin/env bash
# Every run can be stopped and the window always answers: a script without
# waits (999999 passes) stopped by Stop and by End, whichever road started it;
# End stops a run that holds Shift most of the time, within the pass in progress;
# a burst of 30 End presses ends in a state the window shows as it is, with no
# key left down; a 20000-row script loads at once.
source "$(dirname "$0")/common.bash"

log="$work/target.log"
start_qelvo
start_target "$log"

state_is() {  # running | idle: the Run and Stop buttons and the editor's delay box agree
  local run stop delay
  run=$(control_state 按钮6); stop=$(control_state 按钮7)
  delay=$(control_state 编辑框1)
  case $1 in
    running) [ "$run" = 01 ] && [ "$stop" = 11 ] && [ "$delay" = 10 ] ;;
    idle) [ "$run" = 11 ] && [ "$stop" = 01 ] && [ "$delay" = 11 ] ;;
  esac
}
log_lines() { wc -l <"$log"; }
input_has_stopped() {  # the target saw nothing new for a second
  local before
  before=$(log_lines); sleep 1
  [ "$(log_lines)" = "$before" ]
}
taps_since() { tail -n +"$1" "$log" | grep -ac '^hook key down vk=113' || true; }

write_script fast "按键盘F2键一次"
load_script fast
expect_rows "按键盘F2键一次"

# Started by the Run button on the window's own thread, stopped by the Stop button.
from=$(($(log_lines) + 1))
click_control 按钮6
wait_for 10 state_is running || fail "the Run button did not show the running state"
sleep 1
import -window root "$shots/main-running-without-waits.png"
[ "$(taps_since "$from")" -gt 100 ] || fail "the run injected too little: $(taps_since "$from")"
click_control 按钮7
wait_for 5 state_is idle || fail "Stop did not stop a run without waits"
input_has_stopped || fail "input went on after Stop"

# Run button, then End: the poll keeps ticking inside the run's yields.
from=$(($(log_lines) + 1))
click_control 按钮6
wait_for 10 state_is running || fail "the second run did not start"
sleep 0.5
focus_target
press_key End
wait_for 5 state_is idle || fail "End did not stop a run started with the Run button"
input_has_stopped || fail "input went on after End"
[ "$(taps_since "$from")" -gt 0 ] || fail "the second run injected nothing"

# End starts it (on End's own thread) and End stops it.
focus_target
press_key End
wait_for 10 state_is running || fail "End did not start a run"
sleep 0.5
press_key End
wait_for 5 state_is idle || fail "End did not stop a run started with End"
input_has_stopped || fail "input went on after the second End"

# A script that holds Shift most of the time: the poll does not take the run's own
# Shift for the user's, so End (held 0.2 s) stops it within the pass in progress,
# on either road, and Shift is let go.
write_script shift "按住Shift键1秒" "延时20毫秒"
pass_ms=1120  # 50 ms to press, 1000 held, 50 to release, a 20 ms wait
load_script shift
expect_rows $'按住Shift键1秒\n延时20毫秒'
shift_events() { grep -aEc "^hook key $1 vk=(16|160) " "$log" || true; }
more_shift_downs_than() { [ "$(shift_events down)" -gt "$1" ]; }
stop_with_end_inside_a_hold() {  # the road that started the run
  focus_target
  local downs_before down_at last_at lines now
  downs_before=$(shift_events down)
  wait_for 5 more_shift_downs_than "$downs_before" || fail "no pass began ($1)"
  sleep 0.3  # into the pass's hold
  down_at=$(now_ms)
  xdotool keydown End; sleep 0.2; xdotool keyup End
  # The time of the last event the target sees: the end of the pass in progress.
  last_at=$down_at; lines=$(log_lines)
  for _ in $(seq 120); do
    sleep 0.02
    now=$(log_lines)
    if [ "$now" != "$lines" ]; then lines=$now; last_at=$(now_ms); fi
  done
  state_is idle || fail "End did not stop a run holding Shift ($1)"
  local took=$((last_at - down_at))
  echo "$1: End down to the run's last event: $took ms (one pass: $pass_ms ms)"
  [ "$took" -le $((pass_ms + 50)) ] || fail "the run holding Shift went on $took ms after End ($1)"
  input_has_stopped || fail "input went on after End stopped the run holding Shift ($1)"
  [ "$(shift_events down)" = "$(shift_events up)" ] \
    || fail "Shift went down $(shift_events down) times and up $(shift_events up) times ($1)"
}
click_control 按钮6
wait_for 10 state_is running || fail "the Run button did not start the Shift script"
stop_with_end_inside_a_hold "Run button"
focus_target
press_key End 0.2
wait_for 10 state_is running || fail "End did not start the Shift script"
stop_with_end_inside_a_hold "End"
[ "$(shift_events down)" -gt 0 ] || fail "the target saw no Shift"

# A burst of 30 End presses on a script that holds a key.
write_script hold "按住F3键0秒" "按键盘F2键一次"
load_script hold
expect_rows $'按住F3键0秒\n按键盘F2键一次'
focus_target
for _ in $(seq 30); do xdotool keydown End; sleep 0.03; xdotool keyup End; sleep 0.03; done
sleep 1
if state_is running; then press_key End; fi
wait_for 10 state_is idle || fail "after the burst the window shows neither state: $(probe texts | head -12)"
input_has_stopped || fail "input went on after the window showed idle"
downs=$(grep -ac '^hook key down vk=114' "$log" || true)
ups=$(grep -ac '^hook key up vk=114' "$log" || true)
[ "$downs" = "$ups" ] || fail "F3 went down $downs times and up $ups times"

# A script of 20000 rows loads at once and runs from its first row.
awk 'BEGIN { for (i = 1; i <= 20000; i++) printf "%d、按键盘F2键一次\r\n", i }' \
  | iconv -f UTF-8 -t GBK >"$program/脚本/big.ini"
printf '20001、延时5毫秒\r\n' | iconv -f UTF-8 -t GBK >>"$program/脚本/big.ini"
started=$(date +%s%N)
load_script big
loaded=$((($(date +%s%N) - started) / 1000000))
rows=$(probe rows)
[ "$(wc -l <<<"$rows")" = 20001 ] || fail "the big script shows $(wc -l <<<"$rows") rows"
[ "$(tail -1 <<<"$rows")" = "延时5毫秒" ] || fail "the big script's last row is $(tail -1 <<<"$rows")"
import -window root "$shots/main-big-script.png"
echo "20001 rows loaded through the load window in $loaded ms (clicks and probes included)"
[ "$loaded" -lt 10000 ] || fail "loading 20001 rows took $loaded ms"
echo "PASS"
