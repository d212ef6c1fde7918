#!/usr/bin/env bash
# Builds the shipped files (the win32 preset's Qelvo.exe and SkinH_EL.dll) and
# prints their SHA-256, so a download can be checked against them.
# Usage: tools/checksums.sh           build/win32, as configured (page addresses included)
#        tools/checksums.sh --twice   also builds a copy of the sources in another folder
#                                     from clean, with the same settings, and fails unless
#                                     both give the same bytes
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=(app/Qelvo.exe skinlib/SkinH_EL.dll)

build() {  # source folder: configure and build its win32 preset's shipped files
  (cd "$1" && cmake --preset win32 "${settings[@]}" >/dev/null &&
    cmake --build --preset win32 --target Qelvo SkinH_EL >/dev/null)
}

# The publisher's settings of this build folder go to the copy too.
settings=()
if [ -f build/win32/CMakeCache.txt ]; then
  while IFS= read -r line; do settings+=("-D$line"); done < <(
    grep -E '^QELVO_(UPDATE_URL|BANNER_URL|DOWNLOAD_URL|DOWNLOAD_SITE|COPYRIGHT):' build/win32/CMakeCache.txt || true)
fi
build "$root"
(cd build/win32 && sha256sum "${files[@]}")

if [ "${1:-}" = "--twice" ]; then
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  # The working tree as it is, edits included, without any build folder.
  git ls-files -z --cached --others --exclude-standard | xargs -0 -I{} find {} -maxdepth 0 -type f -print0 |
    tar --null -T - -cf - | tar -xf - -C "$copy"
  build "$copy"
  echo "again, from clean in $copy:"
  (cd "$copy/build/win32" && sha256sum "${files[@]}")
  for f in "${files[@]}"; do
    cmp -s "build/win32/$f" "$copy/build/win32/$f" || { echo "NOT REPRODUCIBLE: $f differs"; exit 1; }
  done
  echo "reproducible: both builds gave the same bytes"
fi
