#!/usr/bin/env python3
"""Checks that a ScreenSaver.log holds the given lines in the given order.

Usage: check_log.py LOG EXPECTED
EXPECTED holds one line per expected log line: leading tabs give the nesting,
the rest is a prefix the log line starts with. Lines in between may be
anything. A line "count N TEXT" instead asks that exactly N log lines equal
TEXT after their tabs. Exit code 0 when all hold; the first miss is printed.
"""
import sys


def main():
    log_lines = open(sys.argv[1], encoding="latin-1").read().splitlines()
    expected = open(sys.argv[2], encoding="utf-8").read().splitlines()
    position = 0
    for wanted in expected:
        if not wanted.strip():
            continue
        if wanted.startswith("count "):
            _, number, text = wanted.split(" ", 2)
            seen = sum(1 for line in log_lines if line.lstrip("\t") == text)
            if seen != int(number):
                print(f"check_log: {seen} lines '{text}', expected {number}")
                return 1
            continue
        while position < len(log_lines) and not log_lines[position].startswith(wanted):
            position += 1
        if position == len(log_lines):
            print(f"check_log: missing (in this order and nesting): {wanted!r}")
            return 1
        position += 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
