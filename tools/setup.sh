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
  fonts-arphic-uming fonts-wine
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

# The Wine and the prefixes of tools/wine-session.sh: Debian's unless the caller names others.
source "$root/tools/wine-session.sh"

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
    DISPLAY= "$QELVO_WINE" wineboot -i >/dev/null 2>&1
    "$QELVO_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    "$QELVO_WINESERVER" -w
  )
  touch "$prefix/.qelvo-ready"
}
# The prefix of every test: Chinese locale, ANSI code page 936.
prepare_prefix "$WINEPREFIX" zh_CN.UTF-8
# The tests of text run a second time where the ANSI code page is 1252.
prepare_prefix "$QELVO_WINEPREFIX_1252" en_US.UTF-8

# The fonts of a Chinese Windows, in every prefix, the ones prepared before too:
# 宋体 (SimSun), the face every window's layout is measured in, stands for the
# Song-style face of fonts-arphic-uming, which has about its widths. fonts-wine
# brings Wine's own fonts (Marlett: the caption buttons' symbols), which a prefix
# booted without them lacks in its Fonts folder.
install_fonts() {  # prefix
  local prefix=$1 marker="$1/.qelvo-fonts-ready"
  [ -f "$marker" ] && return 0
  echo "setup: Wine's fonts, and 宋体 as AR PL UMing CN, in $prefix"
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp -n /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
  (
    export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=zh_CN.UTF-8
    for face in 宋体 SimSun; do
      DISPLAY= "$QELVO_WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ \
        /d 'AR PL UMing CN' /f >/dev/null 2>&1
    done
    # The registry reaches the disk when the server ends; a persistent one of a
    # running session keeps it and writes it when that session ends.
    timeout 20 "$QELVO_WINESERVER" -w || true
  )
  touch "$marker"
}
install_fonts "$WINEPREFIX"
install_fonts "$QELVO_WINEPREFIX_1252"
