#!/usr/bin/env bash
# The proof of the shipped 32-bit exe: the Windows tests, the end-to-end tests and the
# start-up and delay-line benchmarks on an i686 build (build/win32-tests: the shipped
# code with the tests' loopback page addresses), under the Wine of tools/wine-wow64.sh,
# whose WoW64 mode runs 32-bit programs with 64-bit Linux libraries; and the same on the
# win64 build under Debian's Wine in the same run, the reference of every figure.
# Not part of .ci/run: that Wine takes hours to build the first time.
# Usage: tools/test-win32.sh   (QELVO_NOTICE_PORT=<port> when another checkout tests here)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"
mkdir -p "$root/build"
"$root/tools/wine-wow64.sh" | tee "$root/build/wine-wow64.out"
wine=$(awk '$1 == "wine:" { print $2 }' "$root/build/wine-wow64.out")
wow64=(QELVO_WINE="$wine" QELVO_WINESERVER="$(dirname "$wine")/wineserver"
       QELVO_WINEPREFIX="$root/build/wineprefix-wow64" QELVO_WINEPREFIX_1252="$root/build/wineprefix-wow64-1252")
env "${wow64[@]}" "$root/tools/setup.sh"

port=()
[ -z "${QELVO_NOTICE_PORT:-}" ] || port=(-DQELVO_NOTICE_PORT="$QELVO_NOTICE_PORT")
# win32 is the shipped build that the tests of the imports and versions compare with.
for preset in win64 win32; do
  echo "== build $preset"
  cmake --preset "$preset" "${port[@]}" >/dev/null
  cmake --build --preset "$preset"
done
echo "== build win32-tests"
cmake -S "$root" -B "$root/build/win32-tests" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELVO_RUN_UNDER_WINE=ON "${port[@]}" \
  -DQELVO_WINE="$wine" -DQELVO_WINEPREFIX="$root/build/wineprefix-wow64" \
  -DQELVO_WINEPREFIX_1252="$root/build/wineprefix-wow64-1252" >/dev/null
cmake --build "$root/build/win32-tests"

source "$root/tools/test-layers.sh"
benches=()
side() {  # name, build folder: its Windows and e2e layers and benchmarks, in a session of its Wine
  local name=$1 build=$2
  source "$root/tools/wine-session.sh"
  QELVO_XVFB=1 QELVO_DPI=96 start_wine_session
  # Where the CPU gives programs no 32-bit mode (some hypervisors), WoW64 cannot run
  # any 32-bit code: every test would fail the same way, so the side says so once.
  local code=0
  "$build/wine-run" "$build/tests/qelvo_unit_tests.exe" --gtest_list_tests >/dev/null 2>"$root/build/test-$name-start.log" ||
    code=$?
  if [ $code != 0 ]; then
    status=1
    summary+=("$name: NOT RUN: its Wine cannot start a test program (exit status $code, build/test-$name-start.log;\
 docs/architecture.md, The 32-bit exe)")
    stop_wine_session
    return
  fi
  run_layer "$name-windows" --test-dir "$build" -j1 -V -E '^e2e\.'
  run_layer "$name-e2e" --test-dir "$build" -j1 -V -R '^e2e\.'
  echo "== bench $name"
  local out="$root/build/bench-$name.md"
  QELVO_ROOT=$root QELVO_BUILD=$build WINE_RUN=$build/wine-run bash -c \
    'bash "$QELVO_ROOT/bench/startup.sh" && bash "$QELVO_ROOT/bench/runs.sh" delay' | tee "$out" || status=1
  benches+=("$out")
  stop_wine_session
}
side win64 "$root/build/win64"
export "${wow64[@]}"
side win32 "$root/build/win32-tests"

echo "== summary"
printf '%s\n' "${summary[@]}"
echo "benchmark tables: ${benches[*]}"
[ $status = 0 ] && echo "ALL TESTS PASSED" || echo "SOME TESTS FAILED"
exit $status
