#!/bin/sh
# Regenerates platform/devices/fonts/BidiTable.cpp from ICU's bidirectional
# character properties. Needs Debian's libicu-dev; the library does not
# link ICU.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O1 -o "$tmp/generate" "$root/tools/bidi/GenerateBidiTable.cpp" \
    $(pkg-config --cflags --libs icu-uc)
"$tmp/generate" "$root/platform/devices/fonts/BidiTable.cpp"
