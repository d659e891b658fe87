"""The cursor file the build's art scripts write: one 32 x 32 two-colour image.

pixel(x, y) gives None for a see-through pixel, 0 for white and anything else for
black; hot is the hot spot.
"""
import struct

SIZE = 32


def cursor_file(pixel, hot=(0, 0)):
    xor = bytearray()
    masks = bytearray()
    for y in range(SIZE - 1, -1, -1):
        bits = clear = 0
        for x in range(SIZE):
            v = pixel(x, y)
            if v is None:
                clear |= 1 << (31 - x)
            elif v == 0:
                bits |= 1 << (31 - x)   # white
        xor += struct.pack(">I", bits)
        masks += struct.pack(">I", clear)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, len(xor) + len(masks), 0, 0, 2, 0)
    palette = struct.pack("<BBBB", 0, 0, 0, 0) + struct.pack("<BBBB", 255, 255, 255, 0)
    data = header + palette + bytes(xor) + bytes(masks)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hot[0], hot[1], len(data), 22)
    return struct.pack("<HHH", 0, 2, 1) + entry + data
