"""The cursor and icon files the build's art scripts write: one 32 x 32
two-colour image.

pixel(x, y) gives None for a see-through pixel, 0 for white and anything else for
black; hot is the hot spot.
"""
import struct

SIZE = 32


def cursor_file(pixel, hot=(0, 0)):
    return _two_colour_file(pixel, 2, hot)


def icon_file(pixel):
    """The same picture as a two-colour icon."""
    return _two_colour_file(pixel, 1, (1, 1))


def _two_colour_file(pixel, kind, words):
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
    # A cursor's directory entry holds the hot spot where an icon's holds its
    # planes and bit count.
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, words[0], words[1], len(data), 22)
    return struct.pack("<HHH", 0, kind, 1) + entry + data
