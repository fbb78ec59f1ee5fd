#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the example host and runs it: it
# renders a scene off-screen and writes PNG files to the folder given
# (default: out/). VYX_JOBS sets the parallel build jobs (default all
# processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
BUILD_DIR="${VYX_BUILD_DIR:-build}"
OUT_DIR="${1:-out}"
bash tools/configure.sh "$BUILD_DIR"
cmake --build "$BUILD_DIR" -j "${VYX_JOBS:-$(nproc)}" --target scene_to_png stylized_lines
mkdir -p "$OUT_DIR"
"$BUILD_DIR/bin/scene_to_png" "$OUT_DIR"
"$BUILD_DIR/bin/stylized_lines" "$OUT_DIR"
