#!/usr/bin/env bash
# Loops and conditions beside what they stand in for, in one process; run by tools/bench.sh.
set -euo pipefail
"$WINE_RUN" "$QELVO_BUILD/bench/blocks_bench.exe"
