# Shared by every end-to-end test (sourced, not a test itself): a work folder,
# fail with a screenshot, one wait_for, clean-up of whatever the test started,
# the real Qelvo.exe in a fresh program folder, the probe that reads its window
# (controls by their design names: 按钮6, 编辑框3...), the input target, the
# loopback notice server, xdotool for the person's keys and pointer.
set -euo pipefail
: "${QELVO_ROOT:?}" "${QELVO_BUILD:?}" "${WINE_RUN:?}"

if [ -z "${DISPLAY:-}" ]; then  # run by hand without the test command's session
  root="$QELVO_ROOT"
  export QELVO_XVFB=1
  source "$QELVO_ROOT/tools/wine-session.sh"
  start_wine_session
fi
export LC_ALL=zh_CN.UTF-8

test_name=$(basename "$0" .sh)
shots="$QELVO_BUILD/screenshots"
mkdir -p "$shots"
work=$(mktemp -d "$QELVO_BUILD/e2e-$test_name.XXXXXX")
program="$work/program"
mkdir -p "$program"
cp "$QELVO_BUILD/app/Qelvo.exe" "$program/"
qelvo_pid=""
target_pid=""
failure_log=""  # a log the test wants shown when it fails

dpi_set=""  # the test changed the prefix's DPI: the clean-up puts 96 back

# Every program the test left running is a background job of this shell.
cleanup() {
  local pids
  pids=$(jobs -p)
  if [ -n "$pids" ]; then
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
    wait 2>/dev/null || true
  fi
  if [ -n "$dpi_set" ]; then set_dpi 96 || echo "could not set the DPI back to 96" >&2; fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
  if declare -F stop_wine_session >/dev/null; then stop_wine_session; fi
}
trap cleanup EXIT
# A failure inside $(...) ends the test too.
trap 'exit 1' USR1

fail() {
  echo "FAIL: $*" >&2
  import -window root "$shots/failure-$test_name.png" 2>/dev/null || true
  if [ -n "$failure_log" ]; then echo "--- $failure_log" >&2; cat "$failure_log" >&2; fi
  [ "$BASHPID" = "$$" ] || kill -USR1 "$$"
  exit 1
}

