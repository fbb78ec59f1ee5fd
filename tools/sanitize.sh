#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of its own and runs every
# test under them. A sanitizer report stops its test, so the run fails on it.
# VYX_JOBS sets the parallel jobs for the build and the tests (default all
# processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
BUILD_DIR="${VYX_SANITIZE_BUILD_DIR:-build-sanitize}"
JOBS="${VYX_JOBS:-$(nproc)}"
# g++ warns of code that is not at fault more often under the sanitizers (its
# manual advises against -Werror there), so warnings in the instrumented
# library stay warnings here; the normal build keeps the tree free of them.
# Test code is not instrumented (it tests the instrumented library) and is
# compiled with the normal build's very command line, warnings as errors
# included when VYX_WARNINGS_AS_ERRORS=ON (as CI sets it): the compiler cache
# then serves this build's tests from the normal build's (the cache must not
# hash the build folder's path for that: CCACHE_NOHASHDIR).
# Benchmarks and examples hold no tests: the normal build compiles them, this
# one leaves them out. Instrumented code compiles at -O1 (CMakeLists.txt).
export CCACHE_NOHASHDIR=1
bash tools/configure.sh "$BUILD_DIR" -DVYX_SANITIZE=address,undefined -DVYX_WARNINGS_AS_ERRORS=OFF \
  -DVYX_TEST_WARNINGS_AS_ERRORS="${VYX_WARNINGS_AS_ERRORS:-OFF}" \
  -DVYX_BUILD_BENCHMARKS=OFF -DVYX_BUILD_EXAMPLES=OFF
cmake --build "$BUILD_DIR" -j "$JOBS"

# TBB keeps its containers in memory of its own scalable allocator, which
# LeakSanitizer does not scan and AddressSanitizer does not check: pointers
# held only there would look leaked. TBB falls back to malloc when it finds no
# libtbbmalloc beside itself, so the tests load libtbb from a folder that has
# none.
TBB_LIB="$(ldd "$BUILD_DIR/lib/libVyxObjects.so" | awk '$1 ~ /^libtbb\.so/ { print $1 " " $3; exit }')"
if [ -z "$TBB_LIB" ]; then
  echo "sanitize: libVyxObjects.so does not name libtbb" >&2
  exit 1
fi
TBB_DIR="$PWD/$BUILD_DIR/tbb-without-scalable-allocator"
mkdir -p "$TBB_DIR"
ln -sf "${TBB_LIB#* }" "$TBB_DIR/${TBB_LIB%% *}"
export LD_LIBRARY_PATH="$TBB_DIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# Default options, except for two:
# - the tests of failed allocation ask for more than any machine has: the
#   sanitizer's allocator then answers null, as the C runtime's does, instead
#   of stopping the program (allocator_may_return_null=1);
# - g++ 12's sanitizer runtime takes some dynamic TLS blocks (those of
#   libraries loaded with dlopen, such as Mesa's driver) for blocks with the
#   header of glibc before 2.25 and reads a bogus range from them, and
#   LeakSanitizer's tracer then crashes at exit after the test has passed.
#   intercept_tls_get_addr=0 stops it following dynamic TLS; stacks, static
#   TLS, globals and the heap are still scanned.
export ASAN_OPTIONS=allocator_may_return_null=1:intercept_tls_get_addr=0
unset UBSAN_OPTIONS
# Leaks inside system libraries that are not ours are listed in lsan.supp.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
cd "$BUILD_DIR"
ctest -j "$JOBS" --output-on-failure --timeout 900 --no-tests=error
