#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a prefix that is not the user's own: one per
# build tree, at its top (beside CMakeCache.txt), whichever folder of the tree the program is
# in. Its first start takes some seconds, so it is made once, under a lock, since ctest -j
# starts several programs at once. Wine copies about 600 MB of its own DLLs into a prefix;
# those are made links to Wine's files, and Wine's own updates of the prefix are turned off,
# so that nothing ever writes through them: the prefix belongs to the Wine that made it and is
# made anew when another is installed.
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

# A prefix of the caller's own is used as it is.
if [ -n "${AFTERGLAZE_WINEPREFIX:-}" ]; then
  export WINEPREFIX=$AFTERGLAZE_WINEPREFIX
  exec wine "$program" "$@"
fi

export WINEPREFIX
WINEPREFIX=$(tree_top "$program")/wineprefix
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
wine_inf=/usr/share/wine/wine.inf
made_by="$(wine --version) $(stat -c %Y "$wine_inf" 2>/dev/null || true)"
ready=$WINEPREFIX/.afterglaze-ready

# Wine's DLLs in the prefix that are its files byte for byte, as links to them.
link_wine_dlls() {
  local copy name
  [ -d "$wine_dlls" ] || return 0
  for copy in "$WINEPREFIX"/drive_c/windows/system32/*; do
    name=$(basename "$copy")
    if [ -f "$copy" ] && [ ! -L "$copy" ] && cmp -s "$copy" "$wine_dlls/$name"; then
      ln -sf "$wine_dlls/$name" "$copy"
    fi
  done
}

if [ "$(cat "$ready" 2>/dev/null)" != "$made_by" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    # Whoever held the lock before may have made it meanwhile.
    if [ "$(cat "$ready" 2>/dev/null)" != "$made_by" ]; then
      # A prefix another Wine made goes; rm removes links, never what they point to.
      [ -f "$ready" ] && rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
      wineboot --init
      wineserver --wait
      echo disable >"$WINEPREFIX/.update-timestamp"
      link_wine_dlls
      echo "$made_by" >"$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$program" "$@"
