#!/usr/bin/env python3
"""Lists every include that runs against the layer order.

The layers, lowest first, are the folders below (the README's Layout gives the
same order). A source file may include headers of its own folder and of the
folders below it, never of a folder above it. Tests, benchmarks, examples,
fuzz targets and tools may include anything. A source folder that is not in the order is
reported too, so that a new folder is placed before it is used.

Exit status 0 when nothing runs against the order, 1 otherwise.
"""
import os
import re
import subprocess
import sys

LAYERS = [
    "platform/os",
    "platform/objects",
    "platform/devices",
    "platform/storage",
    "platform/data",
    "platform/archive",
    "platform/symbols",
    "platform/stylization",
    "foundation",
    "core",
    "pipeline",
    "script",
    "primitives",
    "consolidation",
    "renderers",
    "stylization",
    "text",
    "symbolization",
    "utilities",
    "illumination",
    "hiddenline",
    "picking",
    "serialization",
    "library",
]
FREE = ("tests/", "bench/", "examples/", "fuzz/", "tools/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    for layer in LAYERS:
        if path.startswith(layer + "/"):
            return layer
    return None


def main():
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True,
                          text=True, check=True).stdout.strip()
    os.chdir(root)
    files = subprocess.run(["git", "ls-files", "*.h", "*.hpp", "*.cpp", "*.c"],
                           capture_output=True, text=True, check=True).stdout.split()
    rank = {layer: i for i, layer in enumerate(LAYERS)}
    problems = []
    for f in files:
        if f.startswith(FREE) or not os.path.exists(f):
            continue
        mine = layer_of(f)
        if mine is None:
            problems.append(f"{f}: its folder is not in the layer order")
            continue
        with open(f, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                m = INCLUDE.match(line)
                if not m or not os.path.exists(m.group(1)):
                    continue
                theirs = layer_of(m.group(1))
                if theirs is None:
                    problems.append(f"{f}:{number}: includes {m.group(1)}, outside the layers")
                elif rank[theirs] > rank[mine]:
                    problems.append(f"{f}:{number}: {mine} includes {m.group(1)} of {theirs}, a higher layer")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
