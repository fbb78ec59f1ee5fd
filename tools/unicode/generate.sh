#!/bin/sh
# Regenerates text/codepages/LineBreakTable.cpp (line-break classes) and
# platform/devices/fonts/BidiTable.cpp (bidirectional classes and paired
# brackets) from ICU's character properties. Needs Debian's libicu-dev; the
# library does not link ICU.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O1 -o "$tmp/generate" "$root/tools/unicode/GenerateUnicodeTables.cpp" \
    $(pkg-config --cflags --libs icu-uc)
"$tmp/generate" "$root/text/codepages/LineBreakTable.cpp" "$root/platform/devices/fonts/BidiTable.cpp"
