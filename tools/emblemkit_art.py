#!/usr/bin/env python3
"""Draws the paint plug-in's tool cursors and its icon and writes an .rc that
names them.

Every cursor is 32 x 32, two colours with a clear background: a small
crosshair whose centre is the hot spot, or for the view tools a glyph of their
own, beside the tool's code in small digits and, for the Shift, Alt and
Shift+Alt forms, a mark (+, - or x).
Usage: emblemkit_art.py <output folder>
"""
import os
import struct
import sys

from cursor_art import cursor_file, icon_file

SIZE = 32

# id: (label, mark, shape). shape: "cross" (hot spot at the centre of a small
# crosshair), "glass" (zoom), "hand" (pan), "arrow" (move), "drop" (picker).
MARK_SHIFT, MARK_ALT, MARK_BOTH = "+", "-", "x"


def table():
    cursors = {}
    bare = {1: 30621, 2: 30602, 3: 30692, 4: 30614, 11: 30648, 12: 30652, 13: 30664, 14: 30668, 15: 30619,
            16: 30643, 17: 30660, 18: 30656, 19: 30672, 20: 30604, 30: 30605, 31: 30606, 32: 30612, 33: 30698,
            34: 30699, 35: 30618, 36: 30710, 37: 30616, 38: 30609, 39: 30608, 40: 30607, 41: 30617, 42: 30641,
            43: 30642, 45: 30682, 46: 30683, 47: 30684, 48: 30685, 49: 30707, 50: 30708, 51: 30709, 61: 30603,
            62: 30627, 63: 30628, 64: 30626, 66: 30625, 70: 30610, 71: 30647, 72: 30690, 73: 30693, 80: 30638,
            81: 30635, 82: 30704, 83: 30705, 84: 30706}
    shapes = {1: "glass", 2: "hand", 20: "arrow", 61: "arrow", 4: "drop"}
    for code, ident in bare.items():
        cursors[ident] = (str(code), "", shapes.get(code, "cross"))
    cursors[30623] = ("", "", "cross")       # the small crosshair (no tool, the line tool)
    cursors[30622] = ("1", MARK_ALT, "glass")
    for code, first in ((11, 30649), (12, 30653), (13, 30665), (14, 30669), (15, 30676), (16, 30679),
                        (17, 30661), (18, 30657), (19, 30673)):
        for k, mark in enumerate((MARK_SHIFT, MARK_ALT, MARK_BOTH)):
            cursors[first + k] = (str(code), mark, "cross")
    for k, code in enumerate((45, 46, 47, 48)):
        cursors[30694 + k] = (str(code), MARK_ALT, "cross")
    cursors[30689] = ("71", MARK_SHIFT, "cross")
    cursors[30691] = ("", MARK_ALT, "drop")   # the Color page: deleting a chip
    return cursors


DIGITS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    "+": ["000", "010", "111", "010", "000"], "-": ["000", "000", "111", "000", "000"],
    "x": ["000", "101", "010", "101", "000"],
}

HOT = {"cross": (8, 8), "glass": (6, 6), "hand": (8, 8), "arrow": (1, 1), "drop": (1, 14)}


def glyph(shape, x, y):
    """1 black, 0 white, None clear."""
    if shape == "cross":
        if (y == 8 and 1 <= x <= 15 and abs(x - 8) > 1) or (x == 8 and 1 <= y <= 15 and abs(y - 8) > 1):
            return 1
        if (y in (7, 9) and 1 <= x <= 15 and abs(x - 8) > 1) or (x in (7, 9) and 1 <= y <= 15 and abs(y - 8) > 1):
            return 0
    elif shape == "glass":
        d = (x - 6) ** 2 + (y - 6) ** 2
        if 16 <= d <= 30:
            return 1
        if d < 16:
            return 0
        if 9 <= x <= 13 and abs((x - 10) - (y - 10)) <= 1:
            return 1
    elif shape == "hand":
        if 3 <= x <= 13 and 6 <= y <= 14:
            return 1 if x in (3, 13) or y in (6, 14) else 0
        if 5 <= x <= 11 and 1 <= y <= 6 and x % 2 == 1:
            return 1
    elif shape == "arrow":
        if y <= 12 and x <= y and x <= 8:
            return 1 if x == 1 or x == y or y == 12 else 0
    elif shape == "drop":
        if x + y == 14 and 1 <= x <= 10:
            return 1
        if x + y == 13 and 2 <= x <= 10 or x + y == 15 and 1 <= x <= 9:
            return 0
    return None


