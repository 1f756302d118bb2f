#!/usr/bin/env bash
# Builds the module against a folder laid out as the host SDK's Headers folder, as
# -DAFTERGLAZE_HOST_SDK_DIR does, and checks that every object of the module that declares
# anything of the host took it from that folder. Only the module is built.
# host_sdk_build.sh SOURCE_DIR SDK_DIR BUILD_DIR [CMAKE_ARGS...]
set -euo pipefail
source_dir=$1 sdk_dir=$2 build_dir=$3
shift 3
# The effect names the stand-in in one place only: host/host_api.h.
direct=$(cd "$source_dir" && grep -rlE '#include "hostapi/' host accum render resources |
         grep -v '^host/host_api.h$' || true)
if [ -n "$direct" ]; then
  echo "include the host's declarations through host/host_api.h, not directly: $direct"
  exit 1
fi

rm -rf "$build_dir"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DAFTERGLAZE_WERROR=ON -DAFTERGLAZE_BUILD_TESTS=OFF -DAFTERGLAZE_BUILD_BENCHMARKS=OFF \
  -DAFTERGLAZE_HOST_SDK_DIR="$sdk_dir" "$@" >/dev/null
cmake --build "$build_dir" --target Afterglaze -j 4

# The module links the copies of the effect's libraries built against the SDK folder only.
link=$(ninja -C "$build_dir" -t commands Afterglaze | tail -n 1)
standin=$(grep -oE '[^ ]*libafterglaze_[a-z_]+\.a' <<<"$link" | grep -v 'libafterglaze_module_' || true)
if [ -n "$standin" ]; then
  echo "the module links libraries built against the stand-in: $standin"
  exit 1
fi

# ninja's record of the headers each object was compiled from: every module object that read a
# header of the stand-in must have reached it through the SDK folder's AE_Effect.h.
ninja -C "$build_dir" -t deps | awk -v sdk="$sdk_dir/AE_Effect.h" '
  function close_object() {
    if (object != "" && standin && !through_sdk) { print "not through the SDK headers: " object; bad++ }
    if (object != "") checked++
  }
  /^[^ ].*: #deps/ {
    close_object()
    object = ($0 ~ /(afterglaze_module_[a-z_]+|afterglaze_resources)\.dir\//) ? $1 : ""
    standin = 0; through_sdk = 0; next
  }
  object != "" && /\/hostapi\// { standin = 1 }
  object != "" && index($0, sdk) { through_sdk = 1 }
  END {
    close_object()
    if (checked == 0) { print "no module objects found"; exit 1 }
    print checked " module objects checked"
    exit bad > 0
  }'
