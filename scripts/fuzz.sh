#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer target for SECONDS (default 60), starting from its
# checked-in corpus; new inputs go to a scratch copy. Any crash, leak, sanitizer report, broken
# round trip or input that runs longer than 10 s fails.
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
status=0
for corpus in "$root"/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  cp -r "$corpus" "$work/$target"
  echo "== $target: $seconds s from $(ls "$corpus" | wc -l) seeds"
  if (cd "$work" && "$root/build/fuzz/bin/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 \
        -print_final_stats=1 "$work/$target" >"$work/$target.log" 2>&1); then
    grep -E '^(Done|stat::(number_of_executed_units|peak_rss_mb))' "$work/$target.log" || true
    echo "corpus: $(ls "$work/$target" | wc -l) inputs"
  else
    # The finding: the report and the input that caused it (written as crash-*, leak-*, timeout-*).
    tail -n 80 "$work/$target.log"
    for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$input" ] && echo "input $(basename "$input"): $(base64 -w0 "$input")"
    done
    status=1
  fi
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
done
exit $status