def text_pixel(label, x, y):
    """The label in 3 x 5 digits from (14, 18), two pixels apart; a white halo around them."""
    left, top = 14, 18
    for i, ch in enumerate(label):
        cx = left + 4 * i
        rows = DIGITS[ch]
        if cx <= x < cx + 3 and top <= y < top + 5 and rows[y - top][x - cx] == "1":
            return 1
    for i, ch in enumerate(label):
        cx = left + 4 * i
        if cx - 1 <= x <= cx + 3 and top - 1 <= y <= top + 5:
            return 0
    return None


def shape_of(label, mark, shape):
    text = label + mark

    def pixel(x, y):
        v = glyph(shape, x, y)
        if v is not None:
            return v
        return text_pixel(text, x, y) if text else None
    return pixel


def cursor(pixel, hot):
    return cursor_file(pixel, hot)


# The filter tree's images, 16 x 16 in 24 bits, the background pure red (the mask
# colour): a folder for a category, a page for a filter.
def tree_bitmap(kind):
    rows = bytearray()
    for y in range(15, -1, -1):
        for x in range(16):
            colour = (0, 0, 255)  # blue, green, red
            if kind == "branch":
                if (3 <= y <= 13 and 1 <= x <= 14) or (y == 2 and 1 <= x <= 6):
                    edge = y in (2, 3, 13) or x in (1, 14)
                    colour = (0, 0, 0) if edge else (64, 200, 240)
            elif 2 <= x <= 13 and 1 <= y <= 14:
                edge = x in (2, 13) or y in (1, 14)
                colour = (0, 0, 0) if edge else ((128, 128, 128) if y % 3 == 0 and 4 <= x <= 11 else (255, 255, 255))
            rows += bytes(colour)
    header = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 24, 0, len(rows), 0, 0, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(rows), 0, 0, 14 + len(header)) + header + bytes(rows)


def plugin_icon(x, y):
    if 3 <= x <= 28 and 3 <= y <= 28:
        frame = x in (3, 28) or y in (3, 28)
        tip = (x - 16) ** 2 + (y - 16) ** 2 <= 36 or (x - y == 0 and 16 <= x <= 25)
        return 1 if frame or tip else 0
    return None


def write(path, data, mode="wb"):
    with open(path + ".tmp", mode) as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ["// Generated by tools/emblemkit_art.py: the paint tools' cursors."]
    for ident, (label, mark, shape) in sorted(table().items()):
        path = os.path.join(out, "tool%d.cur" % ident)
        write(path, cursor(shape_of(label, mark, shape), HOT[shape]))
        lines.append('%d CURSOR "%s"' % (ident, path.replace("\\", "/")))
    for ident, kind in ((30262, "branch"), (30263, "leaf")):
        path = os.path.join(out, "tree%d.bmp" % ident)
        write(path, tree_bitmap(kind))
        lines.append('%d BITMAP "%s"' % (ident, path.replace("\\", "/")))
    # The plug-in's icon: a brush tip over a square canvas.
    path = os.path.join(out, "paint30711.ico")
    write(path, icon_file(plugin_icon))
    lines.append('30711 ICON "%s"' % path.replace("\\", "/"))
    write(os.path.join(out, "emblemkit_art.rc"), "\n".join(lines) + "\n", "w")


if __name__ == "__main__":
    main()
