#!/usr/bin/env bash
# Builds the effect module and the afterglaze tool (nothing else), then renders the built-in
# demo into out/demo. Installs the packages the build needs first when run as root; otherwise
# says which are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
require_packages demo
cmake --preset native >/dev/null
cmake --build --preset native --target afterglaze -j "$(nproc)"
exec build/native/afterglaze demo "$@"