wait_for() {  # seconds, command...: until the command succeeds
  local limit=$1; shift
  local end=$(($(now_ms) + limit * 1000))
  while ! "$@"; do
    [ "$(now_ms)" -lt $end ] || return 1
    sleep 0.2
  done
}
now_ms() { echo $((${EPOCHREALTIME//[!0-9]/} / 1000)); }

# The first X window whose title matches, printed; fails when there is none.
x_window() { xdotool search --name "$1" 2>/dev/null | head -1 | grep .; }
focus_window() { xdotool windowfocus --sync "$(x_window "^$1\$")" 2>/dev/null || true; }

click_at() { xdotool mousemove --sync "$1" "$2" click 1; }

# A key press long enough for the 10 ms poll to see it: key [seconds [modifier held around it]].
press_key() {
  if [ -n "${3:-}" ]; then xdotool keydown "$3"; sleep 0.15; fi
  xdotool keydown "$1"; sleep "${2:-0.3}"; xdotool keyup "$1"
  if [ -n "${3:-}" ]; then xdotool keyup "$3"; fi
  sleep 0.1
}

# The prefix's DPI for the programs started after (Wine reads it at a process's
# start). Every test runs at 96 but the one that sets another.
set_dpi() {  # dpi
  dpi_set=1
  "$WINE_RUN" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# --- The main window, read and poked through tests/e2e/qelvo_probe.cpp.

main_title='Qelvo—自动点击鼠标键盘，解放您的双手'

# Exit code 2 is a mistake of the test (unknown command or control name): it ends the test.
probe() {
  local status=0
  "$WINE_RUN" "$QELVO_BUILD/tests/qelvo_probe.exe" "$@" 2>/dev/null | tr -d '\r' || status=$?
  [ $status != 2 ] || fail "probe $*: no such command or control"
  return $status
}

# One control's text (line breaks as \n), and visible + enabled as two digits.
control_text() { probe control "$1" | awk -F'\t' '{ print $4 }'; }
control_state() { probe control "$1" | awk -F'\t' '{ print $2 $3 }'; }

click_control() {
  local xy
  # Once more after a moment: a probe is a Wine process of its own, and its start
  # on a loaded machine has failed once without the control being missing.
  xy=$(probe rect "$1") || xy=$(sleep 0.5; probe rect "$1") || fail "no control $1"
  # shellcheck disable=SC2086
  click_at $xy
}
click_child() {  # window title, child class, index
  local xy
  xy=$(probe child "$1" "$2" "$3") || fail "no $2 #$3 in $1"
  # shellcheck disable=SC2086
  click_at $xy
}

# Starts Qelvo (ending the one before). Sets start_ms (process creation to the
# window's first answer) and started_at ($SECONDS before the start).
start_qelvo() {  # [what]
  local what=${1:-start}
  stop_qelvo
  started_at=$SECONDS
  "$WINE_RUN" "$program/Qelvo.exe" &
  qelvo_pid=$!
  start_ms=$(probe startup QelvoMainWindow 30000) || fail "$what: the main window did not answer"
  main_wid=$(xdotool search --onlyvisible --name '^Qelvo—' | head -1) || true
  [ -n "$main_wid" ] || fail "$what: the main window is not visible"
}
stop_qelvo() {
  if [ -n "$qelvo_pid" ]; then kill "$qelvo_pid" 2>/dev/null || true; wait "$qelvo_pid" 2>/dev/null || true; fi
  qelvo_pid=""
}
ended_cleanly() {  # what: the program ends within 30 s with code 0 and leaves no process
  local code
  # Bounded: a close that never came fails here, with a screenshot, not at the test's time-out.
  wait_for 30 process_ended "$qelvo_pid" || fail "$1: the program did not end"
  wait "$qelvo_pid" && code=0 || code=$?
  qelvo_pid=""
  [ "$code" = 0 ] || fail "$1: the program ended with code $code"
  ! pgrep -f "$program/Qelvo.exe" >/dev/null || fail "$1: a Qelvo process is left"
}
process_ended() {  # pid: gone, or ended and not yet waited for
  [ ! -e "/proc/$1" ] || grep -q '^[0-9]* (.*) Z' "/proc/$1/stat"
}
# The close box at the caption's right end, clicked like a person would, once
# the main window is in front there (the input target may cover that place, and
# on a busy machine a focus can take more than one try).
close_box() {
  local wx wy ww x y
  read -r wx wy ww _ <<<"$(probe find "$main_title")"
  x=$((wx + ww - 14)) y=$((wy + 11))
  wait_for 10 main_in_front_at $x $y || fail "the main window did not come in front of [$(probe at $x $y)] at its close box"
  # Without --sync: the pointer may already be there from the last close.
  xdotool mousemove $x $y sleep 0.1 click 1
}
main_in_front_at() {  # x y
  timeout 3 xdotool windowfocus --sync "$main_wid" 2>/dev/null || true
  [ "$(probe at "$1" "$2")" = "$main_title" ]
}
# Where the notification-area icon is, asked again until the system's tray
# answers (on a busy machine an answer once came back empty).
tray_icon_at() {
  local at="" end=$(($(now_ms) + 10000))
  while at=$(probe trayicon) || true; [ -z "$at" ]; do
    [ "$(now_ms)" -lt $end ] || fail "no notification area"
    sleep 0.2
  done
  echo "$at"
}
# The notification-area menu, opened with a right click on the icon.
open_tray_menu() {
  # shellcheck disable=SC2046
  xdotool mousemove --sync $(tray_icon_at) click 3
  wait_for 5 probe menuitem 1 2 >/dev/null || fail "no tray menu"
}

focus_main() { xdotool windowfocus --sync "$main_wid" 2>/dev/null || true; sleep 0.2; }

message_is() { [ "$(probe message)" = "$1" ]; }
expect_message() {  # text [screenshot name]
  wait_for 15 message_is "$1" || fail "expected the message '$1', saw '$(probe message)'"
  if [ -n "${2:-}" ]; then import -window root "$shots/$2.png"; fi
  focus_window '信息：'
  xdotool key Return
  wait_for 10 no_message || { probe closemessage; wait_for 5 no_message || fail "the message stayed open"; }
}
no_message() { ! probe message >/dev/null; }
window_shown() { [ "$(probe shown)" = 1 ]; }
window_hidden() { [ "$(probe shown)" = 0 ]; }
window_gone() { ! probe find "$1" >/dev/null; }

rows_are() { [ "$(probe rows)" = "$1" ]; }
expect_rows() { wait_for 10 rows_are "$1" || fail "rows: expected [$1], got [$(probe rows)]"; }

run_button_shows() { [ "$(control_state 按钮6)" = 11 ]; }

row_at() { probe rowrect "$1" || fail "no row $1"; }
click_row() {  # row
  # shellcheck disable=SC2046
  xdotool mousemove --sync $(row_at "$1") click 1
  sleep 0.2
}
menu_open() { probe menuitem 0 1 >/dev/null; }
# The context menu of a row, opened with a right click.
open_row_menu() {  # row
  # shellcheck disable=SC2046
  xdotool mousemove --sync $(row_at "$1") click 3
  wait_for 5 menu_open || fail "no context menu on row $1"
  sleep 0.3
}
keys() { xdotool key --delay 150 "$@"; sleep 0.3; }

# A script file in the program's script folder; lines given in UTF-8.
write_script() {  # name, lines...
  local name=$1; shift
  mkdir -p "$program/脚本"
  local n=1 line
  : >"$program/脚本/$name.ini"
  for line in "$@"; do
    printf '%s、%s\r\n' "$n" "$line" | iconv -f UTF-8 -t GBK >>"$program/脚本/$name.ini"
    n=$((n + 1))
  done
}

# Load a saved script through the load window, as a person would.
load_script() {  # file name without .ini, [screenshot name]
  click_control 按钮10
  wait_for 10 probe find 读入脚本 >/dev/null || fail "the load window did not open"
  local xy
  # The window may be found a moment before its list is filled.
  wait_for 5 probe listitem 读入脚本 "$1.ini" >/dev/null || fail "the file list does not show $1.ini"
  xy=$(probe listitem 读入脚本 "$1.ini") || fail "the file list does not show $1.ini"
  # shellcheck disable=SC2086
  click_at $xy
  if [ -n "${2:-}" ]; then import -window root "$shots/$2.png"; fi
  click_child 读入脚本 Button 0
  wait_for 10 window_gone 读入脚本 || fail "the load window stayed open"
}

# --- The input target (tests/e2e/input_target.cpp): records the input it receives.

start_target() {  # log file [timed|picture ["x y width height"]]
  # shellcheck disable=SC2086
  "$WINE_RUN" "$QELVO_BUILD/tests/input_target.exe" "$1" ${3:-700 100 400 300} ${2:-} &
  target_pid=$!
  wait_for 20 grep -q '^ready' "$1" || fail "the input target did not start"
  target_wid=$(x_window '^E2E input target$') || fail "no X window for the input target"
}

focus_target() { xdotool windowfocus --sync "$target_wid" 2>/dev/null || true; sleep 0.3; }

# --- The loopback notice server on the port the build's page addresses name.

notice_port=$(cat "$QELVO_BUILD/notice-port")
pages="$work/pages"  # what the server serves: the sample pages until a test changes them
mkdir -p "$pages"
cp "$QELVO_ROOT/notices/pages/"*.html "$pages/"
server_pid=""
# Free when nothing listens there (connections in TIME_WAIT do not count).
port_free() {
  python3 -c "import socket; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(('127.0.0.1',$notice_port))" 2>/dev/null
}
port_taken() { ! port_free; }
start_server() {  # server options...
  stop_server
  wait_for 60 port_free || fail "port $notice_port stays busy"
  python3 "$QELVO_ROOT/tools/notice_server.py" --port "$notice_port" --pages "$pages" --log "$work/server.log" "$@" &
  server_pid=$!
  wait_for 10 port_taken || fail "the notice server did not start"
}
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=""
}
