#!/usr/bin/env bash
# Soak: the real Qelvo.exe driven like a person for 10 minutes
# (QELVO_SOAK_SECONDS to change it), in rounds of: a run started and stopped
# with End while the input target has the focus, a run started with the Run
# button and stopped with Stop, the window hidden to the tray and shown again
# (by a click on the icon and by the icon's menu in turn), the script loaded
# again through the load window, the list scrolled down and up; each pass looks
# for a picture once. After the round that ends past minute 1 and after the last
# round, with the window shown and idle, bench/soak_bench.cpp reads what the
# process holds; the two readings stand side by side. Run by tools/bench.sh soak; fails when an object count
# grew, or memory by more than its allowance (below).
source "$QELVO_ROOT/tests/e2e/common.bash"

seconds=${QELVO_SOAK_SECONDS:-600}
first_at=$((seconds < 120 ? seconds / 2 : 60))  # "minute 1"
# Memory may move a little: the heap and Wine's caches settle in the first
# minutes, and each round's load keeps the rows it replaced in the undo history
# (about 9 KB here; the history holds at most 1000 changes). A leak of a few tens
# of KB a round (some 50 rounds in 10 minutes) shows above this.
allowed_kb=${QELVO_SOAK_ALLOWED_KB:-1024}
# A lock makes its kernel event the first time two threads meet at it, which may
# be in any round (the run thread and the window's share three); a leak of one
# handle a round would show some fifty.
allowed_handles=3
witness="$QELVO_BUILD/bench/soak_bench.exe"
log="$work/target.log"

# 200 rows, so the list scrolls; one tap a pass of about a fifth of a second, so
# End's stop at the end of the pass comes at once; one look for a picture that is
# nowhere on the screen a pass, so each run reads it and lets it go.
rows=("按键盘F8键一次" "如果屏幕出现图片(soak.png)" "结束如果")
for _ in $(seq 197); do rows+=("延时1毫秒"); done
write_script soak "${rows[@]}"
mkdir -p "$program/脚本/图片"
convert -size 32x32 xc: +noise Random "PNG24:$program/脚本/图片/soak.png"

start_server
start_qelvo
: >"$log"
start_target "$log"
focus_main
load_script soak
[ "$(probe rows | wc -l)" = 200 ] || fail "the script did not load"

# The witness's fields, and the Wine process's own resident and anonymous
# (private) memory from Linux: Wine reports no private bytes.
counts() {
  local c
  c=$("$WINE_RUN" "$witness" counts | tr -d '\r') || return 1
  echo "$c vm_rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$qelvo_pid/status")" \
    "rss_anon_kb=$(awk '/^RssAnon:/ { print $2 }' "/proc/$qelvo_pid/status")" \
    "unix_name=$(awk '/^Name:/ { print $2 }' "/proc/$qelvo_pid/status")"
}
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<" $1"; }
running() { ! run_button_shows; }
list_top() { "$WINE_RUN" "$witness" top | tr -d '\r'; }
list_top_is() { [ "$(list_top)" = "$1" ]; }
list_top_is_not() { ! list_top_is "$1"; }
f8_seen() { grep -ac '^hook key down vk=119 ' "$log" || true; }

end_runs=0 button_runs=0 icon_shows=0 menu_shows=0 loads=0 scrolls=0

round() {
  local before
  # End, with the target in front: its keys go there.
  focus_target
  before=$(f8_seen)
  press_key End 0.2
  wait_for 5 running || fail "End did not start a run"
  sleep 2
  press_key End 0.2
  wait_for 10 run_button_shows || fail "End did not stop the run"
  [ "$(f8_seen)" -gt "$before" ] || fail "the run's keys did not reach the target"
  end_runs=$((end_runs + 1))

  # The Run button and Stop: the run on the window's own thread.
  focus_main
  click_control 按钮6
  wait_for 5 running || fail "the Run button did not start a run"
  sleep 1
  click_control 按钮7
  wait_for 10 run_button_shows || fail "Stop did not stop the run"
  button_runs=$((button_runs + 1))

  # To the tray and back, by the icon and by its menu in turn.
  click_control 按钮8
  wait_for 5 window_hidden || fail "the window did not hide"
  if [ $(((icon_shows + menu_shows) % 2)) = 0 ]; then
    # shellcheck disable=SC2046
    click_at $(tray_icon_at)
    icon_shows=$((icon_shows + 1))
  else
    open_tray_menu
    # shellcheck disable=SC2046
    click_at $(probe menuitem 0 2)
    menu_shows=$((menu_shows + 1))
  fi
  wait_for 5 window_shown || fail "the window did not show again"
  main_wid=$(xdotool search --onlyvisible --name '^Qelvo—' | head -1) || true
  focus_main

  load_script soak
  [ "$(probe rows | wc -l)" = 200 ] || fail "the script did not load again"
  loads=$((loads + 1))

  # The wheel over the list, down and back up to the top (enough turns up for
  # the whole list: the run's mark may have left it anywhere, and a turn's lines
  # are the system's setting).
  # shellcheck disable=SC2046
  xdotool mousemove --sync $(probe rect 超级列表框1) click --repeat 8 --delay 40 5
  wait_for 3 list_top_is_not 0 || fail "the list did not scroll down"
  xdotool click --repeat 80 --delay 20 4
  wait_for 3 list_top_is 0 || fail "the list did not scroll back up (first row shown: $(list_top))"
  scrolls=$((scrolls + 1))
}

