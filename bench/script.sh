#!/usr/bin/env bash
# Load, save, insert and delete in a script of 20000 rows; run by tools/bench.sh.
set -euo pipefail
"$WINE_RUN" "$QELVO_BUILD/bench/script_bench.exe"
