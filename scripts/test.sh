#!/usr/bin/env bash
# Builds everything and runs every test: the native module and its tests, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then Afterglaze.aex cross-built for Windows
# and checked under Wine, and last a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

run_preset native
run_preset sanitize
run_preset windows
# A short, bounded run of each fuzz target.
scripts/fuzz.sh
