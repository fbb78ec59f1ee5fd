#!/usr/bin/env bash
# Runs one fuzz campaign: bash tools/fuzz.sh TARGET SECONDS
#
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/, or VYX_FUZZ_BUILD_DIR), then
# fuzzes TARGET (a name of fuzz/corpus/, such as script_fragment) for SECONDS
# on all cores but two (VYX_FUZZ_JOBS, else VYX_JOBS, sets the number, and
# VYX_FUZZ_BUILD_JOBS that of the build, by default the same), each input
# under a memory limit of 2 GB and a timeout of 10 s and at most 64 KB long
# (VYX_FUZZ_MAX_LEN; the kept deep-nesting inputs of a few hundred KB would
# otherwise make every mutation that long), from its seed corpus, its kept
# inputs and its dictionary. New inputs go to <build>/corpus/TARGET, findings
# (crash-, leak-, timeout-, oom- files) to <build>/findings/TARGET. At the end
# it prints the executions, the coverage of the whole corpus and the findings;
# it fails when there are findings.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: tools/fuzz.sh TARGET SECONDS" >&2
  exit 2
fi
TARGET="$1"
SECONDS_TOTAL="$2"
if [ ! -d "fuzz/corpus/$TARGET" ]; then
  echo "fuzz: no target $TARGET (one of: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi
bash tools/setup.sh --fuzz
BUILD_DIR="${VYX_FUZZ_BUILD_DIR:-build-fuzz}"
CORES="$(nproc)"
JOBS="${VYX_FUZZ_JOBS:-${VYX_JOBS:-$((CORES > 3 ? CORES - 2 : 1))}}"
BUILD_JOBS="${VYX_FUZZ_BUILD_JOBS:-$JOBS}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_FUZZ=ON \
    -DVYX_BUILD_TESTS=OFF -DVYX_BUILD_BENCHMARKS=OFF -DVYX_BUILD_EXAMPLES=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$BUILD_JOBS" --target "fuzz_$TARGET"

# As in tools/sanitize.sh: TBB's own allocator hides pointers from
# LeakSanitizer, so libtbb is loaded from a folder without it.
BINARY="$PWD/$BUILD_DIR/bin/fuzz_$TARGET"
TBB_LIB="$(ldd "$BINARY" | awk '$1 ~ /^libtbb\.so/ { print $1 " " $3; exit }')"
if [ -n "$TBB_LIB" ]; then
  TBB_DIR="$PWD/$BUILD_DIR/tbb-without-scalable-allocator"
  mkdir -p "$TBB_DIR"
  ln -sf "${TBB_LIB#* }" "$TBB_DIR/${TBB_LIB%% *}"
  export LD_LIBRARY_PATH="$TBB_DIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-intercept_tls_get_addr=0}"
# Leaks inside system libraries that are not ours (fontconfig's configuration,
# left at exit by targets that start the text system) are listed in lsan.supp.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}"

WORK="$PWD/$BUILD_DIR/corpus/$TARGET"
FINDINGS="$PWD/$BUILD_DIR/findings/$TARGET"
LOGS="$PWD/$BUILD_DIR/logs/$TARGET"
mkdir -p "$WORK" "$FINDINGS" "$LOGS"
rm -f "$LOGS"/fuzz-*.log
SEEDS=("$PWD/fuzz/corpus/$TARGET")
[ -d "fuzz/crashers/$TARGET" ] && SEEDS+=("$PWD/fuzz/crashers/$TARGET")
DICT=()
[ -f "fuzz/dict/$TARGET.dict" ] && DICT=("-dict=$PWD/fuzz/dict/$TARGET.dict")
# Each input runs in a folder of its own for the temporary files of readers
# that take a path: in memory (/dev/shm) where the machine has it, since
# targets that write a package or a library per input would otherwise spend
# a third of their time in the file system (VYX_FUZZ_TMP sets the folder).
OWN_TMP=""
if [ -z "${VYX_FUZZ_TMP:-}" ]; then
  OWN_TMP=1
  VYX_FUZZ_TMP="$PWD/$BUILD_DIR/tmp/$TARGET"
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    VYX_FUZZ_TMP="/dev/shm/vyx-fuzz-$(id -u)/$(basename "$BUILD_DIR")-$TARGET"
  fi
fi
export TMPDIR="$VYX_FUZZ_TMP"
mkdir -p "$TMPDIR"

echo "fuzz: $TARGET for $SECONDS_TOTAL s on $JOBS workers"
(cd "$LOGS" && "$BINARY" -jobs="$JOBS" -workers="$JOBS" -max_total_time="$SECONDS_TOTAL" \
  -rss_limit_mb=2048 -timeout=10 -max_len="${VYX_FUZZ_MAX_LEN:-65536}" -print_final_stats=1 -artifact_prefix="$FINDINGS/" "${DICT[@]}" \
  "$WORK" "${SEEDS[@]}" >/dev/null 2>&1) || true

EXECUTIONS=0
for log in "$LOGS"/fuzz-*.log; do
  [ -f "$log" ] || continue
  n="$(awk '/stat::number_of_executed_units:/ { print $2 }' "$log" | tail -1)"
  EXECUTIONS=$((EXECUTIONS + ${n:-0}))
done
# The coverage of everything kept, measured once over the whole corpus.
COVERAGE="$("$BINARY" -runs=0 -rss_limit_mb=2048 -timeout=10 "$WORK" "${SEEDS[@]}" 2>&1 |
  awk '/DONE/ { for (i = 1; i <= NF; ++i) if ($i == "cov:" || $i == "ft:") printf "%s %s ", $i, $(i + 1) }')"
# What the inputs left there (the library's folders of extracted textures
# grow with every world load) goes with the campaign, unless the folder
# was given.
[ -n "$OWN_TMP" ] && rm -rf "$TMPDIR"
FOUND=("$FINDINGS"/*)
echo "fuzz: $TARGET executions $EXECUTIONS, corpus $(ls "$WORK" | wc -l) inputs, coverage ${COVERAGE:-unknown}"
if [ -e "${FOUND[0]}" ]; then
  echo "fuzz: findings in $FINDINGS:"
  ls -l "$FINDINGS"
  exit 1
fi
echo "fuzz: nothing found"
