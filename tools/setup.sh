#!/usr/bin/env bash
# Brings this Debian 12 machine to what the build and the tests need, and prepares
# the Wine prefix under the build folder. Idempotent: a ready machine costs seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev python3 curl googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
  wine wine64 xvfb xdotool x11-utils imagemagick locales fonts-wqy-microhei
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

for loc in zh_CN en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf8$"; then
    echo "setup: generating $loc.UTF-8"
    $sudo sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
  fi
done

# A Wine prefix: booted once, in the given locale, and without window manager
# integration, which otherwise stalls every hide of a top-level window by 2 s.
prepare_prefix() {  # prefix, locale
  local prefix=$1
  [ -f "$prefix/.qelvo-ready" ] && return 0
  echo "setup: preparing the Wine prefix $prefix"
  mkdir -p "$build"
  rm -rf "$prefix"
  (
    export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=$2
    DISPLAY= /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    /usr/lib/wine/wineserver64 -w
  )
  touch "$prefix/.qelvo-ready"
}
# The prefix of every test: Chinese locale, ANSI code page 936.
prepare_prefix "$build/wineprefix" zh_CN.UTF-8
# The tests of text run a second time where the ANSI code page is 1252.
prepare_prefix "$build/wineprefix-1252" en_US.UTF-8
