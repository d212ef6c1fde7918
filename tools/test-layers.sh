# Sourced by the test commands: one ctest run per layer, its log under build/, and
# one summary line each (ctest's count and the GoogleTest cases that passed).
status=0
summary=()

run_layer() {  # name, ctest arguments...
  local name=$1; shift
  local log="$root/build/test-$name.log"
  echo "== test $name"
  if ctest "$@" --output-on-failure 2>&1 | tee "$log"; then :; else status=1; fi
  local counts
  counts=$({ grep -hoE '\[  PASSED  \] [0-9]+ tests?' "$log" || true; } | awk '{n+=$4} END {print n+0}')
  summary+=("$name: $(grep -E 'tests passed' "$log" | tail -1) ($counts GoogleTest cases passed)")
}
