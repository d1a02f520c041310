#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need. Safe to run again:
# nothing is downloaded when everything is already there.
set -euo pipefail

native=(
  build-essential cmake ninja-build pkg-config git clang clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcre2-dev libicu-dev libsqlite3-dev sqlite3 libsimpleini-dev
  libcli11-dev curl qtbase5-dev fonts-dejavu-core libhttp-parser-dev
  qemu-user gcc-multilib g++-multilib
)
# Only for the benchmarks ("bash scripts/deps.sh bench"): a load generator and a web server to
# compare (bench/e2e.sh), and callgrind for instructions per request (scripts/bench.sh).
bench=(wrk nginx-light valgrind)
# i386 builds of the libraries the plug-in and its tests link against.
i386=(libgtest-dev:i386 libgmock-dev:i386 libpcre2-dev:i386 libicu-dev:i386 libsqlite3-dev:i386)
# The Windows build (32-bit PE, mingw-w64), wine to run its tests and a virtual display (xvfb-run)
# for the dialog's windows; dpkg-dev for "apt-get source".
windows=(g++-mingw-w64-i686 mingw-w64-tools wine wine32:i386 dpkg-dev xvfb xauth)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

wanted=("${native[@]}" "${i386[@]}" "${windows[@]}")
[ "${1:-}" = bench ] && wanted+=("${bench[@]}")
todo=$(missing "${wanted[@]}")
if [ -n "$todo" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $todo
elif [ "${need_update:-0}" = 1 ]; then
  $sudo apt-get update -qq
fi

# PCRE2 for the Windows build, from Debian's source package (no Windows package exists), unpacked
# once into the cache folder that the windows preset reads.
cache=${WEBRILL_DEPS_CACHE:-"$HOME/.cache/webrill-deps"}
pcre2_version=10.42
if [ ! -f "$cache/pcre2-$pcre2_version/CMakeLists.txt" ]; then
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$cache/apt/sources.list"
  apt_private=(-o APT::Sandbox::User=root -o "Dir::Etc::SourceList=$cache/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt")
  apt-get "${apt_private[@]}" update -qq
  (cd "$cache" && apt-get "${apt_private[@]}" source -qq "pcre2=$pcre2_version-1" >/dev/null)
fi

