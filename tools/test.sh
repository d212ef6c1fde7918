#!/usr/bin/env bash
# Builds the three presets and runs every test: a second clean build of the shipped
# files that must give the same bytes, native unit tests and the fuzzer, the same
# unit tests and the Windows tests under Wine, and the end-to-end tests.
# Usage: tools/test.sh            (from anywhere; installs what is missing first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"

for preset in native win64 win32; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

source "$root/tools/test-layers.sh"
# Two builds of one commit give the same bytes: the shipped files again, from a
# clean build of a copy of the tree in another folder (before the timed tests).
echo "== reproducible build"
if "$root/tools/checksums.sh" --twice; then
  summary+=("reproducible: the shipped Qelvo.exe and SkinH_EL.dll came out byte-identical from a second clean build")
else
  status=1
  summary+=("reproducible: FAILED (tools/checksums.sh --twice)")
fi

source "$root/tools/wine-session.sh"
QELVO_DPI=96 start_wine_session  # the tests that want another DPI set it themselves

run_layer native --preset native -V
run_layer windows --preset win64 -V -E '^e2e\.'
if ctest --preset win64 -N -R '^e2e\.' | grep -q 'Total Tests: [1-9]'; then
  run_layer e2e --preset win64 -V -R '^e2e\.'
fi

echo "== summary"
printf '%s\n' "${summary[@]}"
[ $status = 0 ] && echo "ALL TESTS PASSED" || echo "SOME TESTS FAILED"
exit $status
