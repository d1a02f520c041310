#!/usr/bin/env bash
# Builds the default preset and runs the benchmarks: the whole request path beside a parse-only
# parser and memcpy (with the ratios we steer by), the rules, and the header search; then the
# instructions one request takes under callgrind (repeatable where times are not), through the
# plug-in's ProcessData and through the parse-only parser, and the heap blocks it allocates.
# Usage: bash scripts/bench.sh [extra Google Benchmark flags]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/deps.sh" bench
cmake -S "$root" --preset default >/dev/null
cmake --build "$root/build/default" --parallel 2 >/dev/null
bin="$root/build/default/bin"
"$bin/webrill_process_bench" --benchmark_color=false "$@"
"$bin/webrill_rules_bench" --benchmark_color=false "$@"
"$bin/webrill_engine_bench" --benchmark_color=false "$@"

# Instructions per request: callgrind counts only inside the toggled function, over COUNT requests.
count=2000
per_request() {  # MODE FUNCTION
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$2" \
    "$bin/webrill_instructions" "$1" $count >/dev/null 2>&1
  callgrind_annotate "$out" | awk -v n=$count '/PROGRAM TOTALS/ { gsub(",", "", $1); printf "%.0f", $1 / n }'
  rm -f "$out"
}
echo "instructions per request (callgrind, $count requests):"
echo "  full request path (ProcessData): $(per_request full ProcessData)"
echo "  parse-only parser: $(per_request parse http_parser_execute)"
echo "  $("$bin/webrill_instructions" full 100)"
