#!/usr/bin/env bash
# Random waits, colour waits, text lines and picture lines beside bare programs; run by
# tools/bench.sh. Arguments name parts to run alone: random, colour, text, picture, appear.
set -euo pipefail
"$WINE_RUN" "$QELVO_BUILD/bench/forms_bench.exe" "$@"
