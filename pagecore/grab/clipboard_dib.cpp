// The clipboard's 24-bit DIB writer and its CF_DIB reader.
#include "grab/clipboard_dib.h"

#include <algorithm>
#include <cstring>

#include "wrenmix_rows.h"

namespace {

// Converts a rectangle of 32-bit pixels to a bottom-up 24-bit DIB block, and a 24-bit or 32-bit
// DIB block to opaque pixels stored top row first. Header fields pass through byte-wise
// little-endian helpers, so the block needs no alignment. The writer clips first, then takes its
// size from the same function that callers can use to size the block. The reader settles header,
// masks and total size before its pixel loop, which makes no bounds checks of its own.
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The lowest set bit and the width of a colour mask (0 width for an empty mask).
void maskShape(uint32_t mask, int& shift, int& bits) {
    shift = bits = 0;
    if (!mask) return;
    // Moves the lowest set bit down to bit 0, then counts the run of ones: 0xFF0000 gives shift 16
    // and 8 bits.
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++bits;
    }
}

// Brings a channel to 8 bits. Wider ones drop their low bits, so 1023 of 10 bits gives 255;
// narrower ones are scaled, so 16 of 5 bits gives 16 * 255 / 31 = 131. An empty mask gives 0.
uint32_t channel(uint32_t value, uint32_t mask, int shift, int bits) {
    if (!bits) return 0;
    const uint32_t v = (value & mask) >> shift;
    // A full 32-bit mask is handled apart because shifting a 32-bit value by 32 is undefined.
    const uint32_t most = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return bits >= 8 ? (v >> (bits - 8)) & 0xFF : uint32_t(uint64_t(v) * 255 / most);
}

}  // namespace

size_t ClipboardDibBytes(int32_t width, int32_t height) {
    // Rounding the width down to a multiple of 4 makes 3-byte rows end on a 4-byte boundary
    // without padding: 10 pixels become 8, or 24 bytes. A width below 4 gives 0.
    const int32_t w = width & ~3;
    if (w <= 0 || height <= 0 || w >= DIB_MOST_SIDE || height >= DIB_MOST_SIDE) return 0;
    return size_t(w) * size_t(height) * 3 + DIB_BLOCK_SLACK;
}

size_t ClipboardDibWrite(uint8_t* block, size_t blockBytes, const uint32_t* pixels, int32_t pitch,
                         int32_t imageWidth, int32_t imageHeight, int32_t x, int32_t y, int32_t width,
                         int32_t height) {
    if (!block || !pixels || pitch < imageWidth * 4) return 0;
    // Clip to the image.
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    // The sum is taken in 64 bits so that a large x plus width cannot overflow. With x = -5 and
    // width 20, columns 0 to 14 remain, and rounding keeps 12.
    const int32_t right = int32_t(std::min<int64_t>(int64_t(x) + width, imageWidth));
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + height, imageHeight));
    if (right <= left || bottom <= top) return 0;
    const int32_t w = (right - left) & ~3, h = bottom - top;
    const size_t bytes = ClipboardDibBytes(w, h);
    if (!bytes || bytes > blockBytes) return 0;
    // Clearing the block also sets the header fields not written below, among them the colour
    // count, to zero.
    std::memset(block, 0, bytes);
    const uint32_t rowBytes = uint32_t(w) * 3;  // a multiple of 4 already
    put32(block + 0, DIB_HEADER_BYTES);
    put32(block + 4, uint32_t(w));
    put32(block + 8, uint32_t(h));
    put16(block + 12, 1);
    put16(block + 14, 24);
    put32(block + 16, 0);                        // uncompressed
    put32(block + 20, rowBytes * uint32_t(h));
    put32(block + 24, 2835);                     // 72 dots an inch
    put32(block + 28, 2835);
    uint8_t* out = block + DIB_HEADER_BYTES;
    for (int32_t row = h - 1; row >= 0; --row) {  // bottom row first
        // pitch counts bytes, so the row step is made on a byte pointer; left counts pixels and is
        // added after the cast.
        const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                            ptrdiff_t(top + row) * pitch) + left;
        WrenRow32To24(out, src, w);
        out += rowBytes;
    }
    return bytes;
}

// Returns 1 with the picture, or 0 with out untouched, since every refusal comes before the first
// store to it.
int ClipboardDibRead(const void* block, size_t blockBytes, DibPicture* out) {
    if (!block || !out || blockBytes < DIB_HEADER_BYTES) return 0;
    const auto* b = static_cast<const uint8_t*>(block);
    const uint32_t headerBytes = get32(b);
    if (headerBytes < DIB_HEADER_BYTES || headerBytes > blockBytes) return 0;
    const int32_t width = int32_t(get32(b + 4));
    const int32_t rawHeight = int32_t(get32(b + 8));
    const uint16_t planes = get16(b + 12), bits = get16(b + 14);
    const uint32_t compression = get32(b + 16);
    const uint32_t used = get32(b + 32);
    // A negative height is a top-down picture; its size is checked the same way.
    const bool topDown = rawHeight < 0 && rawHeight != INT32_MIN;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    // INT32_MIN has no positive counterpart, so it was left negative above and is refused here.
    if (width <= 0 || height <= 0 || width >= DIB_MOST_SIDE || height >= DIB_MOST_SIDE) return 0;
    if (planes != 1 || (bits != 24 && bits != 32)) return 0;
    if (!(compression == 0 || (compression == 3 && bits == 32))) return 0;
    uint64_t offset = headerBytes;
    uint32_t masks[3] = {0xFF0000u, 0xFF00u, 0xFFu};
    if (compression == 3) {
        // The three masks follow a 40-byte header, or lie inside a longer one.
        if (DIB_HEADER_BYTES + 12 > blockBytes) return 0;
        for (int i = 0; i < 3; ++i) masks[i] = get32(b + DIB_HEADER_BYTES + 4 * i);
        // A longer header already counts the masks in its own size, so only the short one moves
        // the pixel start.
        if (headerBytes == DIB_HEADER_BYTES) offset += 12;
    }
    if (used > 256) return 0;  // true-colour pictures carry at most a short optimisation table
    offset += uint64_t(used) * 4;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes and take 16.
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    // The offset is tested first so that the unsigned subtraction cannot wrap.
    if (offset > blockBytes || stride * uint64_t(height) > blockBytes - offset) return 0;
    int shift[3], size[3];
    for (int i = 0; i < 3; ++i) maskShape(masks[i], shift[i], size[i]);
    out->width = width;
    out->height = height;
    out->pixels.assign(size_t(width) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        // In a bottom-up block of height 3, output row 0 comes from stored row 2.
        const uint8_t* row = b + offset + stride * uint64_t(topDown ? y : height - 1 - y);
        uint32_t* dst = &out->pixels[size_t(y) * size_t(width)];
        for (int32_t x = 0; x < width; ++x) {
            uint32_t r, g, bl;
            if (bits == 24) {
                const uint8_t* p = row + 3 * size_t(x);
                bl = p[0];
                g = p[1];
                r = p[2];
            } else {
                const uint32_t v = get32(row + 4 * size_t(x));
                r = channel(v, masks[0], shift[0], size[0]);
                g = channel(v, masks[1], shift[1], size[1]);
                bl = channel(v, masks[2], shift[2], size[2]);
            }
            // Alpha is set to opaque whatever the source's fourth byte holds.
            dst[x] = 0xFF000000u | r << 16 | g << 8 | bl;
        }
    }
    return 1;
}
