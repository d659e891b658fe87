#!/usr/bin/env python3
"""Draws the splash and about bitmaps of the resource pack artpack.

Writes one uncompressed, bottom-up, 8-bit BMP per id (40-byte header, exactly the
stated number of colour-table entries) and an .rc file that names them.
Usage: artpack_bitmaps.py <output folder>
"""
import math
import os
import struct
import sys

# id: (width, height, colours)
BITMAPS = {}
for i in list(range(1000, 1008)) + [1017, 1018, 1023, 1024, 1025, 1030] + list(range(1034, 1040)):
    BITMAPS[i] = (486, 247, 256)
BITMAPS[1029] = (486, 247, 217)
BITMAPS[1012] = (250, 180, 251)

# 5x7 digits, one string per row, '#' set.
DIGITS = {
    '0': ["#####", "#...#", "#..##", "#.#.#", "##..#", "#...#", "#####"],
    '1': ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    '2': ["#####", "....#", "....#", "#####", "#....", "#....", "#####"],
    '3': ["#####", "....#", "....#", ".####", "....#", "....#", "#####"],
    '4': ["#...#", "#...#", "#...#", "#####", "....#", "....#", "....#"],
    '5': ["#####", "#....", "#....", "#####", "....#", "....#", "#####"],
    '6': ["#####", "#....", "#....", "#####", "#...#", "#...#", "#####"],
    '7': ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    '8': ["#####", "#...#", "#...#", "#####", "#...#", "#...#", "#####"],
    '9': ["#####", "#...#", "#...#", "#####", "....#", "....#", "#####"],
}


def palette(ident, colours):
    """A smooth ramp between two hues chosen by the id, with white and black at the end."""
    h1 = (ident * 37) % 360
    h2 = (h1 + 140) % 360

    def hue(h, t):
        r = 0.5 + 0.5 * math.cos(math.radians(h))
        g = 0.5 + 0.5 * math.cos(math.radians(h - 120))
        b = 0.5 + 0.5 * math.cos(math.radians(h + 120))
        return r * t, g * t, b * t

    entries = []
    ramp = colours - 2
    for i in range(ramp):
        t = i / max(1, ramp - 1)
        a = hue(h1, 0.25 + 0.55 * t)
        b = hue(h2, 0.25 + 0.55 * t)
        c = [a[k] * (1 - t) + b[k] * t for k in range(3)]
        entries.append(tuple(int(255 * max(0.0, min(1.0, v))) for v in c))
    entries.append((255, 255, 255))
    entries.append((0, 0, 0))
    return entries


def draw(ident, width, height, colours):
    ramp = colours - 2
    white, black = colours - 2, colours - 1
    px = bytearray(width * height)
    # Background: a diagonal gradient over the ramp.
    for y in range(height):
        row = y * width
        for x in range(width):
            px[row + x] = ((x + 2 * y) * (ramp - 1) // (width + 2 * height)) % ramp
    seed = ident * 2654435761 & 0xFFFFFFFF

    def rnd(n):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        return seed % n

    # Shapes: circles and bars placed by the id.
    for _ in range(3 + ident % 4):
        cx, cy, r = rnd(width), rnd(height), 10 + rnd(height // 3)
        c = rnd(ramp)
        for y in range(max(0, cy - r), min(height, cy + r + 1)):
            for x in range(max(0, cx - r), min(width, cx + r + 1)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    px[y * width + x] = c
    for _ in range(2 + ident % 3):
        x0, y0 = rnd(width), rnd(height)
        w, h = 20 + rnd(width // 3), 6 + rnd(20)
        c = rnd(ramp)
        for y in range(y0, min(height, y0 + h)):
            for x in range(x0, min(width, x0 + w)):
                px[y * width + x] = c
    # The id in large digits, white on a black shadow, in the lower right.
    text = str(ident)
    scale = 6 if width > 300 else 4
    tw = len(text) * 6 * scale
    ox, oy = width - tw - 12, height - 7 * scale - 12
    for shadow, colour in ((2, black), (0, white)):
        for n, ch in enumerate(text):
            for gy, line in enumerate(DIGITS[ch]):
                for gx, bit in enumerate(line):
                    if bit != '#':
                        continue
                    for dy in range(scale):
                        for dx in range(scale):
                            x = ox + shadow + (n * 6 + gx) * scale + dx
                            y = oy + shadow + gy * scale + dy
                            if 0 <= x < width and 0 <= y < height:
                                px[y * width + x] = colour
    return px


def write_bmp(path, ident, width, height, colours):
    px = draw(ident, width, height, colours)
    stride = (width + 3) & ~3
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette(ident, colours))
    bits = bytearray()
    for y in range(height - 1, -1, -1):   # bottom-up
        bits += px[y * width:(y + 1) * width] + b"\0" * (stride - width)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 2835, 2835, colours, colours)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(header + info + table + bits)
    os.replace(tmp, path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ["// Generated by tools/artpack_bitmaps.py: the pack's bitmaps by id."]
    for ident in sorted(BITMAPS):
        w, h, n = BITMAPS[ident]
        name = "bitmap_%d.bmp" % ident
        write_bmp(os.path.join(out, name), ident, w, h, n)
        lines.append('%d BITMAP "%s"' % (ident, os.path.join(out, name).replace("\\", "/")))
    rc = os.path.join(out, "artpack_bitmaps.rc")
    with open(rc + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(rc + ".tmp", rc)


if __name__ == "__main__":
    main()
