#!/usr/bin/env bash
# Draws each page of the options dialog's Windows front end into PNG files, under wine on a virtual
# display: scripts/windows_shots.sh OUTPUT-FOLDER [SETTINGS.ini [LANGUAGE-FILE]] (after the windows
# preset's build; WEBRILL_SHOTS_TOOL names another build's webrill-dialog-shots.exe).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${WEBRILL_SHOTS_TOOL:-$root/build/windows/bin/webrill-dialog-shots.exe}
[ $# -ge 1 ] || { echo "usage: $0 OUTPUT-FOLDER [SETTINGS.ini [LANGUAGE-FILE]]" >&2; exit 2; }
mkdir -p "$1"
args=()
for file in "$@"; do args+=("Z:$(realpath -m "$file")"); done  # wine's drive Z: is the root
export WEBRILL_WINE_PREFIX_SUFFIX=-display
# Wine's own desktop window draws the window frames that no window manager draws there.
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/scripts/wine_run.sh" explorer /desktop=shots,1024x768 \
  "Z:$(realpath "$tool")" "${args[@]}" 2>&1 | grep -v "^X connection to .* broken" || true
# A page drawn before its window showed is one colour: a few hundred bytes.
count=$(find "$1" -maxdepth 1 -name 'dialog-*.png' -newer "$tool" -size +4k | wc -l)
[ "$count" -ge 5 ] || { echo "$0: only $count pages drawn into $1" >&2; exit 1; }
