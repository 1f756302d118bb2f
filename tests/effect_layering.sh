#!/usr/bin/env bash
# Fails when a library of the effect includes a header of one it does not link: the folders
# reach one way (host/CMakeLists.txt, render/CMakeLists.txt, accum/CMakeLists.txt).
# effect_layering.sh SOURCE_DIR
set -euo pipefail
shopt -s extglob
cd "$1"

seam='host/host_api\.h|host/world_depth\.h'
adapter="$seam|host/call_context\.h|host/suite_cache\.h|host/pf_error\.h|host/param_layout\.h"
kernels="$seam|render/(classic_kernels|classic_rows|avx2_rows|kernel_isa)\.h"
accum="$seam|accum/accum_sequence_data\.h"
render="$kernels|$adapter|$accum|render/(frame_render|render_amount)\.h"

bad=0
# check LIBRARY ALLOWED FILE...: every project header FILE includes matches ALLOWED.
check() {
  local library=$1 allowed=$2
  shift 2
  local file header
  for file in "$@"; do
    while read -r header; do
      if ! [[ $header =~ ^($allowed)$ ]]; then
        echo "$file ($library) includes $header, which it does not link"
        bad=1
      fi
    done < <(sed -nE 's/^#include "([a-z_]+\/[a-z0-9_]+\.h)".*/\1/p' "$file")
  done
}

check "host's declarations" "hostapi/pf_effect_api\.h" host/host_api.h
check "host's declarations" "$seam" host/world_depth.h
check "host adapter" "$adapter" host/call_context.h host/suite_cache.h host/suite_cache.cpp \
  host/pf_error.h host/param_layout.h
check kernels "$kernels" render/!(frame_render|render_amount|CMakeLists).*
check accum "$accum" accum/*.h accum/*.cpp
check render "$render" render/frame_render.* render/render_amount.*
[ "$bad" = 0 ] && echo "every include of the effect's libraries goes one way"
