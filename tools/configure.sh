#!/usr/bin/env bash
# Configures the build folder given (default: build/) for the test command and
# the example host: the libraries, the tests, the benchmarks and the examples,
# whatever the folder's cache held before (an install configuration turns the
# tests off, and a cached OFF would otherwise survive). Further arguments are
# passed on to CMake (a later -D wins, so full debug information is
# -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG").
#
# Debug information is line tables only (-g1): back traces and profiles keep
# their files and lines, and the test programs, which link the whole library,
# build and link in a fraction of the time and disk of full -g.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
shift || true
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DVYX_BUILD_TESTS=ON -DVYX_BUILD_BENCHMARKS=ON -DVYX_BUILD_EXAMPLES=ON "$@" >/dev/null
