#!/usr/bin/env bash
# Recording: the hooks' cost per event beside bare hooks, and 20000 events into
# rows beside inserting them premade; run by tools/bench.sh.
set -euo pipefail
"$WINE_RUN" "$QELVO_BUILD/bench/record_bench.exe"
