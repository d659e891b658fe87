/*
 * Shrinks or enlarges a bitmap to a packed 24-bit one by picking one source pixel for each target
 * pixel, without blending. JobReduceImage locks the host's blocks and hands their bytes to
 * JobReduceDib, which has ReadSource check the layout before Pixel reads by it. Pixel itself
 * checks no coordinates, so it depends on those checks and on the sampling formula staying in
 * range.
 */
#include "job/job_thumbnail.h"
#include <string.h>

namespace {

uint32_t U32(const uint8_t* p)
{
    // The casts come before the shifts because a byte promoted to int could be shifted into the
    // sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Bitmap rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which gives 16
// bytes.
size_t RowBytes(int64_t width, int bits) { return size_t(((width * bits + 31) / 32) * 4); }

// The source's layout, read and checked.
struct Source {
    const uint8_t* bits;
    const uint8_t* palette;
    uint32_t paletteEntries;
    int32_t width, height;
    bool topDown;
    int bitCount;
    size_t stride;
};

bool ReadSource(const uint8_t* p, size_t size, Source* s)
{
    // A bitmap file: skip its 14-byte header.
    if (size >= 14 && p[0] == 'B' && p[1] == 'M') {
        p += 14;
        size -= 14;
    }
    if (size < 40)
        return false;
    const uint32_t headerSize = U32(p);
    if (headerSize < 40 || headerSize > size)
        return false;
    const int32_t width = int32_t(U32(p + 4)), height = int32_t(U32(p + 8));
    const int bitCount = U16(p + 14);
    const uint32_t compression = U32(p + 16);
    uint32_t used = U32(p + 32);
    // INT32_MIN is refused because it cannot be negated below. The 65535 limits also keep the
    // later row and size products small.
    if (width <= 0 || height == 0 || height == INT32_MIN || width > 65535 || height > 65535 || height < -65535)
        return false;
    if (bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    // Uncompressed, or 32-bit pixels with the usual masks.
    if (compression != 0 && !(compression == 3 && bitCount == 32))
        return false;
    size_t offset = headerSize;
    // With a 40-byte header the three colour masks follow it as 12 extra bytes; larger headers
    // hold them inside.
    if (compression == 3 && headerSize == 40)
        offset += 12;
    s->paletteEntries = 0;
    s->palette = nullptr;
    if (bitCount == 8) {
        // A colour count of 0 means the full palette of 256 entries.
        if (used == 0 || used > 256)
            used = 256;
        s->paletteEntries = used;
        s->palette = p + offset;
        offset += size_t(used) * 4;
    }
    s->width = width;
    s->height = height < 0 ? -height : height;
    s->topDown = height < 0;
    s->bitCount = bitCount;
    s->stride = RowBytes(width, bitCount);
    // Dividing the remaining bytes by the stride avoids a product that could overflow. The offset
    // is tested first, since the subtraction would wrap if it lay past the end.
    if (offset > size || (size - offset) / s->stride < size_t(s->height))
        return false;
    s->bits = p + offset;
    return true;
}

// The colour of a source pixel as blue, green, red.
void Pixel(const Source& s, int32_t x, int32_t y, uint8_t* bgr)
{
    // A positive height stores the bottom row first, so y = 0, the top, is the last stored row.
    const int32_t row = s.topDown ? y : s.height - 1 - y;
    const uint8_t* line = s.bits + size_t(row) * s.stride;
    if (s.bitCount == 8) {
        const uint8_t index = line[x];
        if (index < s.paletteEntries) {
            memcpy(bgr, s.palette + size_t(index) * 4, 3);
        } else {
            bgr[0] = bgr[1] = bgr[2] = 0;
        }
        return;
    }
    // For 32-bit pixels the fourth byte is dropped.
    memcpy(bgr, line + size_t(x) * size_t(s.bitCount / 8), 3);
}

}  // namespace

size_t JobReducedImageSize(int32_t width, int32_t height)
{
    return 40 + RowBytes(width, 24) * size_t(height);
}

bool JobReduceDib(const void* image, size_t size, int32_t width, int32_t height, void* out)
{
    Source s;
    if (!image || width <= 0 || height <= 0 || !ReadSource(static_cast<const uint8_t*>(image), size, &s))
        return false;
    uint8_t* o = static_cast<uint8_t*>(out);
    const size_t stride = RowBytes(width, 24);
    // Clearing the whole output also zeroes the row padding and the header fields not set below.
    // Nothing is written before the source has passed its checks.
    memset(o, 0, JobReducedImageSize(width, height));
    Put32(o, 40);
    Put32(o + 4, uint32_t(width));
    Put32(o + 8, uint32_t(height));
    Put16(o + 12, 1);
    Put16(o + 14, 24);
    Put32(o + 20, uint32_t(stride * size_t(height)));
    // Each target pixel takes the source pixel under its centre; rows bottom-up.
    for (int32_t y = 0; y < height; ++y) {
        // Doubling both sides puts the sample at the pixel's centre using integers only. From 8
        // rows to 2, y = 0 gives 1 * 8 / 4 = 2 and y = 1 gives 3 * 8 / 4 = 6; the result stays
        // below the source height.
        const int32_t sy = int32_t((int64_t(y) * 2 + 1) * s.height / (int64_t(height) * 2));
        uint8_t* line = o + 40 + size_t(height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = int32_t((int64_t(x) * 2 + 1) * s.width / (int64_t(width) * 2));
            Pixel(s, sx, sy, line + size_t(x) * 3);
        }
    }
    return true;
}

JobBlock JobReduceImage(JobBlock image, int32_t width, int32_t height)
{
    JobHost& h = Job();
    const void* p = image ? h.BlockLock(image) : nullptr;
    if (!p || width <= 0 || height <= 0) {
        if (p)
            h.BlockUnlock(image);
        return nullptr;
    }
    JobBlock out = h.BlockAlloc(JobReducedImageSize(width, height));
    void* q = out ? h.BlockLock(out) : nullptr;
    const bool ok = q && JobReduceDib(p, h.BlockSize(image), width, height, q);
    if (q)
        h.BlockUnlock(out);
    h.BlockUnlock(image);
    // A block that was allocated but not filled is freed here. On success the new block passes to
    // the caller, and the source block is left in place either way.
    if (!ok && out) {
        h.BlockFree(out);
        out = nullptr;
    }
    return out;
}
