#!/usr/bin/env python3
"""Draws the application's emblem (a gold rounded square with a light "Q" whose tail is a
blade) and writes every icon file the program and its page use. Standard library only.

Run from the repository root: python3 scripts/make-icons.py
"""
import math
import struct
import zlib
from pathlib import Path

GOLD = (0xC5, 0xA8, 0x80)
LIGHT = (0xFB, 0xF7, 0xEF)


def smooth(distance):
    """Coverage of a pixel whose centre lies `distance` pixels outside a shape's edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_square(x, y, size, radius):
    half = size / 2
    qx = abs(x - half) - (half - radius)
    qy = abs(y - half) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def segment(x, y, ax, ay, bx, by, radius):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - radius


def emblem(width, height):
    """RGBA bytes of the emblem drawn in a width x height box (centred square)."""
    size = min(width, height)
    ox, oy = (width - size) / 2, (height - size) / 2
    radius = size * 0.22
    ring_r, ring_w = size * 0.24, max(size * 0.085, 1.15)
    cx, cy = size * 0.48, size * 0.47
    tail = (size * 0.55, size * 0.56, size * 0.76, size * 0.77)
    out = bytearray()
    for j in range(height):
        for i in range(width):
            x, y = i + 0.5 - ox, j + 0.5 - oy
            base = smooth(rounded_square(x, y, size, radius))
            ring = abs(math.hypot(x - cx, y - cy) - ring_r) - ring_w / 2
            figure = smooth(min(ring, segment(x, y, *tail, ring_w * 0.55)))
            if base <= 0.0:
                out += b"\0\0\0\0"
                continue
            rgb = [round(g * (1 - figure) + l * figure) for g, l in zip(GOLD, LIGHT)]
            out += bytes(rgb) + bytes([round(255 * base)])
    return bytes(out)


def png(width, height, rgba):
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An .ico file whose entries are PNG images, given as (size, png bytes)."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return head + entries + data


def icns(images):
    """An .icns file from (type code, png bytes) pairs."""
    body = b"".join(kind + struct.pack(">I", len(image) + 8) + image for kind, image in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    root = Path(__file__).resolve().parent.parent
    icons, public = root / "icons", root / "ui" / "public"
    icons.mkdir(exist_ok=True)
    public.mkdir(parents=True, exist_ok=True)
    cache = {}

    def square(size):
        if size not in cache:
            cache[size] = png(size, size, emblem(size, size))
        return cache[size]

    (icons / "window-16.rgba").write_bytes(emblem(16, 16))
    (icons / "32x32.png").write_bytes(square(32))
    (icons / "128x128.png").write_bytes(square(128))
    (icons / "128x128@2x.png").write_bytes(square(256))
    (icons / "icon.ico").write_bytes(ico([(s, square(s)) for s in (16, 24, 32, 48, 64, 256)]))
    (icons / "icon.icns").write_bytes(icns([(b"icp4", square(16)), (b"icp5", square(32)),
                                            (b"ic07", square(128)), (b"ic08", square(256)),
                                            (b"ic09", square(512))]))
    (public / "favicon.ico").write_bytes(ico([(s, square(s)) for s in (16, 32, 48)]))
    (public / "logo.png").write_bytes(png(1009, 1024, emblem(1009, 1024)))


if __name__ == "__main__":
    main()
