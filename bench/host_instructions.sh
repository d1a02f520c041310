#!/usr/bin/env bash
# User-space instructions per request of the whole webrill-host (serving loop, plug-in and writer
# thread), under callgrind: one worker, sequential requests (each its own batch, so each commit's
# cost counts), start-up and shutdown taken out by a run without requests.
# Usage: bash bench/host_instructions.sh [REQUESTS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
requests=${1:-1000}
bash "$root/scripts/deps.sh" bench
cmake -S "$root" --preset default >/dev/null
cmake --build "$root/build/default" --parallel 2 --target webrill-host webrill >/dev/null

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
request=$'GET /sensor?id=42&temp=21.5&hum=40 HTTP/1.1\r\nHost: bench\r\nUser-Agent: bench\r\nAccept: */*\r\nX-Device: d1\r\n\r\n'

# instructions COUNT -> the host's total instructions serving COUNT requests one after the other
instructions() {
  local count=$1 port out i
  port=$((20000 + RANDOM % 20000))
  rm -f "$work"/rows.sqlite* "$work"/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$root/build/default/bin/webrill-host" --listen "127.0.0.1:$port" --threads 1 --quiet \
    --ini "$work/webrill.ini" --db "$work/rows.sqlite" >"$work/host.out" 2>"$work/host.err" &
  local pid=$!
  for i in $(seq 300); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
  # That probe was a connection without a request; both runs make it.
  for ((i = 0; i < count; i++)); do
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf '%s' "$request" >&3
    out=$(cat <&3)
    exec 3>&-
    [[ $out == HTTP/1.1\ * ]] || { echo "request $i got no answer" >&2; cat "$work/host.err" >&2; exit 1; }
  done
  kill -TERM "$pid"
  wait "$pid" || true
  sed -n 's/^summary: *//p; s/^totals: *//p' "$work/callgrind.out" | head -1 | awk '{print $1}'
}

base=$(instructions 0)
loaded=$(instructions "$requests")
rows=$(sqlite3 "$work/rows.sqlite" 'SELECT count(*) FROM rows')
awk -v a="$base" -v b="$loaded" -v n="$requests" -v r="$rows" 'BEGIN {
  printf "webrill-host: %.0f user-space instructions per request (%d sequential requests, %d rows stored)\n", (b - a) / n, n, r }'