# The state of every reading: the window shown and idle, no other window of ours
# open, the last round's threads given time to end.
reading() {
  sleep 2
  counts || fail "the witness could not read the program"
}

started=$SECONDS
first=""
while [ $((SECONDS - started)) -lt "$seconds" ]; do
  round
  # Not before the second round, which shows the window by the menu for the first
  # time: the first menu makes the menu's font and brushes, which stay for the
  # process's life.
  if [ -z "$first" ] && [ "$end_runs" -ge 2 ] && [ $((SECONDS - started)) -ge "$first_at" ]; then
    first=$(reading)
    first_rounds=$end_runs
    first_minute=$(awk "BEGIN { printf \"%.1f\", $((SECONDS - started)) / 60 }")
  fi
done
last=$(reading)
last_minute=$(awk "BEGIN { printf \"%.1f\", $((SECONDS - started)) / 60 }")
[ -n "$first" ] || fail "no round ended before the end"

status=0
echo "| what | at minute $first_minute | at minute $last_minute (end) | change | allowed |"
echo "|---|---:|---:|---:|---:|"
row() {  # label, field, allowed growth, unit divisor
  local label=$1 name=$2 allowed=$3 divisor=${4:-1} a b
  a=$(field "$first" "$name")
  b=$(field "$last" "$name")
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -ge 0 ] && [ "$b" -ge 0 ] || { echo "| $label | unreadable | | | |"; status=1; return; }
  if [ "$divisor" = 1 ]; then
    echo "| $label | $a | $b | $(printf '%+d' $((b - a))) | +$allowed |"
  else
    awk -v l="$label" -v a="$a" -v b="$b" -v d="$divisor" -v al="$allowed" \
      'BEGIN { printf "| %s | %.1f | %.1f | %+.1f | +%.1f |\n", l, a / d, b / d, (b - a) / d, al / d }'
  fi
  [ $((b - a)) -le "$allowed" ] || status=1
}
row "working set, MB (GetProcessMemoryInfo)" working_set_kb "$allowed_kb" 1024
row "private memory, MB (RssAnon of the Wine process: Wine reports no private bytes)" rss_anon_kb "$allowed_kb" 1024
row "GDI objects (live entries of its GDI handle table, stock objects aside)" gdi 0
row "USER objects that are windows (top-level, hidden, message-only, children)" windows 0
row "kernel handles (its entries in the system's handle list)" kernel_handles "$allowed_handles"
row "threads" threads 0
echo
echo "GDI objects by type: $(field "$first" gdi_types) at minute $first_minute, $(field "$last" gdi_types) at the end."
echo "Rounds: $end_runs runs by End ($(f8_seen) keys seen by the target in all), $button_runs by the Run button," \
  "$((icon_shows + menu_shows)) hides ($icon_shows shown by the icon, $menu_shows by its menu), $loads loads," \
  "$scrolls scrolls, in $((SECONDS - started)) s."
awk -v n=$((end_runs - first_rounds)) -v a="$(field "$first" rss_anon_kb)" -v b="$(field "$last" rss_anon_kb)" \
  'BEGIN { printf "Between the readings: %d rounds; the private memory moved by %+d KB, %+.1f KB a round.\n", n, b - a, (b - a) / (n > 0 ? n : 1) }'
echo "Under this Wine GetGuiResources read $(field "$last" gui_resources_gdi) GDI and" \
  "$(field "$last" gui_resources_user) USER objects, GetProcessHandleCount $(field "$last" handle_count)."
echo "The readings: $first" >&2
echo "              $last" >&2
[ $status = 0 ] || fail "the program's memory or objects grew (table above)"
