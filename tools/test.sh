#!/usr/bin/env bash
# Sets up a fresh Debian machine, checks that includes follow the layer order,
# builds everything (tests included, whatever the build folder's cache says) and
# runs every test; it fails when no test ran. VYX_WARNINGS_AS_ERRORS=ON (as CI
# sets it) makes every compiler warning an error. VYX_JOBS sets the parallel
# jobs for the build and the tests (default all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
python3 tools/check_layers.py
BUILD_DIR="${VYX_BUILD_DIR:-build}"
JOBS="${VYX_JOBS:-$(nproc)}"
# The compiler cache does not hash the build folder's path, so that a second
# build folder (tools/sanitize.sh) reuses the test objects compiled here.
export CCACHE_NOHASHDIR=1
bash tools/configure.sh "$BUILD_DIR" -DVYX_WARNINGS_AS_ERRORS="${VYX_WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
# A run in which no test ran is a failure, not a pass.
ctest -j "$JOBS" --output-on-failure --timeout 900 --no-tests=error
