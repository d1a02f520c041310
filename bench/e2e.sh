#!/usr/bin/env bash
# Requests per second of webrill-host (the 403 page, every row stored in SQLite) and, in the same
# run, of nginx answering 403 and logging the request line, query and headers; both on loopback
# with the same wrk threads, connections and duration. Both close the connection after each
# response (webrill's answer says "Connection: close"; nginx gets keepalive_timeout 0).
# Runs once with 1 and once with 2 threads (webrill-host workers, nginx worker processes, wrk), and
# prints each server's requests per second and CPU per request (user and kernel) with their ratios.
# Usage: bash bench/e2e.sh [SECONDS] [CONNECTIONS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:-10}
connections=${2:-16}

bash "$root/scripts/deps.sh" bench
cmake -S "$root" --preset default >/dev/null
cmake --build "$root/build/default" --parallel 2 >/dev/null

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
target='/sensor?id=42&temp=21.5'

free_port() { # a port nothing answers on, below the ephemeral range: wrk's closed connections
  local port low  # keep ephemeral ports in TIME_WAIT, where a listener cannot bind
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range
  while :; do
    port=$((10000 + RANDOM % (low - 10000)))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

listening() { # PORT -> waits up to 10 s until something accepts on it
  local tries
  for tries in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1 after 10 s" >&2
  return 1
}

rps() { # THREADS URL -> "REQUESTS-PER-SECOND REQUESTS" measured by wrk
  wrk -t"$1" -c"$connections" -d"${seconds}s" "$2" |
    awk '/requests in/ {n = $1} /Requests\/sec/ {r = $2} END {print r, n}'
}

cpu_ticks() { # PID... -> "USER KERNEL" clock ticks the processes (all their threads) have used
  local pid
  for pid in "$@"; do sed 's/^.*) //' "/proc/$pid/stat"; done | awk '{u += $12; k += $13} END {print u, k}'
}

served() { # THREADS URL PID... -> "REQUESTS-PER-SECOND USER-µs KERNEL-µs" per request, server CPU from /proc
  local threads=$1 url=$2 before after result
  shift 2
  before=$(cpu_ticks "$@")
  result=$(rps "$threads" "$url")
  after=$(cpu_ticks "$@")
  awk -v b="$before" -v a="$after" -v r="$result" -v hz="$(getconf CLK_TCK)" 'BEGIN {
    split(b, b1, " "); split(a, a1, " "); split(r, r1, " ")
    printf "%s %.1f %.1f\n", r1[1], (a1[1] - b1[1]) * 1e6 / hz / r1[2], (a1[2] - b1[2]) * 1e6 / hz / r1[2] }'
}

measure() { # THREADS -> one line of figures
  local threads=$1 host_port nginx_port host_pid nginx_pid webrill nginx_rps rows
  rm -f "$work/rows.sqlite"*
  host_port=$(free_port)
  (cd "$work" && exec "$root/build/default/bin/webrill-host" --listen "127.0.0.1:$host_port" --threads "$threads" \
    --quiet --ini "$work/webrill.ini" --db "$work/rows.sqlite" >"$work/host.out" 2>"$work/host.err") &
  host_pid=$!
  nginx_port=$(free_port)
  cat >"$work/nginx.conf" <<CONF
worker_processes $threads;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  log_format request '\$request_method \$request_uri \$server_protocol \$query_string "\$http_host" "\$http_user_agent" "\$http_accept"';
  access_log $work/access.log request;
  keepalive_timeout 0;
  server { listen 127.0.0.1:$nginx_port; location / { return 403; } }
}
CONF
  nginx -c "$work/nginx.conf" -p "$work" &
  nginx_pid=$!
  listening "$host_port" || { cat "$work/host.err" >&2; return 1; }
  listening "$nginx_port" || { cat "$work/nginx-error.log" >&2; return 1; }
  webrill=$(served "$threads" "http://127.0.0.1:$host_port$target" "$host_pid")
  nginx_rps=$(served "$threads" "http://127.0.0.1:$nginx_port$target" "$nginx_pid" $(pgrep -P "$nginx_pid"))
  kill -TERM "$host_pid" "$nginx_pid"
  wait "$host_pid" "$nginx_pid" 2>/dev/null || true
  rows=$(sqlite3 "$work/rows.sqlite" 'SELECT count(*) FROM rows')
  awk -v t="$threads" -v a="$webrill" -v b="$nginx_rps" -v r="$rows" 'BEGIN {
    split(a, w, " "); split(b, n, " ")
    printf "| %d | %.0f (%d rows) | %.0f | %.2f | %.1f + %.1f | %.1f + %.1f | %.2f |\n", t, w[1], r, n[1], w[1] / n[1],
      w[2], w[3], n[2], n[3], (w[2] + w[3]) / (n[2] + n[3]) }'
}

echo "wrk: $connections connections, ${seconds}s each, GET $target, loopback; server CPU per request"
echo "(user + kernel µs) from /proc over each run, nginx's master and workers together"
echo
echo "| threads | webrill-host requests/s | nginx requests/s | ratio | webrill-host CPU µs | nginx CPU µs | CPU ratio |"
echo "|---|---|---|---|---|---|---|"
measure 1
measure 2
