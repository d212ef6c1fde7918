#!/usr/bin/env bash
# Recording through the real program: Ctrl+R hides it behind the recording icon
# (screenshot of the tray), xdotool plays keys, a chord, clicks, a drag and wheel
# turns into the target, End brings the window back with the lines; replayed by
# End into the same target, the target's hooks see the same events in the same
# order at the same places, and each gap between lines as recorded (a gross
# bound; the gaps' error beside a bare timer-and-tap loop playing the same gaps
# in the same run is printed, for review).
source "$(dirname "$0")/common.bash"

log="$work/target.log"
start_qelvo
start_target "$log" timed
failure_log="$log"
focus_main
click_control 超级列表框1
xdotool key --delay 150 ctrl+r
wait_for 10 window_hidden || fail "Ctrl+R did not start a recording"
sleep 0.5
# The pointer resting on the icon shows its tip (a move with no button down is not recorded).
xdotool mousemove --sync 12 32; sleep 1.5
import -window root -crop 360x120+0+0 "$shots/recording-tray.png" 2>/dev/null || true

focus_target
recording_from=$(wc -l <"$log")
xdotool key a; sleep 0.2
xdotool keydown ctrl key c keyup ctrl; sleep 0.3
xdotool mousemove --sync 750 150 click 1; sleep 0.25
xdotool mousemove --sync 800 200 mousedown 1
for x in 820 840 860 880 900; do sleep 0.07; xdotool mousemove "$x" 250; done
sleep 0.07; xdotool mouseup 1; sleep 0.35
xdotool click 5 click 5 click 5; sleep 0.4
xdotool key b; sleep 0.3
press_key End
wait_for 10 window_shown || fail "End did not end the recording"
recording_to=$(wc -l <"$log")
rows=$(probe rows)
for line in 按键盘A键一次 按键盘Ctrl+C键一次 '鼠标移动到屏幕坐标(750,150)' 单机鼠标左键一次 '鼠标移动到屏幕坐标(800,200)' \
  按下鼠标左键 '鼠标移动到屏幕坐标(900,250)' 松开鼠标左键 滚轮向下3格 按键盘B键一次; do
  grep -qF "$line" <<<"$rows" || fail "no line $line among the recorded rows:
$rows"
done
grep -qE '延时[0-9]+毫秒' <<<"$rows" || fail "no delays among the recorded rows:
$rows"
grep -q 'End' <<<"$rows" && fail "End was recorded"

probe settext 编辑框3 1
focus_target
replay_from=$(wc -l <"$log")
press_key End
wait_for 30 run_button_shows || fail "the replay did not end"
sleep 0.5
replay_to=$(wc -l <"$log")

# The events that begin a line keep the recording's clock: a key's press (the
# modifiers of a chord go down with their key), a button's press, a drag's
# release and the first notch of a wheel turn. Within a line the events follow
# each other at once (a tap's release, the notches summed into one line).
anchors() {  # from to injected: "index us" of each line's first event
  sed -n "$(($1 + 1)),${2}p" "$log" | grep -a "^timed injected=$3" | grep -v 'vk=35 ' |
    awk '{ us = $NF; sub(/us=/, "", us) }
      / key down / && !/vk=1[67] |vk=16[0-5] |vk=18 / { print NR - 1, us; next }
      / mouse [lrm]down / { down = us; print NR - 1, us; next }
      / mouse lup / && us - down > 300000 { print NR - 1, us; next }
      / mouse wheel / { if (us - wheel > 300000) print NR - 1, us; wheel = us }'
}
recorded_anchors=$(anchors "$recording_from" "$recording_to" 0)
# The bare loop waits what the delay lines between two such lines wait and
# moves the pointer where their move lines do, one after the other as a run
# does, and taps.
gaps=$(awk '/^延时/ { gsub(/[^0-9]/, ""); w = w (w == "" ? "" : "+") $0 * 1000; next }
  /^鼠标移动/ { gsub(/[^0-9,]/, ""); w = w (w == "" ? "" : "+") "m" $0; next }
  { if (n++) print (w == "" ? 0 : w); w = "" }' <<<"$rows" | tr '\n' ' ')
bare_from=$(wc -l <"$log")
# shellcheck disable=SC2086
"$WINE_RUN" "$QELVO_BUILD/tests/gap_player.exe" $gaps
sleep 0.5

python3 - "$log" "$recording_from" "$recording_to" "$replay_from" "$replay_to" "$bare_from" "$recorded_anchors" <<'PY' || fail "the replay differs"
import re, statistics, sys
path, rf, rt, pf, pt, bf = sys.argv[1], *map(int, sys.argv[2:7])
anchor_index = [int(line.split()[0]) for line in sys.argv[7].splitlines()]
lines = open(path, encoding="latin-1").read().splitlines()
plain = {"vk=160": "vk=16", "vk=162": "vk=17", "vk=164": "vk=18"}
def events(a, b, injected):
    out = []
    for line in lines[a:b]:
        m = re.match(r"timed injected=(\d) (.*) us=(\d+)$", line)
        if not m or int(m.group(1)) != injected or m.group(2).endswith("vk=35"):
            continue
        # The hook names the left-hand modifiers apart; a line sends the plain keys.
        what = re.sub(r"vk=16[024]$", lambda k: plain[k.group(0)], m.group(2))
        out.append((what, int(m.group(3))))
    return out
recorded = events(rf, rt, 0)
replayed = events(pf, pt, 1)
bare = [e for e in events(bf, len(lines), 1) if e[0] == "key down vk=135"]
if [w for w, _ in recorded] != [w for w, _ in replayed]:
    print("recorded:", *[w for w, _ in recorded], sep="\n  ")
    print("replayed:", *[w for w, _ in replayed], sep="\n  ")
    sys.exit(1)
def gaps(times):
    return [(b - a) / 1000 for a, b in zip(times, times[1:])]
want = gaps([recorded[i][1] for i in anchor_index])
replay_error = [abs(g - w) for g, w in zip(gaps([replayed[i][1] for i in anchor_index]), want)]
if len(bare) != len(anchor_index):
    print(f"the bare loop tapped {len(bare)} times for {len(anchor_index)} lines")
    sys.exit(1)
bare_error = [abs(g - w) for g, w in zip(gaps([t for _, t in bare]), want)]
excess = [r - b for r, b in zip(replay_error, bare_error)]
def summary(e):
    return f"median {statistics.median(e):.2f} ms, worst {max(e):.2f} ms"
print(f"{len(recorded)} events in the same order and places; {len(want)} gaps between lines: replay error "
      f"{summary(replay_error)}; the bare timer-and-tap loop's {summary(bare_error)}; "
      f"excess over the bare loop, gap by gap: {summary(excess)}; "
      f"the worst beyond the bare loop's worst: {max(replay_error) - max(bare_error):.2f} ms")
# A gross bound only, the first gap too: a gap a second off is a lost or doubled
# delay line. How close the replay keeps to the bare loop is a figure of the
# benchmarks, which a busy machine cannot fail.
late = [(i, e) for i, e in enumerate(replay_error) if e > max(bare_error) + 1000]
for i, e in late:
    print(f"gap {i} before {recorded[anchor_index[i + 1]][0]}: recorded {want[i]:.2f} ms, "
          f"replay off by {replay_error[i]:.2f} ms, the bare loop by {bare_error[i]:.2f} ms")
sys.exit(1 if late else 0)
PY
echo "PASS"
