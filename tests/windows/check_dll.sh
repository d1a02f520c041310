#!/usr/bin/env bash
# Checks webrill.dll as a Windows host loads it: a PE32 DLL for Intel 80386 that exports exactly
# the twelve functions by their plain names and imports only from Windows' own DLLs.
set -euo pipefail
dll=$1
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
headers=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
grep -q "^Magic.*010b" <<<"$headers" || { echo "$dll is not PE32"; exit 1; }
grep -q "file format pei-i386" < <("$objdump" -f "$dll") || { echo "$dll is not for Intel 80386"; exit 1; }

expected="ExecutePluginCommand GetAppMinVersion GetCustomCommands GetData GetEvents GetLogEx
GetModuleDescription GetModuleType GetPluginIntfVersion MultiThreadSupport ProcessData ShowOptionsDialog"
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
if [ "$exports" != "$(tr ' ' '\n' <<<"$expected" | sort)" ]; then
  echo "exports differ from the twelve:"; echo "$exports"; exit 1
fi

# Windows' own DLLs only: no C++ runtime, libgcc or winpthread beside the DLL.
allowed="ADVAPI32.dll KERNEL32.dll msvcrt.dll OLEAUT32.dll USER32.dll"
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort -u)
[ -n "$imports" ] || { echo "no imports found"; exit 1; }
for name in $imports; do
  grep -qiw "$name" <<<"$allowed" || { echo "imports $name, which Windows does not have"; exit 1; }
done
echo "$dll: PE32 i386, the twelve exports, imports: $(tr '\n' ' ' <<<"$imports")"
