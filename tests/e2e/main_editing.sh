#!/usr/bin/env bash
# Editing as a person does it: the list's context menu and keys, a paste from
# the clipboard, the line editor, a dropped file, undo; and a run that shows
# its row. Screenshots of the menu, the editor and a running script at 96 and
# 144 DPI.
source "$(dirname "$0")/common.bash"

editor_open() { probe find 编辑脚本行 >/dev/null; }

start_qelvo
write_script edits "按键盘A键一次" "延时100毫秒" "单机鼠标左键一次"
load_script edits
expect_rows $'按键盘A键一次\n延时100毫秒\n单机鼠标左键一次'

# The context menu: its fourth item (keyboard order, past the separator) is 上移.
open_row_menu 1
import -window root "$shots/edit-context-menu.png"
keys Down Down Down Return
expect_rows $'延时100毫秒\n按键盘A键一次\n单机鼠标左键一次'

# Keys in the list.
focus_main
click_row 0
keys ctrl+Down
expect_rows $'按键盘A键一次\n延时100毫秒\n单机鼠标左键一次'
keys Delete
expect_rows $'按键盘A键一次\n单机鼠标左键一次'
keys ctrl+z
expect_rows $'按键盘A键一次\n延时100毫秒\n单机鼠标左键一次'
keys ctrl+z
expect_rows $'延时100毫秒\n按键盘A键一次\n单机鼠标左键一次'
keys ctrl+y
expect_rows $'按键盘A键一次\n延时100毫秒\n单机鼠标左键一次'

# Copy, and a paste from another program's clipboard text: numbered lines go
# in as their steps before the selected row.
click_row 2
keys ctrl+c
[ "$(probe clipboard | tr -d '\r')" = '单机鼠标左键一次\n' ] || fail "the clipboard holds [$(probe clipboard)]"
probe setclipboard $'7、鼠标移动到屏幕坐标(10,20)\n8、延时5毫秒\n' || fail "could not set the clipboard"
click_row 1
keys ctrl+v
expect_rows $'按键盘A键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n延时100毫秒\n单机鼠标左键一次'
keys ctrl+x
expect_rows $'按键盘A键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n单机鼠标左键一次'

# The line editor on Enter: a double click on a form takes its example, Enter confirms.
click_row 0
keys Return
wait_for 10 editor_open || fail "Enter did not open the line editor"
sleep 0.3
import -window root "$shots/edit-line-editor.png"
xy=$(probe listitem 编辑脚本行 "组合键：按键盘Ctrl+C键一次") || fail "the editor does not list the chord"
# shellcheck disable=SC2086
xdotool mousemove --sync $xy click --repeat 2 --delay 80 1
sleep 0.3
keys Return
wait_for 10 window_gone 编辑脚本行 || fail "Enter did not close the line editor"
expect_rows $'按键盘Ctrl+C键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n单机鼠标左键一次'
# Insert opens it empty; Esc leaves everything as it was.
keys Insert
wait_for 10 editor_open || fail "Insert did not open the line editor"
sleep 0.3
keys Escape
wait_for 10 window_gone 编辑脚本行 || fail "Esc did not close the line editor"
expect_rows $'按键盘Ctrl+C键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n单机鼠标左键一次'

# In the editor's box Home and End move the caret: no run starts, nothing is captured.
click_row 2
coordinates=$(control_text 编辑框2)
keys F2
wait_for 10 editor_open || fail "F2 did not open the line editor"
sleep 0.3
keys End x Home y
sleep 1
run_button_shows || fail "End in the line editor started a run"
keys Return
wait_for 10 window_gone 编辑脚本行 || fail "Enter did not close the line editor"
expect_rows $'按键盘Ctrl+C键一次\n鼠标移动到屏幕坐标(10,20)\ny延时5毫秒x\n单机鼠标左键一次'
[ "$(control_text 编辑框2)" = "$coordinates" ] || fail "Home in the line editor captured the pointer"
keys ctrl+z
expect_rows $'按键盘Ctrl+C键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n单机鼠标左键一次'

# A dropped .ini loads as the load window loads it; anything else is refused.
printf '1、按键盘B键一次\r\n2、按键盘C键一次\r\n' | iconv -f UTF-8 -t GBK >"$work/拖入的脚本.ini"
echo notes >"$work/notes.txt"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
probe drop "$(winpath "$work/notes.txt")"
expect_message "只能拖入一个脚本文件（扩展名为 .ini）。"
expect_rows $'按键盘Ctrl+C键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n单机鼠标左键一次'
probe drop "$(winpath "$work/拖入的脚本.ini")"
expect_rows $'按键盘B键一次\n按键盘C键一次'
focus_main
click_row 0
keys ctrl+z
expect_rows $'按键盘Ctrl+C键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n单机鼠标左键一次'

# Tab from the delay box reaches its insert button; Enter in the box inserts its line.
probe settext 编辑框1 250
click_row 0
xy=$(probe rect 编辑框1)
# shellcheck disable=SC2086
click_at $xy
keys Return
expect_rows $'延时250毫秒\n按键盘Ctrl+C键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n单机鼠标左键一次'

# Unsaved rows survive a crash: the program is killed, started again, and the
# list's menu takes them back (its last item).
edited=$'延时250毫秒\n按键盘Ctrl+C键一次\n鼠标移动到屏幕坐标(10,20)\n延时5毫秒\n单机鼠标左键一次'
recovery="$program/未保存的脚本.txt"
recovery_holds_edits() { [ "$(iconv -f GBK -t UTF-8 "$recovery" 2>/dev/null | tr -d '\r' | sed 's/^[0-9]*、//')" = "$edited" ]; }
wait_for 10 recovery_holds_edits || fail "the unsaved rows were not kept beside the program"
stop_qelvo
start_qelvo "after a crash"
expect_rows ""
# shellcheck disable=SC2046
xdotool mousemove --sync $(probe rect 超级列表框1) click 3
wait_for 5 menu_open || fail "no context menu on the empty list"
sleep 0.3
import -window root "$shots/edit-recover-menu.png"
keys Up Return
expect_rows "$edited"

# A run shows its row: a long script waiting at row 250 has it in view.
long=()
for i in $(seq 1 300); do long+=("按键盘Shift键一次"); done
long[250]="延时4000毫秒"
write_script long "${long[@]}"
load_script long
probe settext 编辑框3 1
top_is_late() { [ "$(probe toprow)" -gt 200 ]; }

shoot_at() {  # dpi
  local dpi=$1
  if [ "$dpi" != 96 ]; then
    set_dpi "$dpi"
    start_qelvo "at $dpi DPI"
    load_script long
    probe settext 编辑框3 1
  fi
  focus_main
  open_row_menu 0
  import -window root "$shots/dpi$dpi-edit-context-menu.png"
  keys Escape
  click_row 0
  keys Return
  wait_for 10 editor_open || fail "no line editor at $dpi DPI"
  sleep 0.3
  import -window root "$shots/dpi$dpi-edit-line-editor.png"
  keys Escape
  wait_for 10 window_gone 编辑脚本行 || fail "the line editor stayed open at $dpi DPI"
  press_key End
  wait_for 10 top_is_late || fail "the running row is not in view (top row $(probe toprow))"
  sleep 0.3
  import -window root "$shots/dpi$dpi-edit-running.png"
  press_key End
  wait_for 15 run_button_shows || fail "End did not stop the run"
}
shoot_at 96
shoot_at 144
echo "main_editing: passed"
