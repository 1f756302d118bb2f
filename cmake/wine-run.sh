#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a prefix that is not the user's own: one per
# build tree, at its top (beside CMakeCache.txt), whichever folder of the tree the program is
# in. A prefix takes about 700 MB and its first start some seconds, so it is made once, under a
# lock, since ctest -j starts several programs at once.
set -euo pipefail
program=$1
shift
export WINEDEBUG=-all

# The build tree's top: the nearest folder above the program that holds CMakeCache.txt, or the
# program's own folder for a program outside any build tree.
tree_top() {
  local dir
  dir=$(dirname "$(realpath "$1")")
  while [ "$dir" != / ]; do
    [ -f "$dir/CMakeCache.txt" ] && { echo "$dir"; return; }
    dir=$(dirname "$dir")
  done
  dirname "$(realpath "$1")"
}

export WINEPREFIX=${AFTERGLAZE_WINEPREFIX:-$(tree_top "$program")/wineprefix}
if [ ! -f "$WINEPREFIX/.afterglaze-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    # Whoever held the lock before may have made it meanwhile.
    if [ ! -f "$WINEPREFIX/.afterglaze-ready" ]; then
      wineboot --init
      wineserver --wait
      touch "$WINEPREFIX/.afterglaze-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$program" "$@"
