#!/usr/bin/env python3
"""Reads the resource tree of a Windows program (PE32 or PE32+).

Usage:
  pe_resources.py FILE icons       prints how many icon images (RT_ICON) it holds
  pe_resources.py FILE group ID    exits 0 when icon group ID (RT_GROUP_ICON) is there
  pe_resources.py FILE string ID   prints string resource ID (UTF-8), exits 1 when absent
  pe_resources.py FILE manifest    prints the application manifest (RT_MANIFEST 1), exits 1 when absent
  pe_resources.py FILE checksum    prints the PE checksum field and the checksum of the file, in hex
                                   (exit 0 when they agree, 1 otherwise)
  pe_resources.py FILE security    prints the certificate table's entry: file offset and size
  pe_resources.py FILE manifest-check
                                   checks the manifest's entries (see manifest_problems); prints what is
                                   missing and exits 1, or exits 0
"""
import struct
import sys
import xml.dom.minidom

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


WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"


def manifest_problems(text):
    """What the manifest lacks of what every Vantolux program declares: per-monitor
    DPI awareness (PerMonitorV2 first, the older dpiAware true/pm as fallback), the
    Common Controls 6 dependency, Windows 10 and 11 as a supported system, and
    long path awareness. Elements are matched by name and namespace."""
    try:
        dom = xml.dom.minidom.parseString(text)
    except Exception as error:  # noqa: BLE001 - any parse error is the answer
        return ["not well-formed XML (%s)" % error]

    def texts(namespace, name):
        return [node.firstChild.data.strip() if node.firstChild else ""
                for node in dom.getElementsByTagNameNS(namespace, name)]

    problems = []
    awareness = texts(SETTINGS_2016, "dpiAwareness")
    if not awareness or awareness[0].split(",")[0].strip() != "PerMonitorV2":
        problems.append("dpiAwareness does not begin with PerMonitorV2 (%s)" % awareness)
    if texts(SETTINGS_2005, "dpiAware") != ["true/pm"]:
        problems.append("no dpiAware true/pm fallback")
    if texts(SETTINGS_2016, "longPathAware") != ["true"]:
        problems.append("longPathAware is not true")
    supported = [node.getAttribute("Id").lower() for node in dom.getElementsByTagNameNS(COMPATIBILITY, "supportedOS")]
    if WINDOWS_10_AND_11 not in supported:
        problems.append("no supportedOS entry for Windows 10 and 11 (%s)" % supported)
    controls = [node for node in dom.getElementsByTagName("assemblyIdentity")
                if node.getAttribute("name") == "Microsoft.Windows.Common-Controls"
                and node.getAttribute("version").startswith("6.")]
    if not controls:
        problems.append("no dependency on Common Controls 6")
    return problems


def optional_header(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    return optional, optional + (112 if magic == 0x20B else 96)


def pe_checksum(data, field):
    """The PE checksum: 16-bit one's complement sum of the file (the field
    counted as zero, an odd last byte as a word of its own) plus its length."""
    padded = bytes(data[:field]) + b"\0\0\0\0" + bytes(data[field + 4:]) + b"\0" * (len(data) % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(data)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    what = sys.argv[2]
    if what in ("checksum", "security"):
        optional, directories = optional_header(data)
        if what == "checksum":
            stored = struct.unpack_from("<I", data, optional + 64)[0]
            computed = pe_checksum(data, optional + 64)
            print("%08X %08X" % (stored, computed))
            sys.exit(0 if stored == computed else 1)
        print("%d %d" % struct.unpack_from("<II", data, directories + 4 * 8))
        return
    tree = resources(data)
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
    elif what == "manifest-check":
        blocks = tree.get(RT_MANIFEST, {}).get(1, [])
        problems = manifest_problems(blocks[0][1].decode("utf-8")) if blocks else ["no manifest (RT_MANIFEST 1)"]
        if problems:
            print("; ".join(problems))
            sys.exit(1)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
