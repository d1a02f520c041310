#!/usr/bin/env bash
# Checks webrill.dll as a Windows host loads it: a PE32 DLL for Intel 80386 that exports exactly
# the twelve functions by their plain names and imports only from Windows' own DLLs; and the
# options dialog's front end beside it (its one export, Windows' own DLLs and controls only).
set -euo pipefail
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

# check DLL EXPORTS ALLOWED-IMPORTS
check() {
  local dll=$1 expected=$2 allowed=$3 headers exports imports name
  headers=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
  grep -q "^Magic.*010b" <<<"$headers" || { echo "$dll is not PE32"; exit 1; }
  grep -q "file format pei-i386" < <("$objdump" -f "$dll") || { echo "$dll is not for Intel 80386"; exit 1; }
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
  if [ "$exports" != "$(tr ' ' '\n' <<<"$expected" | sort)" ]; then
    echo "exports of $dll differ from $expected:"; echo "$exports"; exit 1
  fi
  # Windows' own DLLs only: no C++ runtime, libgcc or winpthread beside the DLL.
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort -u)
  [ -n "$imports" ] || { echo "no imports found in $dll"; exit 1; }
  for name in $imports; do
    grep -qiw "$name" <<<"$allowed" || { echo "$dll imports $name, which Windows does not have"; exit 1; }
  done
  echo "$dll: PE32 i386, exports: $(tr '\n' ' ' <<<"$exports"), imports: $(tr '\n' ' ' <<<"$imports")"
}

check "$1" "ExecutePluginCommand GetAppMinVersion GetCustomCommands GetData GetEvents GetLogEx
GetModuleDescription GetModuleType GetPluginIntfVersion MultiThreadSupport ProcessData ShowOptionsDialog" \
  "ADVAPI32.dll KERNEL32.dll msvcrt.dll OLEAUT32.dll USER32.dll"
check "$(dirname "$1")/webrill-options.dll" "WebrillCreateDialogFrontEnd" \
  "COMCTL32.dll COMDLG32.dll GDI32.dll KERNEL32.dll msvcrt.dll ole32.dll SHELL32.dll USER32.dll"
