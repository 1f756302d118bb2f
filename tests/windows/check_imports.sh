#!/usr/bin/env bash
# Fails unless the module imports only Windows system DLLs and exports exactly its two entry
# points, MainEntry at ordinal 1 and PluginDataEntryFunction2 at ordinal 2.
set -euo pipefail
objdump=$1
module=$2
headers=$("$objdump" -p "$module")
imports=$(grep -oP 'DLL Name: \K\S+' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
echo "imports: $(echo $imports)"
bad=$(grep -vxE 'kernel32\.dll|msvcrt\.dll|user32\.dll|advapi32\.dll|ucrtbase\.dll|api-ms-win-[a-z0-9-]+\.dll' <<<"$imports" || true)
if [ -n "$bad" ]; then
  echo "not a Windows system DLL: $bad"
  exit 1
fi
exports=$(grep -oP '^\s*\[\s*\d+\] \+base\[\s*\K\d+(?=\])' <<<"$headers" | tr '\n' ' ')
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | grep -oP '^\s*\[\s*\d+\] \K\S+' | tr '\n' ' ')
echo "export ordinals: $exports names: $names"
[ "$exports" = "1 2 " ] || { echo "expected ordinals 1 and 2"; exit 1; }
[ "$names" = "MainEntry PluginDataEntryFunction2 " ] || { echo "unexpected export names"; exit 1; }
echo "1 passed, 0 failed"
