#!/usr/bin/env bash
# Global hotkeys through the real keyboard road: X key events from xdotool reach
# the focused Wine window, the 10 ms poll reads them from the async key state and
# runs the callbacks on the polling (UI) thread (tests/e2e/hotkey_probe.cpp reports them).
source "$(dirname "$0")/common.bash"
log="$work/probe.log"
failure_log=$log
probe_pid=""

start_probe() {
  : >"$log"
  "$WINE_RUN" "$QELVO_BUILD/tests/hotkey_probe.exe" "$@" >"$log" 2>&1 &
  probe_pid=$!
  wait_for 20 grep -q '^ready' "$log" || fail "the probe did not start"
  local wid
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^hotkey probe$' | head -1) || true
  [ -n "$wid" ] || fail "the probe window did not appear"
  # The async key state follows X key events only while a Wine window has the focus.
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}

stop_probe() {
  xdotool key Escape
  local status=0
  wait "$probe_pid" || status=$?
  probe_pid=""
  [ "$status" = 0 ] || fail "the probe ended with status $status"
}

fired() { grep -c "^fired $1 " "$log" || true; }
fired_at_least() { [ "$(fired "$1")" -ge "$2" ]; }

# Waits until callback $1 has fired $2 times in all, then a little longer to
# catch an extra firing; a "nothing more fires" check passes the count it had.
expect_fired() {
  local name=$1 wanted=$2 what=$3
  wait_for 3 fired_at_least "$name" "$wanted" || true
  sleep 0.3
  local got
  got=$(fired "$name")
  [ "$got" = "$wanted" ] || fail "$what: $name fired $got times in all, expected $wanted"
  echo "ok: $what"
}

# The firing's argument is the record's id, and it runs on the polling thread.
check_firing_lines() {
  local name=$1 id=$2 arg thread ui
  while read -r _ _ arg thread ui; do
    [ "$arg" = "arg=$id" ] || fail "$name got $arg, expected arg=$id"
    [ "${thread#thread=}" = "${ui#ui=}" ] || fail "$name ran on another thread than the poll's"
  done < <(grep "^fired $name " "$log")
}

echo "== idle window with its message loop"
start_probe
grep -q '^registered home=1000001 end=1000002$' "$log" || fail "registration ids: $(grep registered "$log")"

press_key End 0.2
expect_fired end 1 "a short End press fires once"
grep -q '^key 35$' "$log" || fail "the focused window did not receive End"

press_key End 1.5
expect_fired end 2 "End held 1.5 s fires once more"

press_key End 0.3 ctrl
expect_fired end 2 "End with Ctrl held fires nothing"

xdotool keydown ctrl; sleep 0.15; xdotool keydown End; sleep 0.2
xdotool keyup ctrl; sleep 0.3; xdotool keyup End; sleep 0.1
expect_fired end 2 "Ctrl released while End stays down still fires nothing"

press_key End 0.2
expect_fired end 3 "End pressed alone again fires"

press_key Home 0.2
expect_fired home 1 "Home fires its own callback"

# Short taps while idle (the poll ticks five times a second between key events).
tap_keys() {  # key, taps: 60 ms each, at every phase of the idle tick
  local i
  for i in $(seq "$2"); do
    xdotool keydown "$1"; sleep 0.06; xdotool keyup "$1"
    sleep "0.$((30 + 7 * i))"
  done
}
sleep 0.5
tap_keys End 6
expect_fired end 9 "every 60 ms End tap while idle fires"
check_firing_lines end 1000002
check_firing_lines home 1000001
stop_probe
ticks=$(sed -n 's/^exit ticks=//p' "$log")
[ "${ticks:-0}" -gt 0 ] || fail "no poll tick was dispatched"

echo "== keyboard events withheld from the poll"
start_probe --unheard
sleep 0.5
tap_keys End 8
expect_fired end 8 "every 60 ms End tap fires without key events"
sleep 0.5
tap_keys Home 4
expect_fired home 4 "every 60 ms Home tap fires without key events"
press_key End 0.3 shift
expect_fired end 8 "End with the user's Shift held fires nothing without key events"
stop_probe

echo "== UI thread inside a pumping wait"
start_probe --wait
press_key End 0.2
expect_fired end 1 "End fires while the UI thread waits"
check_firing_lines end 1000002
stop_probe
# The firing happened inside the wait, not after it.
order=$(grep -E '^(wait begin|fired end|wait end)' "$log" | cut -c1-9 | tr '\n' ',')
[ "$order" = "wait begi,fired end,wait end," ] || fail "firing outside the wait: $order"

echo "all hotkey checks passed"
