#!/usr/bin/env python3
"""Draws the Vantolux program icon and writes it as a Windows .ico file.

The picture is computed, not painted: a rounded tile with a night-blue
gradient, a lit sphere and a tilted orbit ring passing behind and in front of
it. Each size is drawn at its own resolution with supersampling, so small
sizes stay sharp. Sizes up to 48 pixels are stored as 32-bit bitmaps (every
Windows version reads them); 256 pixels as PNG, as Windows expects.

Usage: make-icon.py OUT.ico
Only the standard library is used; the output is the same byte for byte on
every run.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)

LIGHT = (-0.45, -0.6, 0.66)  # towards the viewer's upper left
_n = math.sqrt(sum(c * c for c in LIGHT))
LIGHT = tuple(c / _n for c in LIGHT)

RING_ANGLE = math.radians(-18.0)
RING_A, RING_B, RING_WIDTH = 0.43, 0.13, 0.032
SPHERE_X, SPHERE_Y, SPHERE_R = 0.5, 0.53, 0.27


def tile(x, y):
    """Background colour at (x, y) in the unit square, or None outside the tile."""
    r, m = 0.2, 0.03
    cx = min(max(x, m + r), 1 - m - r)
    cy = min(max(y, m + r), 1 - m - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r or not (m <= x <= 1 - m and m <= y <= 1 - m):
        return None
    t = y
    return (0.10 + 0.05 * (1 - t), 0.13 + 0.10 * (1 - t), 0.34 + 0.22 * (1 - t))


def sphere(x, y):
    dx, dy = (x - SPHERE_X) / SPHERE_R, (y - SPHERE_Y) / SPHERE_R
    d2 = dx * dx + dy * dy
    if d2 > 1:
        return None
    nz = math.sqrt(1 - d2)
    # Screen y grows downwards; the normal's y grows upwards.
    n = (dx, -dy, nz)
    light = (LIGHT[0], -LIGHT[1], LIGHT[2])
    lambert = max(0.0, sum(a * b for a, b in zip(n, light)))
    h = (light[0], light[1], light[2] + 1)
    hn = math.sqrt(sum(c * c for c in h))
    highlight = max(0.0, sum(a * b / hn for a, b in zip(n, h))) ** 40
    base = (1.0, 0.62, 0.18)
    return tuple(min(1.0, 0.16 * c + 0.84 * c * lambert + 0.75 * highlight) for c in base)


def ring(x, y):
    """(colour, in front of the sphere) where the ring covers (x, y), else None."""
    px, py = x - SPHERE_X, y - SPHERE_Y
    c, s = math.cos(-RING_ANGLE), math.sin(-RING_ANGLE)
    u, v = c * px - s * py, s * px + c * py
    d = math.sqrt((u / RING_A) ** 2 + (v / RING_B) ** 2)
    if d == 0:
        return None
    gx, gy = u / (RING_A * RING_A * d), v / (RING_B * RING_B * d)
    distance = abs(d - 1) / math.sqrt(gx * gx + gy * gy)
    if distance > RING_WIDTH / 2:
        return None
    glow = 1 - 0.5 * distance / (RING_WIDTH / 2)
    return (0.35 * glow, 0.85 * glow, 1.0 * glow), v > 0


def sample(x, y):
    """Straight RGBA of one sample point."""
    colour = tile(x, y)
    if colour is None:
        return (0.0, 0.0, 0.0, 0.0)
    hit = ring(x, y)
    if hit and not hit[1]:
        colour = hit[0]
    lit = sphere(x, y)
    if lit:
        colour = lit
    if hit and hit[1]:
        colour = hit[0]
    return colour + (1.0,)


def draw(size):
    """Rows of straight RGBA bytes, top row first."""
    grid = 4 if size <= 48 else 2
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(grid):
                for si in range(grid):
                    r, g, b, a = sample((i + (si + 0.5) / grid) / size, (j + (sj + 0.5) / grid) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (grid * grid)
            if a > 0:
                rgb = [min(255, int(round(255 * acc[k] / acc[3]))) for k in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [int(round(255 * a))])
        rows.append(bytes(row))
    return rows


def bitmap_entry(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for i in range(size):
            r, g, b, a = row[4 * i:4 * i + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for i in range(size):
            if row[4 * i + 3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png_entry(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-icon.py OUT.ico")
    images = []
    for size in SIZES:
        rows = draw(size)
        images.append((size, png_entry(size, rows) if size >= 256 else bitmap_entry(size, rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1] + ".part", "wb") as f:
        f.write(out)
    import os
    os.replace(sys.argv[1] + ".part", sys.argv[1])


if __name__ == "__main__":
    main()
