#!/usr/bin/env bash
# Capturing a picture as a person does it, at 96 and 144 DPI: Ctrl+P, a drag
# around the picture the target shows, a name typed, Enter. The file holds the
# screen's pixels byte for byte, and its click line goes in before the selected
# row, one Ctrl+Z away. The context menu's 截取图片, then Esc, saves and inserts
# nothing. A run then waits for the picture, which the target shows only a
# moment after a key, and clicks its middle. Screenshots of the still mid-drag
# and of the name window.
source "$(dirname "$0")/common.bash"

log="$work/target.log"
pictures="$program/脚本/图片"
# The target's picture: 48 x 32 pixels at (100, 80) of the target at (700, 100),
# which stays above the main window at either DPI.
px=800 py=180 pw=48 ph=32
rows=$'按键盘A键一次\n延时100毫秒'

still_open() { x_window '^截取图片$' >/dev/null; }
still_gone() { ! still_open; }
namer_open() { x_window '^保存截取的图片$' >/dev/null; }
# The screen's pixels there, and a file's, as bytes of red, green and blue.
screen_pixels() { import -window root -crop "${pw}x${ph}+$px+$py" -depth 8 rgb:- | md5sum; }
file_pixels() { convert "$1" -depth 8 rgb:- | md5sum; }

for dpi in 96 144; do
  [ "$dpi" = 96 ] || set_dpi "$dpi"
  rm -rf "$pictures"
  start_qelvo "start at $dpi DPI"
  write_script capture "按键盘A键一次" "延时100毫秒"
  load_script capture
  start_target "$log" picture "700 100 300 120"
  focus_target
  press_key F10
  wait_for 10 grep -q '^picture shown' "$log" || fail "the target did not show its picture"

  focus_main
  click_row 1
  keys ctrl+p
  wait_for 10 still_open || fail "Ctrl+P showed no still of the screen at $dpi DPI"
  window_hidden || fail "the window stayed on the screen during the capture"
  xdotool mousemove --sync "$px" "$py" mousedown 1
  xdotool mousemove --sync $((px + 20)) $((py + 15))
  sleep 0.3
  import -window root "$shots/picture-still-$dpi.png"
  xdotool mousemove --sync $((px + pw)) $((py + ph)) mouseup 1
  wait_for 10 namer_open || fail "no name window after the drag at $dpi DPI"
  sleep 0.3
  import -window root "$shots/picture-name-$dpi.png"
  focus_window 保存截取的图片
  xdotool type --delay 80 "pattern$dpi"
  xdotool key Return
  wait_for 10 test -f "$pictures/pattern$dpi.png" || fail "no picture file at $dpi DPI"
  expect_rows $'按键盘A键一次\n'"点击图片(pattern$dpi.png)"$'\n延时100毫秒'
  window_shown || fail "the window did not come back"
  [ "$(file_pixels "$pictures/pattern$dpi.png")" = "$(screen_pixels)" ] ||
    fail "the file's pixels are not the screen's at $dpi DPI"
  focus_main
  click_row 1
  keys ctrl+z
  expect_rows "$rows"

  # The context menu's 截取图片 (the item above the last), cancelled with Esc.
  open_row_menu 0
  keys Up Up Return
  wait_for 10 still_open || fail "the menu item showed no still of the screen"
  keys Escape
  wait_for 10 still_gone || fail "Esc left the still open"
  wait_for 10 window_shown || fail "the window did not come back after Esc"
  ! namer_open || fail "Esc asked for a name"
  expect_rows "$rows"
  [ "$(ls "$pictures")" = "pattern$dpi.png" ] || fail "Esc saved something: $(ls "$pictures")"

  # The picture goes (F11) and is seen gone from the screen before the run
  # starts; the run's F10 brings it back 300 ms later: the run waits for it.
  write_script find "按键盘F10键一次" "等待屏幕出现图片(pattern$dpi.png)最多5000毫秒" "点击图片(pattern$dpi.png)"
  load_script find
  probe settext 编辑框3 1
  # A click puts the target in front (away from its picture), as a person would.
  xdotool mousemove --sync 720 110 click 1
  sleep 0.3
  from=$(($(wc -l <"$log") + 1))
  run_log() { tail -n +"$from" "$log"; }
  press_key F11
  hidden() { run_log | grep -q '^picture hidden'; }
  wait_for 10 hidden || fail "the target did not hide its picture: $(run_log)"
  picture_gone() { [ "$(screen_pixels)" != "$(file_pixels "$pictures/pattern$dpi.png")" ]; }
  wait_for 10 picture_gone || fail "the hidden picture stayed on the screen"
  press_key End
  clicked() { run_log | grep -q "^hook mouse ldown x=$((px + pw / 2)) y=$((py + ph / 2))\$"; }
  wait_for 20 clicked || fail "the run did not click the middle of the picture at $dpi DPI: $(run_log)"
  [ "$(run_log | grep -a -o '^picture hidden\|^picture shown\|^hook mouse ldown' | tr '\n' ,)" = \
    "picture hidden,picture shown,hook mouse ldown," ] || fail "the click did not wait for the picture: $(run_log)"
  wait_for 10 run_button_shows || fail "the run did not end"
  kill "$target_pid" 2>/dev/null || true
  wait "$target_pid" 2>/dev/null || true
  rm -f "$log"
done
echo PASS
