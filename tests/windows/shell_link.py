#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk, the Shell Link Binary File Format)
runs: its target path on the first line, its arguments on the second.

Usage: shell_link.py FILE.lnk
The target is the LinkInfo's local base path (the Unicode one when there is
one), else the relative path of the string data. Exits 1 on a file that is
not a shortcut.
"""
import struct
import sys

HAS_ID_LIST = 0x1
HAS_LINK_INFO = 0x2
HAS_NAME = 0x4
HAS_RELATIVE_PATH = 0x8
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80


def c_string(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    end = data.index(b"\0", at)
    return data[at:end].decode("mbcs" if sys.platform == "win32" else "cp1252")


def read(data):
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 76:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _volume, base, _net, _suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 1:
            if header >= 0x24:
                target = c_string(data, at + struct.unpack_from("<I", data, at + 28)[0], True)
            else:
                target = c_string(data, at + base, False)
        at += size
    wide = bool(flags & IS_UNICODE)
    strings = {}
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            length = count * (2 if wide else 1)
            raw = data[at:at + length]
            # Some writers count the terminating NUL in.
            strings[flag] = (raw.decode("utf-16-le") if wide else raw.decode("cp1252")).rstrip("\0")
            at += length
    if target is None:
        target = strings.get(HAS_RELATIVE_PATH, "")
    return target, strings.get(HAS_ARGUMENTS, "")


def main():
    try:
        with open(sys.argv[1], "rb") as f:
            target, arguments = read(f.read())
    except (OSError, ValueError, struct.error, UnicodeDecodeError) as e:
        print(f"shell_link.py: {sys.argv[1]}: {e}", file=sys.stderr)
        return 1
    print(target)
    print(arguments)
    return 0


if __name__ == "__main__":
    sys.exit(main())
