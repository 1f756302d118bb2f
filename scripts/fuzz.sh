#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the fuzz preset) and runs each for a short, bounded
# time from its seed inputs: the Classic kernels, the afterglaze tool's PNG and other still
# reading and the validator's command sequence driver. A failing input is written into
# fuzz/regressions/<target>/ and ends the run with an error; committed, it is replayed by CTest.
#
#     scripts/fuzz.sh                  # 20 seconds per target
#     AFTERGLAZE_FUZZ_SECONDS=600 scripts/fuzz.sh kernels
#     AFTERGLAZE_FUZZ_SEED=7 scripts/fuzz.sh     # a fixed seed (default 0: libFuzzer picks one)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${AFTERGLAZE_FUZZ_SECONDS:-20}
seed=${AFTERGLAZE_FUZZ_SEED:-0}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(kernels png stills sequence)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  regressions=fuzz/regressions/$target
  mkdir -p "$corpus" "$regressions"
  build/fuzz/fuzz/"${target}"_replay --write-seeds "$corpus" >/dev/null
  log=build/fuzz/$target.log
  if ! build/fuzz/fuzz/"${target}"_fuzz "$corpus" -max_total_time="$seconds" -timeout=10 \
      -seed="$seed" -artifact_prefix="$regressions/" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz target $target failed: the input is in $regressions/"
    exit 1
  fi
  echo "$target: $(grep -E '^Done [0-9]+ runs' "$log")"
done
