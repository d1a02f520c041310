#!/usr/bin/env bash
# Builds the plug-in and webrill-host, then starts the host with its defaults: it listens on
# 127.0.0.1:8080, keeps its settings in ./webrill.ini and stores rows in ./webrill-rows.sqlite until
# Ctrl-C. Arguments go to webrill-host (see --help).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/deps.sh"
cmake -S "$root" --preset default >/dev/null
cmake --build "$root/build/default" --parallel 2
exec "$root/build/default/bin/webrill-host" "$@"
