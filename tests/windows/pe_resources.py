#!/usr/bin/env python3
"""Reads the resource tree of a Windows program (PE32 or PE32+).

Usage:
  pe_resources.py FILE icons       prints how many icon images (RT_ICON) it holds
  pe_resources.py FILE group ID    exits 0 when icon group ID (RT_GROUP_ICON) is there
  pe_resources.py FILE string ID   prints string resource ID (UTF-8), exits 1 when absent
  pe_resources.py FILE manifest    prints the application manifest (RT_MANIFEST 1), exits 1 when absent
"""
import struct
import sys

RT_ICON, RT_STRING, RT_GROUP_ICON, RT_MANIFEST = 3, 6, 14, 24


def resources(data):
    """{type id: {name id: [(language, bytes)]}} for numeric types and names."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    spans = []
    for i in range(sections):
        vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((vaddr, max(vsize, raw_size), raw_ptr))

    def offset(rva):
        for vaddr, size, raw in spans:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise ValueError("RVA %#x outside every section" % rva)

    base = offset(rsrc_rva)

    def entries(at):
        named, numbered = struct.unpack_from("<12xHH", data, base + at)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            yield (None if name & 0x80000000 else name), target

    tree = {}
    for kind, type_target in entries(0):
        if kind is None or not type_target & 0x80000000:
            continue
        for name, name_target in entries(type_target & 0x7FFFFFFF):
            if name is None or not name_target & 0x80000000:
                continue
            for language, leaf in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = offset(rva)
                tree.setdefault(kind, {}).setdefault(name, []).append((language, data[start:start + size]))
    return tree


def string(tree, ident):
    for _, block in tree.get(RT_STRING, {}).get(ident // 16 + 1, []):
        at = 0
        for index in range(16):
            length = struct.unpack_from("<H", block, at)[0]
            text = block[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            if index == ident % 16:
                return text if length else None
            at += 2 + 2 * length
    return None


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        tree = resources(f.read())
    what = sys.argv[2]
    if what == "icons":
        print(len(tree.get(RT_ICON, {})))
    elif what == "group":
        sys.exit(0 if int(sys.argv[3]) in tree.get(RT_GROUP_ICON, {}) else 1)
    elif what == "string":
        text = string(tree, int(sys.argv[3]))
        if text is None:
            sys.exit(1)
        print(text)
    elif what == "manifest":
        blocks = tree.get(RT_MANIFEST, {}).get(1, [])
        if not blocks:
            sys.exit(1)
        print(blocks[0][1].decode("utf-8"))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
