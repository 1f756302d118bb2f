#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a prefix that is not the user's own.
# The prefix is made once per build tree (its first start takes a few seconds).
set -euo pipefail
program=$1
shift
export WINEDEBUG=-all
export WINEPREFIX=${AFTERGLAZE_WINEPREFIX:-$(dirname "$(realpath "$program")")/wineprefix}
mkdir -p "$WINEPREFIX"
exec wine "$program" "$@"
