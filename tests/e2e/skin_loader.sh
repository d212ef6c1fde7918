#!/usr/bin/env bash
# The skin loader as the program meets it. Whatever lies at SkinH_EL.dll beside
# Qelvo, Qelvo starts and works with no message in the way; it loads only the
# very library it carries, puts it there where the folder allows, and says in
# the banner line why its windows keep the system's look when they do. No other
# DLL beside it is ever loaded. Each case starts the real program from a fresh
# folder.
source "$(dirname "$0")/common.bash"
built="$QELVO_BUILD/skinlib/SkinH_EL.dll"
unversioned="$QELVO_BUILD/tests/unversioned/SkinH_EL.dll"  # our library as earlier programs wrote it
foreign="$QELVO_BUILD/tests/skin_stub.dll"  # another library of that name; it marks every load
marked="$QELVO_BUILD/tests/marked_stub.dll"  # the same, carrying our library's identity record

not_writable='程序文件夹不可写入，未能放置皮肤库 SkinH_EL.dll：界面以系统样式显示。'
not_ours='程序文件夹中的 SkinH_EL.dll 不是本程序的皮肤库，没有加载它：界面以系统样式显示。'

# Read-only folders are read-only bind mounts of themselves, released before the clean-up.
mounts=()
release_mounts() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
}
trap 'release_mounts; cleanup' EXIT
make_read_only() {
  if [ "$(id -u)" = 0 ]; then
    mount --bind "$program" "$program" || fail "no bind mount here: cannot make a read-only folder"
    mounts+=("$program")
    mount -o remount,ro,bind "$program" || fail "cannot remount $program read-only"
  else
    chmod a-w "$program"
  fi
  ! touch "$program/probe-write" 2>/dev/null || fail "the folder $program is still writable"
}

new_folder() { program="$work/$1"; mkdir -p "$program"; cp "$QELVO_BUILD/app/Qelvo.exe" "$program/"; }
lib() { echo "$program/SkinH_EL.dll"; }
# As Wine stores the attributes (it reports them to programs with the archive bit added).
stored_attributes() {
  python3 -c 'import os,sys; print(os.getxattr(sys.argv[1], "user.DOSATTRIB").decode())' "$(lib)" 2>/dev/null || echo none
}
# The skin draws push buttons itself: the Run button is owner-drawn exactly when skinned.
skinned() { (( ($(probe style 按钮6) & 0xF) == 0xB )); }
banner() { control_text 简单超文本框1; }

expect_start() {  # case, skinned|unskinned, banner line
  start_qelvo "$1"
  no_message || fail "$1: a message stands in the way: $(probe message)"
  if [ "$2" = skinned ]; then skinned || fail "$1: not skinned"; else ! skinned || fail "$1: skinned"; fi
  [ "$(banner)" = "$3" ] || fail "$1: the banner line says '$(banner)', want '$3'"
  # And it works: a line goes in.
  click_control 按钮1
  expect_rows 按键盘F1键一次
}

echo "== nothing there: the library is written, whole and hidden, and skins the program"
new_folder first
expect_start "first start" skinned ""
cmp -s "$(lib)" "$built" || fail "first start: the file differs from the built library"
[ "$(stored_attributes)" = 0x2 ] || fail "first start: stored attributes $(stored_attributes), want 0x2 (hidden)"
[ -z "$(find "$program" -name '*.tmp')" ] || fail "first start: a temporary file is left: $(ls -a "$program")"

echo "== our current library there: used, nothing written"
before=$(stat -c '%i %y %s' "$(lib)")
sleep 1.1
expect_start "second start" skinned ""
[ "$(stat -c '%i %y %s' "$(lib)")" = "$before" ] || fail "second start: the file changed"

echo "== an older library of ours: replaced by the current one"
new_folder older
cp "$unversioned" "$(lib)"
! cmp -s "$(lib)" "$built" || fail "the older library is the current one: the case shows nothing"
expect_start "older library" skinned ""
cmp -s "$(lib)" "$built" || fail "older library: not replaced"
[ "$(stored_attributes)" = 0x2 ] || fail "older library: stored attributes $(stored_attributes), want 0x2"

echo "== a library cut short: left as it is, not loaded"
new_folder cut
head -c 60000 "$built" >"$(lib)"
cp "$(lib)" "$work/cut-expected"
expect_start "cut short" unskinned "$not_ours"
cmp -s "$(lib)" "$work/cut-expected" || fail "cut short: the file was changed"

echo "== another program's library of that name: left as it is, never loaded"
new_folder foreign
cp "$foreign" "$(lib)"
expect_start "foreign library" unskinned "$not_ours"
import -window root "$shots/skin-unskinned-foreign.png"
cmp -s "$(lib)" "$foreign" || fail "foreign library: the file was changed"
[ ! -e "$(lib).loaded" ] || fail "foreign library: it was loaded"
# The mark is real: a program that does load the file leaves it.
mkdir -p "$work/loads"
cp "$foreign" "$work/loads/SkinH_EL.dll"
"$WINE_RUN" rundll32.exe "Z:${work//\//\\}\\loads\\SkinH_EL.dll,SkinH_SetAero" >/dev/null 2>&1 || true
[ -e "$work/loads/SkinH_EL.dll.loaded" ] || fail "the foreign library leaves no mark when it is loaded"

echo "== the banner's own text takes the line when it comes"
start_server
start_qelvo "foreign library, banner served"
served() { local text; text=$(banner); [ -n "$text" ] && [ "$text" != "$not_ours" ]; }
wait_for 20 served || fail "the banner line kept the note: '$(banner)'"
stop_server

echo "== a folder at the library's path: left, the program starts unskinned"
new_folder folder
mkdir "$(lib)"
expect_start "folder" unskinned "$not_ours"
[ -d "$(lib)" ] || fail "folder: it is gone"

echo "== a folder nothing can be written to, empty: unskinned, nothing left behind"
new_folder read-only
make_read_only
expect_start "read-only folder" unskinned "$not_writable"
import -window root "$shots/skin-unskinned-read-only.png"
[ "$(ls -A "$program")" = Qelvo.exe ] || fail "read-only folder: now holds $(ls -A "$program")"

echo "== a folder nothing can be written to, with an older library of ours: left, not loaded"
new_folder read-only-older
cp "$unversioned" "$(lib)"
make_read_only
expect_start "read-only folder, older library" unskinned "$not_writable"
cmp -s "$(lib)" "$unversioned" || fail "read-only folder, older library: the file changed"

echo "== a read-only file that carries our library's mark in other bytes: left, never loaded"
new_folder read-only-marked
cp "$marked" "$(lib)"
chmod a-w "$(lib)"
expect_start "read-only marked file" unskinned "$not_writable"
cmp -s "$(lib)" "$marked" || fail "read-only marked file: the file changed"
[ ! -e "$(lib).loaded" ] || fail "read-only marked file: it was loaded"

echo "== a library named like one a system library loads by name, beside the program: never loaded"
# WinINet, loaded for the update check, needs mpr.dll. Wine prefers its own
# built-in DLLs to a file beside the program; the override makes it look for
# this one as Windows does, the program's folder first.
new_folder planted
cp "$foreign" "$program/mpr.dll"
start_server
WINEDLLOVERRIDES=mpr=n,b start_qelvo "planted library"
wait_for 20 served || fail "planted library: the pages were not read: '$(banner)'"
skinned || fail "planted library: not skinned"
[ ! -e "$program/mpr.dll.loaded" ] || fail "planted library: mpr.dll beside the program was loaded"
stop_server

stop_qelvo
echo "skin loader: all cases passed"
