/*
 * Reads bitmap headers byte by byte as little-endian values, so a block needs no alignment and no
 * system header types. The colour count and table size follow the palette rule and trust the
 * caller for the header's length, while MeasureDib is given the block's size and works out the
 * layout from what the header announces. Separate helpers recognise picture keys and write the
 * file header that precedes a DIB in a BMP file.
 */
#include "views/dib_rules.h"

#include <string.h>

namespace {
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The 256 for 16 and 24 bits belongs to the palette rule only; MeasureDib counts no table there
// unless biClrUsed announces one.
uint16_t countForBits(unsigned bits) {
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8:
    case 16:
    case 24: return 256;
    default: return 0;
    }
}
}  // namespace

// The caller must supply a complete header, as up to 36 bytes are read with no size to check
// against.
uint16_t DibColorCountOf(const void* header) {
    if (!header) return 0;
    auto* h = static_cast<const uint8_t*>(header);
    if (rd32(h) == 12) return countForBits(rd16(h + 10));
    uint32_t used = rd32(h + 32);
    if (used) return uint16_t(used);
    return countForBits(rd16(h + 14));
}

uint32_t DibColorTableSizeOf(const void* header) {
    if (!header) return 0;
    return DibColorCountOf(header) * (rd32(static_cast<const uint8_t*>(header)) == 12 ? 3u : 4u);
}

bool MeasureDib(const uint8_t* dib, size_t blockSize, DibLayout* layout) {
    if (!dib || !layout || blockSize < 12) return false;
    uint32_t headerSize = rd32(dib);
    if (headerSize != 12 && headerSize != 40 && headerSize != 108 && headerSize != 124) return false;
    // This must come before the field reads below, which go up to byte 35 of the longer headers.
    if (blockSize < headerSize) return false;
    // Filled locally, so the caller's layout stays untouched when false is returned.
    DibLayout l;
    l.headerSize = headerSize;
    uint64_t entries = 0, entryBytes = 4, masks = 0, sizeImage = 0;
    int64_t height;
    if (headerSize == 12) {
        l.width = rd16(dib + 4);
        height = rd16(dib + 6);
        l.bitCount = rd16(dib + 10);
        entryBytes = 3;
        if (l.bitCount <= 8) entries = uint64_t(1) << l.bitCount;
    } else {
        l.width = int32_t(rd32(dib + 4));
        height = int32_t(rd32(dib + 8));
        l.bitCount = rd16(dib + 14);
        l.compression = rd32(dib + 16);
        sizeImage = rd32(dib + 20);
        uint32_t used = rd32(dib + 32);
        if (l.bitCount <= 8) entries = used ? used : uint64_t(1) << l.bitCount;
        else entries = used;
        // The 108 and 124 byte headers hold the masks inside themselves, so only a 40-byte header
        // is followed by 12 more bytes.
        if (l.compression == 3 /* BI_BITFIELDS */ && headerSize == 40) masks = 12;
    }
    if (l.width <= 0 || height == 0) return false;
    switch (l.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (height < 0) height = -height;
    l.height = int32_t(height);
    uint64_t table = entries * entryBytes + masks;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which take 32 bytes.
    uint64_t rows = (uint64_t(l.width) * l.bitCount + 31) / 32 * 4 * uint64_t(height);
    uint64_t pixels = sizeImage > 0 ? sizeImage : rows;
    uint64_t total = uint64_t(headerSize) + table + pixels;
    if (total > blockSize || total > 0x7FFFFFFFu - kBmpFileHeaderSize) return false;
    l.tableBytes = uint32_t(table);
    l.pixelBytes = uint32_t(pixels);
    l.dibSize = uint32_t(total);
    *layout = l;
    return true;
}

bool IsImageKey(int32_t key) {
    if (key <= 0) return false;
    int32_t rest = key % 1000000;
    // 3000000 leaves 0 and 3002100 leaves 2100, so both are image keys; 3002101 is not.
    return rest == 0 || rest % 1000 == 100;
}

void WriteBmpFileHeader(uint8_t* out, uint32_t fileSize, uint32_t pixelOffset) {
    // Clearing first supplies the two zero words at bytes 6 to 9; out must have room for 14 bytes.
    memset(out, 0, kBmpFileHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    wr32(out + 2, fileSize);
    wr32(out + 10, pixelOffset);
}
