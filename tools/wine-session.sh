# Sourced by the test, run and benchmark commands: a virtual display when there is
# none (or when QELVO_XVFB=1), and one persistent wineserver for the whole session,
# whose services are started up front so they never hold a test's output open.
# The prefixes are set to QELVO_DPI (default 96) for the session.
# Debian's Wine and its prefixes unless QELVO_WINE, QELVO_WINESERVER, QELVO_WINEPREFIX
# and QELVO_WINEPREFIX_1252 name others (tools/test-win32.sh).
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export QELVO_WINE=${QELVO_WINE:-/usr/lib/wine/wine64} QELVO_WINESERVER=${QELVO_WINESERVER:-/usr/lib/wine/wineserver64}
export WINEPREFIX=${QELVO_WINEPREFIX:-$root/build/wineprefix} WINEARCH=win64 WINEDEBUG=-all LC_ALL=zh_CN.UTF-8
QELVO_WINEPREFIX_1252=${QELVO_WINEPREFIX_1252:-$root/build/wineprefix-1252}
QELVO_OWN_XVFB=""

start_wine_session() {
  if [ -z "${DISPLAY:-}" ] || [ "${QELVO_XVFB:-}" = 1 ]; then
    local n=90
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    QELVO_OWN_XVFB=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  start_prefix_server "$WINEPREFIX" "$LC_ALL"
  # The prefix whose ANSI code page is 1252, where the tests of text run again.
  if [ -d "$QELVO_WINEPREFIX_1252" ]; then start_prefix_server "$QELVO_WINEPREFIX_1252" en_US.UTF-8; fi
  trap stop_wine_session EXIT
}

start_prefix_server() {  # prefix, locale
  (
    export WINEPREFIX=$1 LC_ALL=$2
    # A server left from another display would serve this session's windows badly.
    "$QELVO_WINESERVER" -k 2>/dev/null || true
    "$QELVO_WINESERVER" -w 2>/dev/null || true
    "$QELVO_WINESERVER" -p
    "$QELVO_WINE" cmd /c exit >/dev/null 2>&1 </dev/null || true
    # The DPI the programs start at (QELVO_DPI, else 96), whatever a test that
    # set another and was cut off left behind.
    "$QELVO_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${QELVO_DPI:-96}" /f \
      >/dev/null 2>&1 </dev/null || true
  )
}

stop_wine_session() {
  "$QELVO_WINESERVER" -k 2>/dev/null || true
  WINEPREFIX=$QELVO_WINEPREFIX_1252 "$QELVO_WINESERVER" -k 2>/dev/null || true
  if [ -n "$QELVO_OWN_XVFB" ]; then kill "$QELVO_OWN_XVFB" 2>/dev/null || true; fi
}
