/*
 * Makes a small 32-bit preview from a packed DIB. The DIB gets a BMP file header in memory and
 * goes through kvConvert twice: first without a target, to learn its width and height, then with a
 * buffer of that size to receive the pixels. Averaging brings these to the requested size, and
 * PackDib32 wraps the result as a packed DIB again. Buffers lent to the library are passed as
 * pinned 32-bit handles, which stay pinned until both calls are done.
 */
#include "sb_preview.h"

#include <algorithm>
#include <cstring>

#include "koval32.h"
#include "sb_frame.h"

namespace sb {
namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// A BMP file in memory: the file header before the packed DIB, whose pixels start
// after its header, masks and palette.
bool wrapAsFile(const uint8_t* dib, size_t size, std::vector<uint8_t>& file) {
    // The fields read below reach up to byte 35, so a full 40-byte header must be present first.
    if (size < 40) return false;
    const uint32_t headerSize = Get32(dib);
    if (headerSize < 40 || headerSize > size) return false;
    const uint16_t bits = uint16_t(dib[14] | dib[15] << 8);
    const uint32_t compression = Get32(dib + 16);
    uint64_t colours = Get32(dib + 32);
    // A zero colour count at 8 bits or fewer means a full palette: 4 bits give 16 colours, so with
    // a 40-byte header the pixels start at 14 + 40 + 64 = 118.
    if (colours == 0 && bits <= 8) colours = uint64_t(1) << bits;
    uint64_t offset = 14 + uint64_t(headerSize) + colours * 4;
    if (compression == 3 && headerSize == 40) offset += 12;  // the three masks after a short header
    if (offset - 14 > size || size > 0x7FFFFFFF - 14) return false;
    file.assign(14 + size, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file.data() + 2, uint32_t(file.size()));
    Put32(file.data() + 10, uint32_t(offset));
    std::memcpy(file.data() + 14, dib, size);
    return true;
}

}  // namespace

std::vector<uint8_t> PackDib32(const uint8_t* rows, int width, int height, ptrdiff_t stride) {
    std::vector<uint8_t> out(40 + size_t(width) * height * 4, 0);
    Put32(out.data(), 40);
    Put32(out.data() + 4, uint32_t(width));
    Put32(out.data() + 8, uint32_t(height));
    put16(out.data() + 12, 1);
    put16(out.data() + 14, 32);
    Put32(out.data() + 20, uint32_t(size_t(width) * height * 4));
    // A positive height means bottom-up storage, so source row 0 lands in the last slot. Rows of
    // 32-bit pixels already end on a 4-byte boundary and need no padding.
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + 40 + size_t(height - 1 - y) * width * 4, rows + y * stride, size_t(width) * 4);
    return out;
}

bool MakePreview(const uint8_t* dib, size_t size, int width, int height, std::vector<uint8_t>& out) {
    std::vector<uint8_t> file;
    if (!dib || width <= 0 || height <= 0 || !wrapAsFile(dib, size, file)) return false;
    ImageSourceRecord src{};
    src.form = KV_FORM_TAG;
    src.options = KV_SOURCE_MEMORY;
    src.formatCode = 2;
    src.dataSize = uint32_t(file.size());
    src.pixels = kvPinPointer(file.data());
    bool ok = kvConvert(&src, nullptr) == KV_OK;
    const int w = src.width, h = src.height;
    std::vector<uint8_t> pixels;
    struct {
        int32_t stride, rows;
    } span{w * 4, h};
    // Both handles stay 0 when the first conversion fails and no target is pinned.
    uint32_t rowHandle = 0, spanHandle = 0;
    if (ok) {
        pixels.assign(size_t(w) * h * 4, 0);
        ImageTargetRecord dst{};
        dst.form = KV_FORM_TAG;
        dst.pixelFormat = 0x0600;
        dst.width = uint16_t(w);
        dst.rows = uint16_t(h);
        dst.bitsPerPixel = 32;
        dst.rowAddress = rowHandle = kvPinPointer(pixels.data());
        dst.rowSpan = spanHandle = kvPinPointer(&span);
        ok = kvConvert(&src, &dst) == KV_OK;
    }
    // Unpinning stands before the failure return so that a failed conversion gives its handles
    // back too.
    kvUnpinPointer(src.pixels);
    kvUnpinPointer(rowHandle);
    kvUnpinPointer(spanHandle);
    if (!ok) return false;
    // Each preview pixel is the mean of the source pixels its area covers.
    std::vector<uint8_t> scaled(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // Shrinking 100 rows to 40 makes preview row 1 cover source rows 2 to 4. When enlarging,
        // the range could be empty: 2 rows to 4 gives 0 to 0 for row 0, so max widens it to one
        // row and n below is never zero.
        const int y0 = int(int64_t(y) * h / height), y1 = std::max(y0 + 1, int(int64_t(y + 1) * h / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = int(int64_t(x) * w / width), x1 = std::max(x0 + 1, int(int64_t(x + 1) * w / width));
            uint64_t sum[4] = {};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += pixels[(size_t(sy) * w + sx) * 4 + c];
            const uint64_t n = uint64_t(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 4; ++c) scaled[(size_t(y) * width + x) * 4 + c] = uint8_t(sum[c] / n);
        }
    }
    out = PackDib32(scaled.data(), width, height, ptrdiff_t(width) * 4);
    return true;
}

}  // namespace sb
