// Reader of page image files: the 50-byte header, the colour-cache coded rows and,
// for a crawl, the band tables. The coder's cache (4,096 colours, top index from
// 3954) carries over from row to row; every index, count and offset is checked
// before it is used.
#include <algorithm>
#include <cstring>

#include "page_image_reader.h"

namespace jrx {
namespace {

constexpr size_t kHeaderBytes = 50;
constexpr int kCacheSize = 4096;
// An index code reaches at most 14 + 127 = 141 past top, and 3954 + 141 = 4095 is the cache's last
// slot.
constexpr int kStartTop = 3954;
// Moving top back up clears nothing, so later indexes reach whatever colours the slots from 3812
// up still hold.
constexpr int kResetTop = 3812;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
int16_t i16(const uint8_t* p) { return int16_t(u16(p)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

bool fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Decodes `rows` rows of `width` pixels from [p, end) into out.
bool decodeRows(const uint8_t* p, const uint8_t* end, int width, int rows, uint32_t* out, std::string* why) {
    std::vector<uint32_t> cache(kCacheSize, 0);
    int top = kStartTop;
    for (int row = 0; row < rows; ++row) {
        // Each pixel pushes at most one colour, so a row that starts with top at width or more
        // cannot take it below 0. With width 720, a top of 719 goes back to 3812.
        if (top < width) top = kResetTop;
        uint32_t* dst = out + size_t(row) * size_t(width);
        int n = 0;
        while (n < width) {
            if (p >= end) return fail(why, "a row ends before its last pixel");
            uint8_t slot = *p++;
            // A slot byte holds two codes, high half first, and the extra bytes of both follow it
            // in that order. When the high half ends the row the low half is dropped, so each row
            // starts on a fresh byte.
            for (int half = 0; half < 2 && n < width; ++half) {
                int nib = half == 0 ? slot >> 4 : slot & 15;
                if (nib <= 13) {
                    if (top + nib >= kCacheSize) return fail(why, "a colour index outside the cache");
                    dst[n++] = cache[size_t(top + nib)];
                } else if (nib == 14) {
                    if (p >= end) return fail(why, "a row ends inside a code");
                    uint8_t b = *p++;
                    if (b < 0x80) {
                        int i = 14 + b;
                        // The extra 1 covers the neighbour read below, one slot past the colour
                        // itself.
                        if (top + i + 1 >= kCacheSize || top < 1) return fail(why, "a colour index outside the cache");
                        uint32_t e = cache[size_t(top + i)];
                        dst[n++] = e;
                        --top;
                        // The colour moves to the front and its old slot takes a copy of the next
                        // one; the others stay put. With top 100 and b 2, i is 16: slot 116 is
                        // copied to 99, then refilled from 117.
                        cache[size_t(top)] = e;
                        cache[size_t(top + 1 + i)] = cache[size_t(top + 2 + i)];
                    } else {
                        // Bytes from 0x84 up give the count directly: 0x85 repeats the last pixel
                        // 5 times. Runs leave the cache alone.
                        int count = b == 0x80 ? width : b == 0x81 ? 512 : b == 0x82 ? 256 : b == 0x83 ? 128 : b - 0x80;
                        if (n == 0) return fail(why, "a run with no pixel before it");
                        if (count > width - n) return fail(why, "a run past the end of its row");
                        std::fill(dst + n, dst + n + count, dst[n - 1]);
                        n += count;
                    }
                } else {
                    if (end - p < 4) return fail(why, "a row ends inside a colour");
                    if (top < 1) return fail(why, "a colour index outside the cache");
                    uint32_t c = u32(p);
                    p += 4;
                    dst[n++] = c;
                    cache[size_t(--top)] = c;
                }
            }
        }
    }
    return true;
}

}  // namespace

bool LooksLikePageImage(const uint8_t* data, size_t size) {
    return data && size >= 2 && u16(data) == 0xBDEF;
}

// Pixels are handed over only after every check has passed; a crawl refused over its band tables
// leaves kind and direction set but no pixels.
bool ReadPageImage(const uint8_t* data, size_t size, Picture& out, std::string* why) {
    out = Picture{};
    if (!data || size < kHeaderBytes) return fail(why, "shorter than a page image header");
    if (u16(data) != 0xBDEF) return fail(why, "not a page image file");
    uint16_t type = u16(data + 2);
    PictureKind kind;
    if (type == 200) kind = PictureKind::Still;
    else if (type == 201 || type == 11) kind = PictureKind::Roll;
    else if (type == 202 || type == 12) kind = PictureKind::Crawl;
    else return fail(why, "an unknown page image type");
    int width = i16(data + 8);
    int height = u16(data + 10);
    int bands = i16(data + 12);
    uint32_t trailer = u32(data + 14);
    if (width <= 0 || width > kMaxPageImageWidth) return fail(why, "a row width the coder cannot carry");
    if (height <= 0) return fail(why, "no rows");
    size_t rowEnd = size;
    if (kind != PictureKind::Still) {
        // Keeps the subtraction below from wrapping and stops the row decoder where the trailer
        // starts.
        if (trailer < kHeaderBytes || trailer > size) return fail(why, "a trailer offset outside the file");
        rowEnd = trailer;
    }
    // Every coded row takes at least its slot byte.
    if (size_t(height) > rowEnd - kHeaderBytes) return fail(why, "more rows than the file can hold");
    if (size_t(width) * size_t(height) > kMaxPicturePixels) return fail(why, "too many pixels");
    std::vector<uint32_t> rows(size_t(width) * size_t(height));
    if (!decodeRows(data + kHeaderBytes, data + rowEnd, width, height, rows.data(), why)) return false;

    out.kind = kind;
    out.direction = data[19];
    if (kind == PictureKind::Still) {
        out.x = i16(data + 4);
        out.y = i16(data + 6);
        out.width = width;
        out.height = height;
        out.pixels = std::move(rows);
        return true;
    }
    if (kind == PictureKind::Roll) {
        // Rows are swapped in place from both ends: of 5 rows, 0 and 4 change places, then 1 and
        // 3, and row 2 stays.
        if (out.direction == 2)  // written from the last row up
            for (int a = 0, b = height - 1; a < b; ++a, --b)
                std::swap_ranges(rows.begin() + ptrdiff_t(a) * width, rows.begin() + ptrdiff_t(a + 1) * width,
                                 rows.begin() + ptrdiff_t(b) * width);
        out.width = width;
        out.height = height;
        out.pixels = std::move(rows);
        return true;
    }
    // Crawl: n bands of height / n rows; table one holds each band's last column,
    // table two its first.
    if (bands <= 0 || height % bands != 0) return fail(why, "band count does not divide the rows");
    // Two tables of 16-bit entries make 4 bytes a band; trailer is at most size here, so the
    // subtraction cannot wrap.
    if (size - trailer < size_t(bands) * 4) return fail(why, "band tables outside the file");
    int bandRows = height / bands;
    int top = i16(data + 28);
    if (top < 0) return fail(why, "a negative band top");
    // The static_cast matters: first(size_t(bands)) would declare a function.
    std::vector<int> first(static_cast<size_t>(bands)), last(static_cast<size_t>(bands));
    int64_t strip = 0;
    for (int b = 0; b < bands; ++b) {
        last[size_t(b)] = u16(data + trailer + size_t(b) * 2);
        first[size_t(b)] = u16(data + trailer + size_t(bands + b) * 2);
        // With last inside the row and first not past it, both columns are valid and each band is
        // at least one pixel wide.
        if (last[size_t(b)] >= width || first[size_t(b)] > last[size_t(b)]) return fail(why, "a band table entry outside the row");
        strip += last[size_t(b)] - first[size_t(b)] + 1;
    }
    if (size_t(strip) * size_t(bandRows) > kMaxPicturePixels) return fail(why, "too many pixels");
    // The bands end up side by side: three of 100 rows with columns 0-719, 0-719 and 0-99 make a
    // strip 1,540 wide and 100 high.
    out.width = int32_t(strip);
    out.height = bandRows;
    out.bandTop = top;
    out.pixels.assign(size_t(strip) * size_t(bandRows), 0);
    int x0 = 0;
    for (int b = 0; b < bands; ++b) {
        int w = last[size_t(b)] - first[size_t(b)] + 1;
        // Row r of band b is decoded row b * bandRows + r; x0 is the sum of the widths already
        // placed.
        for (int r = 0; r < bandRows; ++r)
            std::memcpy(&out.pixels[size_t(r) * size_t(strip) + size_t(x0)],
                        &rows[(size_t(b) * size_t(bandRows) + size_t(r)) * size_t(width) + size_t(first[size_t(b)])],
                        size_t(w) * 4);
        x0 += w;
    }
    return true;
}

}  // namespace jrx
