#!/usr/bin/env bash
# Configures (once) and builds with the default preset: the targets named (the programs, for
# the commands that only run them), else everything, tests and benchmarks included.
# KADMO_JOBS sets how many compilers run at once (the machine's cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${KADMO_PRESET:-default}"
BUILD_DIR="build/${PRESET}"
JOBS="${KADMO_JOBS:-$(nproc)}"
if ! [[ "${JOBS}" =~ ^[1-9][0-9]*$ ]]; then
  echo "KADMO_JOBS debe ser un número entero mayor que cero (es «${JOBS}»)." >&2
  exit 2
fi
if [ ! -f "${BUILD_DIR}/build.ninja" ]; then
  cmake --preset "${PRESET}" >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build "${BUILD_DIR}" -j "${JOBS}" --target "$@"
else
  cmake --build "${BUILD_DIR}" -j "${JOBS}"
fi
