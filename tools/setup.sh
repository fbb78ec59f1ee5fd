#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# example host need. Idempotent: quiet when everything is present, and runs
# apt-get update only when something is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache python3 dpkg-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libtbb-dev libtinyxml-dev libsparsehash-dev
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libglu1-mesa-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev fonts-dejavu-core
  # text tests: an Arabic face with marks and a CJK face (fallback from Latin)
  fonts-hosny-amiri fonts-wqy-microhei
  # tests and benchmarks only: the reference of bidirectional levels and the
  # text-layout baseline's line breaking (ICU)
  libicu-dev
  libzip-dev zlib1g-dev libpng-dev libstb-dev libssl-dev
  # pieces of deflated parts read back whole-buffer (libdeflate)
  libdeflate-dev
  # high-dynamic-range images (sky images, environment maps)
  libopenexr-dev
  graphviz
  libopenscenegraph-dev
  # benchmark only: the hidden-line baseline (Open CASCADE's polygonal HLR)
  libocct-modeling-algorithms-dev libocct-visualization-dev
  # benchmark only: the edge-extraction baseline (Open CASCADE's Poly_Connect)
  libocct-foundation-dev
  # benchmark only: the widening baseline (Clipper's offset)
  libpolyclipping-dev
  # benchmark only: instruction counts of a benchmark and its baseline (callgrind)
  valgrind
)

# `setup.sh --fuzz` (tools/fuzz.sh): clang with its sanitizer and libFuzzer
# runtimes as well.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
