#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds oneTBB from Debian's source package
# with ThreadSanitizer, builds everything with ThreadSanitizer against it in a
# build directory of its own and runs every test under it. A report stops its
# test, so the run fails on it.
#
# The sanitizer sees a hand-over between threads only where both sides are
# instrumented: with Debian's prebuilt oneTBB, every task handed to another
# thread would look like a race. oneTBB is therefore built here, at the
# version the machine has installed, from the same source package.
#
# Options (environment): VYX_TSAN_BUILD_DIR (default build-tsan), VYX_JOBS
# (parallel jobs for the builds and the tests, default all processors) and
# VYX_TSAN_TARGETS (the targets to build, default all). Arguments are passed
# to ctest: after a build of some test binaries only, `-E NOT_BUILT` leaves
# out the others' tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
BUILD_DIR="${VYX_TSAN_BUILD_DIR:-build-tsan}"
JOBS="${VYX_JOBS:-$(nproc)}"
mkdir -p "$BUILD_DIR"
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"

TBB_VERSION="$(dpkg-query -W -f='${source:Version}' libtbb-dev)"
TBB_PACKAGE="$(dpkg-query -W -f='${source:Package}' libtbb-dev)"
TBB_ROOT="$BUILD_DIR/onetbb"
TBB_PREFIX="$TBB_ROOT/install"
if [ ! -f "$TBB_PREFIX/built-$TBB_VERSION" ]; then
  rm -rf "$TBB_ROOT"
  mkdir -p "$TBB_ROOT/apt/lists/partial" "$TBB_ROOT/apt/cache/archives/partial" "$TBB_ROOT/apt/sources.list.d" \
    "$TBB_ROOT/download"
  # Source indexes of the machine's own Debian sources, kept in a private apt
  # state: the machine's apt configuration and lists stay as they are.
  shopt -s nullglob
  for f in /etc/apt/sources.list.d/*.sources; do
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$TBB_ROOT/apt/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -nE 's/^deb[[:space:]]+/deb-src /p' "$f" >>"$TBB_ROOT/apt/sources.list.d/machine.list"
  done
  shopt -u nullglob
  APT=(apt-get -qq -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$TBB_ROOT/apt/sources.list.d"
    -o "Dir::State::Lists=$TBB_ROOT/apt/lists" -o "Dir::Cache=$TBB_ROOT/apt/cache")
  "${APT[@]}" update
  # apt checks the files against the signed source index; dpkg-source then
  # needs no keyring of its own.
  (cd "$TBB_ROOT/download" && "${APT[@]}" source --download-only "$TBB_PACKAGE=$TBB_VERSION")
  dpkg-source --no-check -x "$TBB_ROOT/download/"*.dsc "$TBB_ROOT/source" >/dev/null
  # The scalable allocator stays out: memory it hands out again is memory the
  # sanitizer never saw freed. Without it oneTBB allocates with malloc.
  cmake -S "$TBB_ROOT/source" -B "$TBB_ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX="$TBB_PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DTBB_SANITIZE=thread -DTBB_TEST=OFF \
    -DTBB_STRICT=OFF -DTBBMALLOC_BUILD=OFF -DTBB_DISABLE_HWLOC_AUTOMATIC_SEARCH=ON >/dev/null
  cmake --build "$TBB_ROOT/build" -j "$JOBS"
  cmake --install "$TBB_ROOT/build" >/dev/null
  touch "$TBB_PREFIX/built-$TBB_VERSION"
fi

# g++ warns of code that is not at fault more often under the sanitizers, so
# warnings stay warnings here; the normal build keeps the tree free of them.
# The test code is instrumented too: the sanitizer must see the atomics and
# locks it shares with the library's threads.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_SANITIZE=thread \
  -DVYX_INSTRUMENT_TESTS=ON -DVYX_WARNINGS_AS_ERRORS=OFF -DTBB_DIR="$TBB_PREFIX/lib/cmake/TBB" >/dev/null
# shellcheck disable=SC2086 # a list of target names
cmake --build "$BUILD_DIR" -j "$JOBS" ${VYX_TSAN_TARGETS:+--target $VYX_TSAN_TARGETS}
export LD_LIBRARY_PATH="$TBB_PREFIX/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
if ! ldd "$BUILD_DIR/lib/libVyxObjects.so" | grep -q "$TBB_PREFIX/lib/libtbb"; then
  echo "tsan: libVyxObjects.so does not load the oneTBB built for the sanitizer" >&2
  exit 1
fi

# tools/tsan.supp leaves out Mesa's own reports (its threads hand work over
# through futexes of its own, which the sanitizer does not see). The tests of
# failed allocation ask for more than any machine has: the sanitizer's
# allocator then answers null, as the C runtime's does, instead of stopping
# the program.
export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp:halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1"
cd "$BUILD_DIR"
ctest -j "$JOBS" --output-on-failure --timeout 900 "$@"
