#!/usr/bin/env bash
# Checks that the sources are laid out as .clang-format says, then builds everything and runs
# every test: the native module and its tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then Afterglaze.aex cross-built for Windows and checked under
# Wine, and last a short run of each fuzz target. Installs the packages the tests need first
# when run as root; otherwise says which are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
require_packages test
jobs=$(nproc)

# run_preset PRESET [CMAKE-ARGS...]
run_preset() {
  cmake --preset "$1" "${@:2}" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

# Build trees hold generated and fetched sources: only the project's own are checked.
find . \( -name build -o -name .git \) -prune -o -type f \
  \( -name '*.c' -o -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 clang-format --dry-run -Werror

# A tree first configured by scripts/demo.sh, before GoogleTest was installed, builds the
# tests from now on.
run_preset native -DAFTERGLAZE_BUILD_TESTS=ON -DAFTERGLAZE_BUILD_BENCHMARKS=ON
run_preset sanitize -DAFTERGLAZE_BUILD_TESTS=ON
run_preset windows
# A short, bounded run of each fuzz target, from a fixed seed so that every test run tries the
# same inputs first; scripts/fuzz.sh on its own explores new ones.
AFTERGLAZE_FUZZ_SEED=${AFTERGLAZE_FUZZ_SEED:-1} scripts/fuzz.sh
