#!/usr/bin/env python3
"""Draws the program's icon, resources/icon/pellaro.png: a 512 x 512 8-bit RGB PNG.

A cream letter P over a deep teal field, with three amber bars stacked beside its stem for the
layers a loader adds to the game. Shapes are signed distance functions, so every edge is
anti-aliased without supersampling, at any size. Standard library only; the output is the same on
every run.

Usage: scripts/make_icon.py [output path]
       scripts/make_icon.py --ico <output path>
The second form writes the Windows icon of the .exe (built by CMake): the same drawing at the
sizes Explorer shows, 256, 48, 32 and 16 pixels, each a 32-bit PNG image in one .ico file.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 512

FIELD_TOP = (18, 78, 92)
FIELD_BOTTOM = (11, 38, 56)
LETTER = (247, 240, 222)
BARS = [(246, 173, 85), (237, 137, 54), (221, 107, 32)]
SHADOW_STRENGTH = 0.35


def sd_box(x, y, left, top, right, bottom, radius=0.0, right_radius=None):
    """Signed distance to an axis-aligned box (negative inside) whose left corners are rounded
    by `radius` and right corners by `right_radius` (the same when not given)."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    if right_radius is not None and x > cx:
        radius = right_radius
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
    inside = min(max(dx, dy), 0.0)
    return outside + inside - radius


def sd_letter(x, y):
    stem = sd_box(x, y, 150, 100, 222, 412, 14)
    # The bowl ends in a half disc on the right; the counter's left end hides under the stem.
    bowl_outer = sd_box(x, y, 150, 100, 355, 310, 14, 105)
    bowl_inner = sd_box(x, y, 175, 158, 297, 252, 47)
    return min(stem, max(bowl_outer, -bowl_inner))


def sd_bar(x, y, index):
    top = 334 + index * 30
    return sd_box(x, y, 252 + index * 18, top, 380, top + 22, 11)


def coverage(distance):
    return min(max(0.5 - distance, 0.0), 1.0)


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def pixel(x, y, size=SIZE):
    # Sample at the pixel's centre; the shapes are drawn in a 512-unit square, and an edge's
    # anti-aliasing spans one pixel of the image being made.
    scale = SIZE / size
    px, py = (x + 0.5) * scale, (y + 0.5) * scale
    colour = mix(FIELD_TOP, FIELD_BOTTOM, py / SIZE)

    letter = sd_letter(px, py) / scale
    bars = [sd_bar(px, py, i) / scale for i in range(len(BARS))]

    # A soft shadow below the shapes, offset downwards.
    shadow_distance = min([sd_letter(px - 4, py - 10)] + [sd_bar(px - 4, py - 10, i)
                                                          for i in range(len(BARS))])
    shadow = min(max((8.0 - shadow_distance) / 16.0, 0.0), 1.0) * SHADOW_STRENGTH
    colour = mix(colour, (0, 0, 0), shadow)

    for index, distance in enumerate(bars):
        colour = mix(colour, BARS[index], coverage(distance))
    return mix(colour, LETTER, coverage(letter))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows, size=SIZE, colour_type=2):
    """PNG of `size` x `size` pixels from rows of 8-bit samples: colour type 2 is RGB, 6 RGBA."""
    raw = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        # Filter "Up": the field changes only from row to row, so most bytes become zero.
        raw.append(2)
        raw.extend((value - above) & 0xFF for value, above in zip(row, previous))
        previous = row
    header = struct.pack(">IIBBBBB", size, size, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def draw(size, alpha=False):
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            row.extend(round(channel) for channel in pixel(x, y, size))
            if alpha:
                row.append(255)
        rows.append(bytes(row))
    return rows


ICO_SIZES = (256, 48, 32, 16)


def encode_ico():
    # Windows reads PNG images inside icons as 32-bit RGBA; a size byte of 0 stands for 256.
    images = [encode_png(draw(size, alpha=True), size, colour_type=6) for size in ICO_SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, image in zip(ICO_SIZES, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return header + entries + b"".join(images)


def main():
    arguments = sys.argv[1:]
    ico = arguments[:1] == ["--ico"]
    if ico:
        arguments = arguments[1:]
        if len(arguments) != 1:
            sys.exit("usage: make_icon.py --ico <output path>")
    default = Path(__file__).resolve().parent.parent / "resources" / "icon" / "pellaro.png"
    output = Path(arguments[0]) if arguments else default
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_bytes(encode_ico() if ico else encode_png(draw(SIZE)))
    print(f"wrote {output} ({output.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
