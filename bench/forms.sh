#!/usr/bin/env bash
# Random waits, colour waits and text lines beside bare programs; run by tools/bench.sh.
# Arguments name parts to run alone: random, colour, text.
set -euo pipefail
"$WINE_RUN" "$QELVO_BUILD/bench/forms_bench.exe" "$@"
