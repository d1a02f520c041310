#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer target for SECONDS (default 60), starting from its
# checked-in corpus; new inputs go to a scratch copy. Any crash, leak or sanitizer report fails.
# Usage: bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:-60}

bash "$root/scripts/deps.sh"
cmake -S "$root" --preset fuzz >/dev/null
(cd "$root" && cmake --build --preset fuzz >/dev/null)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for corpus in "$root"/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  cp -r "$corpus" "$work/$target"
  echo "== $target: $seconds s"
  (cd "$work" && "$root/build/fuzz/bin/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=4096 \
     -print_final_stats=1 "$work/$target" 2>&1 | tail -n 12)
  echo "corpus: $(ls "$work/$target" | wc -l) inputs"
done
