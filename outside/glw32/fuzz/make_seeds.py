#!/usr/bin/env python3
# Writes the fuzz target's seeds: a minimal TrueType file (tables head, name, OS/2
# and an empty glyf) and a collection of two such faces.
import struct, sys, os

def name_table(family, sub):
    recs, data = [], b''
    for nid, text in ((1, family), (2, sub)):
        for plat, enc, lang, raw in ((3, 1, 0x409, text.encode('utf-16-be')), (1, 0, 0, text.encode('latin-1'))):
            recs.append(struct.pack('>6H', plat, enc, lang, nid, len(raw), len(data)))
            data += raw
    return struct.pack('>3H', 0, len(recs), 6 + 12 * len(recs)) + b''.join(recs) + data

def os2(weight, sel):
    t = bytearray(78)
    struct.pack_into('>H', t, 4, weight)
    struct.pack_into('>H', t, 62, sel)
    return bytes(t)

def head(mac_style):
    t = bytearray(54)
    struct.pack_into('>I', t, 12, 0x5F0F3CF5)
    struct.pack_into('>H', t, 44, mac_style)
    return bytes(t)

def font(family, sub, weight, sel, mac):
    tables = sorted({b'OS/2': os2(weight, sel), b'glyf': b'', b'head': head(mac), b'name': name_table(family, sub)}.items())
    off = 12 + 16 * len(tables)
    dirs, body = b'', b''
    for tag, data in tables:
        dirs += tag + struct.pack('>3I', 0, off + len(body), len(data))
        body += data + b'\0' * (-len(data) % 4)
    return struct.pack('>IHHHH', 0x00010000, len(tables), 64, 2, 0) + dirs + body

def shifted(f, by):  # the same face with its table offsets moved by `by` bytes
    n = struct.unpack('>H', f[4:6])[0]
    b = bytearray(f)
    for i in range(n):
        at = 12 + 16 * i + 8
        struct.pack_into('>I', b, at, struct.unpack('>I', b[at:at + 4])[0] + by)
    return bytes(b)

out = sys.argv[1]
a = font('Seed Sans', 'Regular', 400, 0x40, 0)
b = font('Seed Sans', 'Bold Italic', 700, 0x21, 3)
open(os.path.join(out, 'regular.ttf'), 'wb').write(a)
head_bytes = 12 + 8
first = head_bytes
second = first + len(a)
ttc = b'ttcf' + struct.pack('>HHI', 1, 0, 2) + struct.pack('>2I', first, second)
open(os.path.join(out, 'pair.ttc'), 'wb').write(ttc + shifted(a, first) + shifted(b, second))
