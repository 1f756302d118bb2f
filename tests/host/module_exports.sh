#!/usr/bin/env bash
# Fails unless the native module exports exactly its two entry points and carries the PiPL
# in its ".pipl" section.
set -euo pipefail
module=$1
exports=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TDBRV]$/ {print $3}' | sort | tr '\n' ' ')
echo "exports: $exports"
[ "$exports" = "MainEntry PluginDataEntryFunction2 " ] || { echo "unexpected exports"; exit 1; }
# Read the headers whole first: grep -q stopping early would fail the pipeline on SIGPIPE.
sections=$(objdump -h "$module")
grep -q ' \.pipl ' <<<"$sections" || { echo "no .pipl section"; exit 1; }
echo "2 passed, 0 failed"
