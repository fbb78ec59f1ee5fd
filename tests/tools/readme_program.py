#!/usr/bin/env python3
"""Checks that the README shows the first-host program the tests build and run.

usage: readme_program.py README HEADING PROGRAM

The first indented code block after the line HEADING of README, without its
four spaces of indent, must be PROGRAM to the letter; otherwise the first
line that differs is printed and the exit status is 1.
"""
import sys


def block_after(lines, heading):
    try:
        at = lines.index(heading)
    except ValueError:
        return None
    block = []
    for line in lines[at + 1:]:
        if line.startswith("    "):
            block.append(line[4:])
        elif line.strip() == "":
            if block:
                block.append("")
        elif block:
            break
    while block and block[-1] == "":
        block.pop()
    return block


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    readme, heading, program = sys.argv[1:]
    with open(readme, encoding="utf-8") as f:
        shown = block_after(f.read().split("\n"), heading)
    with open(program, encoding="utf-8") as f:
        source = f.read().rstrip("\n").split("\n")
    if shown is None:
        print(f"{readme}: no line '{heading}'", file=sys.stderr)
        return 1
    for i, (a, b) in enumerate(zip(shown, source)):
        if a != b:
            print(f"{readme}: line {i + 1} of the program shown differs from {program}:\n"
                  f"  shown:   {a}\n  program: {b}", file=sys.stderr)
            return 1
    if len(shown) != len(source):
        print(f"{readme}: the program shown has {len(shown)} lines, {program} {len(source)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
