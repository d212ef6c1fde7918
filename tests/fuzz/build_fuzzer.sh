#!/bin/sh
# Builds one libFuzzer target with clang.
# Usage: build_fuzzer.sh SOURCE_ROOT COPY_DIR EXE FILE...
# FILEs are relative to SOURCE_ROOT: the headers the target includes and the .cpp
# files it compiles. clang cannot turn UTF-8 literals into GBK as g++ does, so it
# compiles a GBK copy of them, whose narrow literals are then GBK byte for byte.
set -eu
src=$1 out=$2 exe=$3
shift 3
rm -rf "$out"
for f; do
  mkdir -p "$out/$(dirname "$f")"
  iconv -f UTF-8 -t GBK "$src/$f" > "$out/$f"
  # A GBK trail byte 0x5C would read as a backslash inside a literal. Read by
  # characters: a lead byte takes the next one with it, so the 0x5C of "本\\" is
  # a backslash of its own.
  if LC_ALL=C perl -0777 -ne 'exit(/\A(?:[\x00-\x80\xff]|[\x81-\xfe][^\x5c])*+[\x81-\xfe]\x5c/ ? 0 : 1)' "$out/$f"; then
    echo "build_fuzzer: a GBK character with trail byte 0x5C in $f" >&2
    exit 1
  fi
done
# Keep only the copies to compile as the arguments.
for f; do
  shift
  case $f in *.cpp) set -- "$@" "$out/$f" ;; esac
done
clang++ -std=c++20 -O1 -g -Wno-invalid-source-encoding -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I "$out" "$@" -o "$exe"
