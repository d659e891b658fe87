#!/usr/bin/env python3
"""Draws the bitmaps of the style pages: the four texture alignment buttons
(object, object's left edge, top edge, screen). The shadow directions
(SHADOW0-SHADOW7) are the size page's, drawn by make-shadow-bitmaps.
Usage: stylepage_bitmaps.py <output folder>"""
import os
import struct
import sys


def write_bmp(path, width, height, pixels):
    """pixels: rows top to bottom of (r, g, b); written as a 24-bit BMP."""
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


GREY = (192, 192, 192)
FACE = (255, 255, 255)
EDGE = (0, 0, 0)
BLUE = (0, 0, 160)

def alignment(kind, size=16):
    px = [[GREY] * size for _ in range(size)]
    # The object: a frame in the middle; the mark shows what the texture keeps to.
    for i in range(3, 13):
        for j in (3, 12):
            px[j][i] = EDGE
            px[i][j] = EDGE
    if kind == "OBJ":
        for y in range(6, 10):
            for x in range(6, 10):
                px[y][x] = BLUE
    elif kind == "OL":
        for y in range(3, 13):
            px[y][4] = px[y][5] = BLUE
    elif kind == "OT":
        for x in range(3, 13):
            px[4][x] = px[5][x] = BLUE
    else:  # the screen: a border round the whole button
        for i in range(size):
            px[0][i] = px[size - 1][i] = px[i][0] = px[i][size - 1] = BLUE
    return px


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for kind in ("OBJ", "OL", "OT", "TL"):
        write_bmp(os.path.join(out, "tmap_%s.bmp" % kind.lower()), 16, 16, alignment(kind))


if __name__ == "__main__":
    main()
