#!/usr/bin/env bash
# Recording through the real program: Ctrl+R hides it behind the recording icon
# (screenshot of the tray), xdotool plays keys, a chord (Ctrl let go before C,
# as xdotool does), clicks, a drag and wheel turns into the target, End brings
# the window back with the lines; replayed by End into the same target, the
# target's hooks see the same events in the same order at the same places, each
# gap between lines within a second of the recorded one (how close the replay
# keeps to the recording is the `replay` benchmark's figure). Then two more
# recordings end by the icon, a click on it and its menu's 显示: nothing of
# that gesture is recorded.
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/recording.bash"

log="$work/target.log"
start_qelvo
start_target "$log" timed
failure_log="$log"
start_recording
sleep 0.5
# The pointer resting on the icon shows its tip (a move with no button down is not recorded).
xdotool mousemove --sync 12 32; sleep 1.5
import -window root -crop 360x120+0+0 "$shots/recording-tray.png" 2>/dev/null || true

record_task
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
replay_task

recorded_anchors=$(anchors "$recording_from" "$recording_to" 0)

python3 - "$log" "$recording_from" "$recording_to" "$replay_from" "$replay_to" "$recorded_anchors" <<'PY' || fail "the replay differs"
import re, sys
path, rf, rt, pf, pt = sys.argv[1], *map(int, sys.argv[2:6])
anchor_index = [int(line.split()[0]) for line in sys.argv[6].splitlines()]
lines = open(path, encoding="latin-1").read().splitlines()
plain = {"vk=160": "vk=16", "vk=162": "vk=17", "vk=164": "vk=18"}
def modifier_release(what):
    return re.fullmatch(r"key up vk=(16|17|18|9[12]|16[0-5])", what) is not None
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
def chords_as_sent(evs):
    # A run lets go of a chord's key before its modifiers, whichever went up first.
    out = list(evs)
    i = 0
    while i < len(out):
        j = i
        while j < len(out) and out[j][0].startswith("key up "):
            j += 1
        out[i:j] = sorted(out[i:j], key=lambda e: modifier_release(e[0]))
        i = max(j, i + 1)
    return out
recorded = events(rf, rt, 0)
replayed = events(pf, pt, 1)
if [w for w, _ in chords_as_sent(recorded)] != [w for w, _ in replayed]:
    print("recorded:", *[w for w, _ in recorded], sep="\n  ")
    print("replayed:", *[w for w, _ in replayed], sep="\n  ")
    sys.exit(1)
def gaps(times):
    return [(b - a) / 1000 for a, b in zip(times, times[1:])]
want = gaps([recorded[i][1] for i in anchor_index])
got = gaps([replayed[i][1] for i in anchor_index])
print(f"{len(recorded)} events in the same order and places; {len(want)} gaps between lines")
# A gross bound only: a gap a second off is a lost or doubled delay line.
late = [(i, w, g) for i, (w, g) in enumerate(zip(want, got)) if abs(g - w) > 1000]
for i, w, g in late:
    print(f"gap {i} before {recorded[anchor_index[i + 1]][0]}: recorded {w:.2f} ms, replayed {g:.2f} ms")
sys.exit(1 if late else 0)
PY

# Recordings that end by the icon: the lines they insert are exactly what was
# typed, nothing of the click or the menu.
new_rows() {  # rows before: the rows inserted since
  diff <(printf '%s\n' "$1") <(probe rows) | sed -n 's/^> //p'
}
record_one_key() {  # key
  start_recording
  focus_target
  xdotool key "$1"; sleep 0.3
}
before=$(probe rows)
record_one_key x
# shellcheck disable=SC2046
click_at $(tray_icon_at)
wait_for 10 window_shown || fail "a click on the icon did not end the recording"
[ "$(new_rows "$before")" = 按键盘X键一次 ] || fail "ended by a click on the icon, the recording inserted:
$(new_rows "$before")"

before=$(probe rows)
record_one_key y
open_tray_menu
# shellcheck disable=SC2046
click_at $(probe menuitem 0 2)  # "显示   "
wait_for 10 window_shown || fail "the menu's 显示 did not end the recording"
import -window root "$shots/recording-ended-by-menu.png" 2>/dev/null || true
[ "$(new_rows "$before")" = 按键盘Y键一次 ] || fail "ended by the menu's 显示, the recording inserted:
$(new_rows "$before")"
echo "PASS"
