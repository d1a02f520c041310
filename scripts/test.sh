#!/usr/bin/env bash
# Installs what is missing, then configures, builds and tests every preset that CI checks, and runs
# each fuzz target for WEBRILL_FUZZ_SECONDS (default 60; 0 skips them). Exits non-zero on the first
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
presets=${WEBRILL_PRESETS:-"default i386 asan tsan windows"}
for preset in $presets; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  bash scripts/skipped_tests.sh "build/$preset/Testing/Temporary/LastTest.log" "$preset"
done
fuzz_seconds=${WEBRILL_FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" != 0 ]; then
  echo "== fuzz"
  bash scripts/fuzz.sh "$fuzz_seconds"
fi
