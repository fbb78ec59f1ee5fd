#!/usr/bin/env bash
# Sets up a fresh Debian machine, checks that includes follow the layer order,
# builds everything and runs every test. VYX_WARNINGS_AS_ERRORS=ON (as CI
# sets it) makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
python3 tools/check_layers.py
BUILD_DIR="${VYX_BUILD_DIR:-build}"
JOBS="$(nproc)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVYX_WARNINGS_AS_ERRORS="${VYX_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
ctest -j "$JOBS" --output-on-failure --timeout 900
