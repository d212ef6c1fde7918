#!/usr/bin/env bash
# The program at 96 and at 144 DPI (a 150 % display): every window scaled by
# DPI / 96, shot for review (dpi96-*.png, dpi144-*.png); and at 144 DPI, Home
# and a move line in the screen's own pixels, as xdotool sets and reads the
# pointer. The prefix goes back to 96 DPI at the end, passed or failed.
source "$(dirname "$0")/common.bash"

scaled() { echo $((($1 * $2 + 48) / 96)); }  # length, dpi

outer_size_is() {  # window title, width, height at 96 DPI, dpi
  local w h
  read -r _ _ w h _ <<<"$(probe find "$1")"
  [ "$w" = "$(scaled "$2" "$4")" ] && [ "$h" = "$(scaled "$3" "$4")" ] ||
    fail "$4 DPI: $1 is ${w}x$h, expected $(scaled "$2" "$4")x$(scaled "$3" "$4")"
}

shoot() {  # window title, shot name
  wait_for 10 probe find "$1" >/dev/null || fail "$1 did not open"
  sleep 0.4
  import -window root "$shots/$2.png"
}

close_modal() {  # window title
  focus_window "$1"
  xdotool key Escape
  wait_for 10 window_gone "$1" || fail "$1 stayed open"
}

start_server --new-version
for dpi in 96 144; do
  set_dpi $dpi || fail "could not set the DPI to $dpi"
  start_qelvo "$dpi DPI"
  [ "$(probe awareness)" = 2 ] || fail "the main window is not per-monitor DPI aware: $(probe awareness)"
  shoot '更新提示：' "dpi$dpi-notice"
  outer_size_is '更新提示：' 231 112 $dpi
  close_modal '更新提示：'
  outer_size_is "$main_title" 670 384 $dpi
  shoot "$main_title" "dpi$dpi-main"
  click_control 按钮9
  shoot 保存脚本 "dpi$dpi-save"
  outer_size_is 保存脚本 272 122 $dpi
  close_modal 保存脚本
  click_control 按钮10
  shoot 读入脚本 "dpi$dpi-load"
  outer_size_is 读入脚本 380 114 $dpi
  close_modal 读入脚本
done

# Still at 144 DPI. Home takes the pointer where xdotool put it (Wine 8 gives
# even an unaware program the pointer unscaled: this guards our own code)...
focus_main
xdotool mousemove --sync 1001 701
press_key Home
expect_message "取当前坐标成功，已复制到坐标编辑框。"
[ "$(control_text 编辑框2)" = "1001,701" ] || fail "Home at 144 DPI read $(control_text 编辑框2), the pointer at 1001,701"
# ... and a move line puts it where xdotool reads it.
probe settext 编辑框2 1203,901
click_control 按钮4
expect_rows '鼠标移动到屏幕坐标(1203,901)'
probe settext 编辑框3 1
click_control 按钮6
wait_for 10 run_button_shows || fail "the run did not end"
sleep 0.3  # Wine echoes a warp to the other windows a little later
at=$(xdotool getmouselocation | sed -E 's/^x:([0-9]+) y:([0-9]+).*/\1,\2/')
[ "$at" = "1203,901" ] || fail "the move line at 144 DPI put the pointer at $at, not 1203,901"
echo "PASS (Home read 1001,701; the move line went to $at)"
