#!/usr/bin/env bash
# Builds, once, a Wine that runs 32-bit Windows programs in its WoW64 mode, with
# 64-bit Linux libraries only: this kernel runs no 32-bit ELF program, and Debian's
# own Wine needs 32-bit Linux libraries for the shipped 32-bit exe. The source is
# Debian's wine 10.0 (trixie's source package, which builds on bookworm), both Windows
# sides cross-compiled with the installed MinGW compilers. The build lives in a cache
# folder outside the tree (QELVO_WINE_WOW64, default ~/.cache/qelvo-wine-wow64) and
# is reused when complete; a run that was cut off is resumed, not restarted.
# It takes hours on two cores, so it runs at the lowest CPU and disk priority;
# start it in the background and follow its log:
#   setsid nohup tools/wine-wow64.sh >/dev/null 2>&1 &  tail -f ~/.cache/qelvo-wine-wow64/build.log
# Prints where its wine and wineserver are.
set -euo pipefail
cache=${QELVO_WINE_WOW64:-$HOME/.cache/qelvo-wine-wow64}
suite=trixie
mkdir -p "$cache/stamps"
stamp="$cache/stamps"
log="$cache/build.log"
prefix="$cache/wine"

report() {
  local runs total=0 start end
  runs=$(grep -c '^start ' "$cache/runs" 2>/dev/null || echo 0)
  while read -r start end; do total=$((total + end - start)); done \
    < <(awk '$1 == "start" { s = $2 } $1 == "end" { print s, $2 }' "$cache/runs")
  echo "wine-wow64: $("$prefix/bin/wine" --version) (Debian's wine $(cat "$stamp/version"))," \
    "built in $((total / 3600))h$(printf '%02d' $((total % 3600 / 60)))m over $runs run(s)"
  echo "wine:       $prefix/bin/wine"
  echo "wineserver: $prefix/bin/wineserver"
}
if [ -f "$stamp/installed" ]; then report; exit 0; fi

exec 9>"$cache/.lock"
flock -n 9 || { echo "wine-wow64: another run is building in $cache" >&2; exit 1; }
exec > >(tee -a "$log") 2>&1
# The machine is shared with timing-sensitive benchmarks: idle CPU and disk only.
renice -n 19 $$ >/dev/null
ionice -c3 -p $$
src="$cache/src/wine"
# A run that was cut off ended when its logs were last written.
if [ -f "$cache/runs" ] && tail -n1 "$cache/runs" | grep -q '^start '; then
  echo "end $(stat -c %Y "$log" "$src/make.log" 2>/dev/null | sort -n | tail -n1)" >>"$cache/runs"
fi
echo "start $(date +%s)" >>"$cache/runs"
trap 'echo "end $(date +%s)" >>"$cache/runs"' EXIT
echo "wine-wow64: $(date -Is) building in $cache ($(df -h --output=avail "$cache" | tail -n1 | tr -d ' ') free)"

sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
# The tools that regenerate what Debian's repack leaves out (configure, the NLS and
# Unicode tables, the OpenGL and Vulkan thunks, icons, fonts), the two MinGW
# compilers, and the Linux side's X11, FreeType and fontconfig: nothing for sound,
# video, printing or GPUs.
packages=(
  dpkg-dev gcc make flex bison autoconf autotools-dev patch perl libxml-libxml-perl
  python3 unzip bzip2 gettext libgettextpo-dev pkgconf khronos-api icoutils imagemagick librsvg2-bin
  fontforge-nox gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix
  libx11-dev libxext-dev libxrender-dev libxrandr-dev libxi-dev libxcursor-dev
  libxfixes-dev libxinerama-dev libxcomposite-dev libfreetype-dev libfontconfig-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "wine-wow64: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# trixie's data that wine 10.0's generators expect (CLDR 46, IDNA 16, Vulkan 1.4),
# unpacked into the cache, never installed: apt here has a state of its own.
data="$cache/data"
if [ ! -f "$stamp/data" ]; then
  rm -rf "$data" "$cache/apt"
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$data"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    >"$cache/apt/sources.list"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    >>"$cache/apt/sources.list"
  apt_own=(-o Dir::Etc::SourceList="$cache/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
           -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt/cache" -o APT::Architectures=amd64 -o APT::Sandbox::User=root)
  apt-get "${apt_own[@]}" update -qq
  (cd "$cache/apt" && apt-get "${apt_own[@]}" download -qq unicode-data unicode-idna unicode-cldr-core libvulkan-dev)
  for deb in "$cache"/apt/*.deb; do dpkg-deb -x "$deb" "$data"; done
  mkdir -p "$cache/src"
  (cd "$cache/src" && rm -f ./*.dsc ./*.tar.* && apt-get "${apt_own[@]}" source --download-only -qq wine)
  touch "$stamp/data"
fi

if [ ! -f "$stamp/source" ]; then
  echo "wine-wow64: $(date -Is) unpacking and regenerating the source"
  rm -rf "$src"
  dsc=$(ls "$cache"/src/wine_*.dsc)
  dpkg-source -x --skip-patches "$dsc" "$src" >/dev/null
  cd "$src"
  # Debian's patches, less those that lay Wine out for its packages (install paths,
  # version string, build flags) and the one that swaps the bundled zlib for a DLL.
  grep -vE '^(#|$|debianization/|system/zlib)' debian/patches/series | while read -r p; do
    patch -p1 -s --no-backup-if-mismatch <"debian/patches/$p"
  done
  sed -i "s|\"/usr/share/unicode|\"$data/usr/share/unicode|; s|--file /usr/share/doc/unicode-data|--file $data/usr/share/doc/unicode-data|" \
    tools/make_unicode
  # The generation steps of debian/rules.
  ./tools/make_unicode >/dev/null
  ./tools/make_requests
  ./tools/make_specfiles
  (cd dlls/dsound && ./make_fir >/dev/null)
  (cd dlls/opengl32 && ./make_opengl)
  (cd dlls/winevulkan && ./make_vulkan -x "$data/usr/share/vulkan/registry/vk.xml" -X "$data/usr/share/vulkan/registry/video.xml")
  ln -sf /usr/share/misc/config.sub /usr/share/misc/config.guess tools/
  while read -r target link; do ln -sf "$target" "$link"; done <<'EOF'
../../dlls/user32/resources/oic_hand.svg dlls/display.drv16/oic_hand.svg
../../dlls/user32/resources/oic_note.svg dlls/comctl32/idi_tt_info_md.svg
../../dlls/user32/resources/oic_note.svg dlls/comctl32/idi_tt_info_sm.svg
../../dlls/user32/resources/oic_bang.svg dlls/comctl32/idi_tt_warn_md.svg
../../dlls/user32/resources/oic_bang.svg dlls/comctl32/idi_tt_warn_sm.svg
../../dlls/user32/resources/oic_hand.svg dlls/comctl32/idi_tt_error_md.svg
../../dlls/user32/resources/oic_hand.svg dlls/comctl32/idi_tt_error_sm.svg
../../dlls/shell32/resources/move.svg dlls/comctl32/idi_dragarrow.svg
../../dlls/shell32/resources/image.svg programs/regedit/bin.svg
../../dlls/shell32/resources/folder.svg programs/regedit/folder.svg
../../dlls/shell32/resources/document.svg programs/regedit/string.svg
../../dlls/shell32/resources/mycomputer.svg programs/regedit/computer.svg
../../dlls/shell32/resources/folder_open.svg programs/regedit/folderopen.svg
../../dlls/shell32/resources/window.svg programs/taskmgr/window.svg
../../dlls/shell32/resources/window.svg programs/taskmgr/windowsm.svg
../../dlls/shell32/resources/drive.svg dlls/comdlg32/hdisk.svg
../../dlls/shell32/resources/folder.svg dlls/comdlg32/folder.svg
../../dlls/shell32/resources/network.svg dlls/comdlg32/network.svg
../../dlls/shell32/resources/folder_open.svg dlls/comdlg32/folder2.svg
../../dlls/shell32/resources/disk_drive.svg dlls/comdlg32/floppy.svg
../../dlls/shell32/resources/optical_drive.svg dlls/comdlg32/cdrom.svg
EOF
  autoreconf -f
  # The bitmaps the repack keeps count as newer than their drawings, so that only
  # the missing icons are drawn again.
  find dlls programs -name '*.bmp' -exec touch {} +
  dpkg-parsechangelog -S Version >"$stamp/version"
  touch "$stamp/source"
fi

# Built in its source folder, as Debian builds it: some of its patches expect that.
cd "$src"
if [ ! -f "$stamp/configured" ]; then
  echo "wine-wow64: $(date -Is) configuring"
  # Maintainer mode has the rules that make the fonts and icons the repack leaves
  # out; the warnings it makes errors of stay warnings. No debug info and no tests.
  # Of the Direct3D helpers, whose many versions are a seventh of the objects, only
  # the one that others import.
  skip=()
  for dir in dlls/d3dx9_* dlls/d3dx10_* dlls/d3dx11_* dlls/d3dcompiler_*; do
    [ "$dir" = dlls/d3dcompiler_47 ] || skip+=("--disable-${dir#dlls/}")
  done
  ./configure "${skip[@]}" --prefix="$prefix" --enable-archs=i386,x86_64 --disable-tests --enable-maintainer-mode \
    i386_CC=i686-w64-mingw32-gcc x86_64_CC=x86_64-w64-mingw32-gcc CFLAGS='-O2 -Wno-error' CROSSCFLAGS='-O2 -Wno-error' \
    --without-alsa --without-capi --without-cups --without-dbus --without-ffmpeg --without-gnutls \
    --without-gphoto --without-gssapi --without-gstreamer --without-krb5 --without-netapi \
    --without-opencl --without-opengl --without-osmesa --without-oss --without-pcap --without-pcsclite \
    --without-pulse --without-sane --without-sdl --without-udev --without-unwind --without-usb \
    --without-v4l2 --without-vulkan --without-wayland --without-xxf86vm >configure.out
  grep '^configure: ' configure.out || true
  touch "$stamp/configured"
fi

echo "wine-wow64: $(date -Is) compiling"
# Wine's own headers first, as Debian builds them: an object compiled before the
# header it includes is made would take MinGW's instead.
if ! { make -j2 include/all && make -j2; } >>make.log 2>&1; then
  tail -n 40 make.log
  echo "wine-wow64: make failed, see $src/make.log" >&2
  exit 1
fi
echo "wine-wow64: $(date -Is) installing into $prefix"
rm -rf "$prefix"
make install >>make.log 2>&1 || { tail -n 40 make.log; echo "wine-wow64: make install failed" >&2; exit 1; }
touch "$stamp/installed"
echo "end $(date +%s)" >>"$cache/runs"
trap - EXIT
report
