#!/usr/bin/env bash
# Builds the default preset and runs the benchmarks: the whole request path beside a parse-only
# parser and memcpy (with the ratios we steer by), the rules, and the header search.
# Usage: bash scripts/bench.sh [extra Google Benchmark flags]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/deps.sh"
cmake -S "$root" --preset default >/dev/null
cmake --build "$root/build/default" --parallel 2 >/dev/null
bin="$root/build/default/bin"
"$bin/webrill_process_bench" --benchmark_color=false "$@"
"$bin/webrill_rules_bench" --benchmark_color=false "$@"
"$bin/webrill_engine_bench" --benchmark_color=false "$@"
