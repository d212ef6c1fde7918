# Shared by e2e.main_recording and the replay benchmark (sourced after
# common.bash, not a test itself): starting a recording, the task both record,
# and where each line's first event lies in the input target's log.
# shellcheck disable=SC2034  # recording_from and the like: for the sourcing script

start_recording() {
  focus_main
  click_control 超级列表框1
  xdotool key --delay 150 ctrl+r
  wait_for 10 window_hidden || fail "Ctrl+R did not start a recording"
}

# Into the focused target: keys, a chord (Ctrl let go before C, as xdotool
# does), a click, a drag, wheel turns and a key.
play_task() {
  xdotool key a; sleep 0.2
  xdotool key ctrl+c; sleep 0.3
  xdotool mousemove --sync 750 150 click 1; sleep 0.25
  xdotool mousemove --sync 800 200 mousedown 1
  for x in 820 840 860 880 900; do sleep 0.07; xdotool mousemove "$x" 250; done
  sleep 0.07; xdotool mouseup 1; sleep 0.35
  xdotool click 5 click 5 click 5; sleep 0.4
  xdotool key b; sleep 0.3
}

# The task into the input target, ended by End; `recording_from` and
# `recording_to` bound its events in the target's log ($log).
record_task() {
  focus_target
  recording_from=$(wc -l <"$log")
  play_task
  press_key End
  wait_for 10 window_shown || fail "End did not end the recording"
  recording_to=$(wc -l <"$log")
}

# The script replayed by End into the input target, to the run's end;
# `replay_from` and `replay_to` bound its events in the target's log.
replay_task() {
  focus_target
  replay_from=$(wc -l <"$log")
  press_key End
  wait_for 30 run_button_shows || fail "the replay did not end"
  sleep 0.5
  replay_to=$(wc -l <"$log")
}

# The events that begin a line keep the recording's clock: a key's press (the
# modifiers of a chord go down with their key), a button's press, a drag's
# release and the first notch of a wheel turn. Within a line the events follow
# each other at once (a tap's release, the notches summed into one line).
anchors() {  # from to injected: "index us" of each line's first event in $log
  sed -n "$(($1 + 1)),${2}p" "$log" | grep -a "^timed injected=$3" | grep -v 'vk=35 ' |
    awk '{ us = $NF; sub(/us=/, "", us) }
      / key down / && !/vk=1[67] |vk=16[0-5] |vk=18 / { print NR - 1, us; next }
      / mouse [lrm]down / { down = us; print NR - 1, us; next }
      / mouse lup / && us - down > 300000 { print NR - 1, us; next }
      / mouse wheel / { if (us - wheel > 300000) print NR - 1, us; wheel = us }'
}
