#!/usr/bin/env python3
"""Draws the page engine's placeholder pictures.

  pagecore/resources/defaultlogo.tga   the default logo (32-bit Targa, 200 x 80)
  pagecore/sources/default_mask.cpp    the default picture mask (333 x 195 run-length mask)

Run from the repository root: tools/picture_defaults.py
"""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

MASK_W, MASK_H, MASK_BYTES = 333, 195, 1287


def logo():
    w, h = 200, 80
    px = []
    for y in range(h):
        for x in range(w):
            # A rounded dark-blue plate with a light band and a white "T".
            inside = True
            r = 12
            for cx, cy in ((r, r), (w - 1 - r, r), (r, h - 1 - r), (w - 1 - r, h - 1 - r)):
                if (x < r or x > w - 1 - r) and (y < r or y > h - 1 - r):
                    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
                        inside = False
            if not inside:
                px.append((0, 0, 0, 0))
                continue
            b, g, rr = 120, 40, 20
            if 52 <= y < 60:
                b, g, rr = 200, 170, 150
            if (20 <= y < 30 and 70 <= x < 130) or (30 <= y < 64 and 94 <= x < 106):
                b, g, rr = 255, 255, 255
            px.append((b, g, rr, 255))
    # Uncompressed true-colour Targa, 32 bits, top-left origin.
    head = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32, 0x28)
    return head + bytes(v for p in px for v in p)


def runs(row):
    out = []
    x, opaque = 0, False
    while x < len(row):
        n = 0
        while x < len(row) and row[x] == opaque:
            x += 1
            n += 1
        while n > 255:
            out += [255, 0]
            n -= 255
        out.append(n)
        opaque = not opaque
    return out


def mask(cloudRows):
    rows = []
    for y in range(MASK_H):
        row = [False] * MASK_W
        for x in range(MASK_W):
            frame = y < 4 or y >= MASK_H - 4 or x < 4 or x >= MASK_W - 4
            # A gap in the right side of the frame at the middle row.
            if y == MASK_H // 2 and x >= MASK_W - 4:
                frame = False
            mountain = y >= MASK_H - 60 and abs(x - 120) <= (y - (MASK_H - 60)) * 1.4
            hill = y >= MASK_H - 36 and abs(x - 230) <= (y - (MASK_H - 36)) * 2.2
            disc = (x - 250) ** 2 + (y - 55) ** 2 <= 22 * 22
            cloud = 20 <= y < 20 + cloudRows and abs(x - 70) <= 14 - abs(y - 20 - cloudRows // 2) // 3
            row[x] = frame or mountain or hill or disc or cloud
        rows.append(row)
    data = []
    for row in rows:
        data += runs(row)
    return data


def main():
    with open(os.path.join(ROOT, 'pagecore/resources/defaultlogo.tga'), 'wb') as f:
        f.write(logo())
    data = None
    for cloudRows in range(0, 80):
        d = mask(cloudRows)
        if len(d) == MASK_BYTES:
            data = d
            break
    if data is None:
        sys.exit('no cloud gives a mask of %d bytes' % MASK_BYTES)
    lines = []
    for i in range(0, len(data), 24):
        lines.append('    ' + ', '.join(str(v) for v in data[i:i + 24]) + ',')
    src = ('// The default picture mask: a placeholder picture %d pixels wide and %d rows\n'
           '// high (a frame, a mountain, a hill, a sun and a cloud). Drawn by tools/picture_defaults.py.\n'
           '#include "image_sources.h"\n\n'
           'namespace {\n'
           'const uint8_t kDefaultMask[DEFAULT_MASK_BYTES] = {\n%s\n};\n'
           'static_assert(sizeof kDefaultMask == %d);\n'
           '}  // namespace\n\n'
           'const uint8_t* PictureDefaultMaskTable() { return kDefaultMask; }\n'
           % (MASK_W, MASK_H, '\n'.join(lines), MASK_BYTES))
    with open(os.path.join(ROOT, 'pagecore/sources/default_mask.cpp'), 'w') as f:
        f.write(src)


if __name__ == '__main__':
    main()
