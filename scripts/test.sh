#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "build/${KADMO_PRESET:-default}"
# The cut soak runs apart (tests/CMakeLists.txt says why): ctest -L soak.
ctest --output-on-failure -j "$(nproc)" --timeout 600 -LE soak
