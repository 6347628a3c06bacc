#!/usr/bin/env bash
# Configures (once) and builds with the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${KADMO_PRESET:-default}"
BUILD_DIR="build/${PRESET}"
if [ ! -f "${BUILD_DIR}/build.ninja" ]; then
  cmake --preset "${PRESET}" >/dev/null
fi
cmake --build "${BUILD_DIR}" -j "$(nproc)"
