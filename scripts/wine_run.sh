#!/usr/bin/env bash
# Runs a Windows program under wine in a private 32-bit prefix ($WEBRILL_WINEPREFIX, else one per
# user in the temporary folder, its name ending in $WEBRILL_WINE_PREFIX_SUFFIX), made on first use.
# Used as the windows preset's test launcher. Programs that show windows on a virtual display use a
# prefix of their own: wine's desktop process belongs to the display it was started on.
set -euo pipefail
export WINEPREFIX=${WEBRILL_WINEPREFIX:-"${TMPDIR:-/tmp}/webrill-wine-$(id -u)${WEBRILL_WINE_PREFIX_SUFFIX:-}"}
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9  # tests start in parallel: one makes the prefix, the others wait for it
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver --wait
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
