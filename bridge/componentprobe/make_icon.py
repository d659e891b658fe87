#!/usr/bin/env python3
# Writes probe.ico: a 16 x 16, 32-bit icon (a teal square with a light border).
import struct
import sys

w = h = 16
pix = bytearray()
for y in range(h):
    for x in range(w):
        edge = x in (0, 15) or y in (0, 15)
        b, g, r = (230, 230, 230) if edge else (160, 140, 20)
        pix += bytes((b, g, r, 255))
andmask = bytes(4 * h)
bih = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(pix) + len(andmask), 0, 0, 0, 0)
img = bih + bytes(pix) + andmask
ico = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(img), 22) + img
open(sys.argv[1] if len(sys.argv) > 1 else 'probe.ico', 'wb').write(ico)
