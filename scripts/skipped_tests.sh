#!/usr/bin/env bash
# Prints every test that GoogleTest skipped in a ctest log, with the reason it gave, so that a skip
# is never counted as a pass without a word. Usage: bash scripts/skipped_tests.sh LOG PRESET
set -euo pipefail
log=$1
preset=$2
[ -f "$log" ] || exit 0
awk -v preset="$preset" '
  / Skipped$/ { getline reason; next }
  /^\[  SKIPPED \] [^ ]+ \(/ {
    printf "SKIPPED in %s: %s: %s\n", preset, $4, (reason == "" ? "(no reason given)" : reason)
    reason = ""
  }
' "$log"
