#!/usr/bin/env bash
# Builds the effect and the afterglaze tool, then renders the built-in demo.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)"
if [ -x build/native/afterglaze ]; then
  exec build/native/afterglaze demo "$@"
fi
echo "The module is built (build/native/Afterglaze.so); the afterglaze tool that renders the" \
     "demo into out/demo is not part of this build yet."
