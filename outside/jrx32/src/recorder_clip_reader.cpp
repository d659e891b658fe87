// Reader of recorder clips: a 54-byte header, run-length coded lines of 4:2:2
// YCbCr samples whose two low bits carry the key, and the end mark 00 01 00 00.
// Stills and rolls store rows (Y of the row, then its Cb, then its Cr); crawls store
// columns (per column pair: Y of the first, Cb, Y of the second, Cr).
#include <cmath>
#include <cstring>

#include "jrx32_files.h"

namespace jrx {
namespace {

// Smallest size accepted, and the lowest offset at which the coded data may begin; checking it
// first keeps the fixed-offset header reads inside the buffer.
constexpr size_t kHeaderBytes = 54;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Little-endian and read byte by byte, so p needs no alignment; each byte is widened before its
// shift so that the top one cannot reach a sign bit.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Always returns false, so a caller can record the reason and leave in one statement; why may be
// null.
bool fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Decodes one line of exactly n bytes and its end-of-line packet.
bool decodeLine(const uint8_t*& p, const uint8_t* end, uint8_t* out, size_t n, std::string* why) {
    // got never exceeds n, so n - got below cannot wrap round. p is the caller's cursor: on
    // success it stands at the next line, on failure somewhere inside this one.
    size_t got = 0;
    for (;;) {
        if (end - p < 2) return fail(why, "a line ends early");
        uint8_t count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            if (count > n - got) return fail(why, "a run past the end of its line");
            std::memset(out + got, value, count);
            got += count;
        } else if (value == 0) {
            if (got != n) return fail(why, "a line shorter than its picture");
            return true;
        } else if (value >= 3) {
            // Literal bytes are padded to an even count: a stretch of 3 takes 4 bytes of input,
            // but only 3 are copied out.
            size_t padded = value + (value & 1u);
            if (size_t(end - p) < padded) return fail(why, "a line ends early");
            if (value > n - got) return fail(why, "a stretch past the end of its line");
            std::memcpy(out + got, p, value);
            got += value;
            p += padded;
        } else {
            return fail(why, "a packet that does not belong in a line");
        }
    }
}

// Inverse of the writer's colour conversion (studio-range YCbCr of components
// scaled by 249/256).
struct ColourBack {
    double m[3][3];
    ColourBack() {
        const double f[3][3] = {{0.298822, 0.586816, 0.114363},
                                {-0.172486, -0.338721, 0.511206},
                                {0.511545, -0.428112, -0.083434}};
        double det = f[0][0] * (f[1][1] * f[2][2] - f[1][2] * f[2][1]) -
                     f[0][1] * (f[1][0] * f[2][2] - f[1][2] * f[2][0]) +
                     f[0][2] * (f[1][0] * f[2][1] - f[1][1] * f[2][0]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Taking the indices cyclically gives each cofactor its sign without a separate
                // plus or minus; r and c are swapped because the inverse uses the transposed
                // cofactors.
                int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                m[r][c] = (f[r1][c1] * f[r2][c2] - f[r1][c2] * f[r2][c1]) / det;
            }
    }
    uint32_t pixel(int y, int cb, int cr, int alpha) const {
        // Clearing the key bits loses 0 to 3, on average 1.5, so 14.5 is the offset 16 less 1.5.
        // For y = 235 this gives (232 - 14.5) * 256 / 220, about 253.1.
        double l = ((y & 0xFC) - 14.5) * 256.0 / 220.0;  // the middle of the two key bits
        double b = ((cb & 0xFC) - 14.5) * 256.0 / 225.0 - 128.0;
        double r = ((cr & 0xFC) - 14.5) * 256.0 / 225.0 - 128.0;
        uint32_t out = uint32_t(alpha) << 24;
        for (int k = 0; k < 3; ++k) {
            double v = (m[k][0] * l + m[k][1] * b + m[k][2] * r) * 256.0 / 249.0;
            long c = std::lround(v);
            // Without the clamp, a value outside 0 to 255 would spill into the neighbouring colour
            // or the alpha.
            c = c < 0 ? 0 : c > 255 ? 255 : c;
            out |= uint32_t(c) << (16 - 8 * k);  // red, green, blue
        }
        return out;
    }
};

// Builds a four-bit key, the upper two bits from hi and the lower two from mid, then repeats it in
// the low half so that 15 becomes 255. With hi bits 2 and mid bits 1, a is 0x90 and the result
// 0x99.
int keyOf(int hi, int mid) {
    int a = ((hi & 3) << 6) | ((mid & 3) << 4);
    return a | (a >> 4);
}

}  // namespace

bool LooksLikeRecorderClip(const uint8_t* data, size_t size) {
    return data && size >= 2 && data[0] == 'R' && data[1] == 'X';
}

// Checks the header, decodes the lines in order and requires the end mark. The size and kind are
// set only at the end, so after a failure out may hold pixels without them; go by the return
// value.
bool ReadRecorderClip(const uint8_t* data, size_t size, Picture& out, std::string* why) {
    out = Picture{};
    if (!data || size < kHeaderBytes) return fail(why, "shorter than a recorder clip header");
    if (!LooksLikeRecorderClip(data, size)) return fail(why, "not a recorder clip");
    uint32_t fileSize = u32(data + 2), dataOffset = u32(data + 10), infoSize = u32(data + 14);
    int32_t width = int32_t(u32(data + 18)), height = int32_t(u32(data + 22));
    uint16_t bitCode = u16(data + 28);
    uint32_t compression = u32(data + 30), dataSize = u32(data + 34), clipKind = u32(data + 38);
    if (infoSize != 40 || bitCode != 0x1004) return fail(why, "an unknown clip layout");
    if (fileSize > size) return fail(why, "a file size beyond the file");
    // The offset is compared with size before the subtraction, which would otherwise wrap.
    if (dataOffset < kHeaderBytes || dataOffset > size || dataSize > size - dataOffset)
        return fail(why, "a data size beyond the file");
    if (dataSize < 4) return fail(why, "a clip with no data");
    bool crawl = compression == 17;
    if (!crawl && compression != 1) return fail(why, "an unknown clip compression");
    // Each two neighbouring pixels share one Cb and one Cr, so the width must be even. Header
    // values of 2^31 and above turn negative here and are refused.
    if (width <= 0 || height <= 0 || (width & 1)) return fail(why, "a picture size the clip cannot hold");
    if (size_t(width) * size_t(height) > kMaxPicturePixels) return fail(why, "too many pixels");
    // Each line takes at least a run and its end-of-line packet.
    size_t lines = crawl ? size_t(width) * 2 : size_t(height);
    // A 720 by 486 picture has 486 lines of 1440 bytes as rows, or 1440 lines of 486 bytes as a
    // crawl.
    size_t lineBytes = crawl ? size_t(height) : size_t(width) * 2;
    // Refuses a small file that claims a huge picture before the pixels are allocated.
    if (lines > dataSize / 4) return fail(why, "more lines than the data can hold");

    static const ColourBack back;
    const uint8_t* p = data + dataOffset;
    const uint8_t* end = p + dataSize;
    std::vector<uint8_t> line(lineBytes), line2, line3, line4;
    out.pixels.assign(size_t(width) * size_t(height), 0);
    if (!crawl) {
        int half = width / 2;
        for (int row = 0; row < height; ++row) {
            if (!decodeLine(p, end, line.data(), lineBytes, why)) return false;
            // At width 720, Y fills bytes 0 to 719, Cb 720 to 1079 and Cr 1080 to 1439.
            const uint8_t *y = line.data(), *cb = y + width, *cr = cb + half;
            uint32_t* dst = &out.pixels[size_t(row) * size_t(width)];
            for (int k = 0; k < half; ++k) {
                // The left pixel takes its lower key bits from Cb and the right one from Cr, so
                // both keep a full key although they share their colour.
                dst[2 * k] = back.pixel(y[2 * k], cb[k], cr[k], keyOf(y[2 * k], cb[k]));
                dst[2 * k + 1] = back.pixel(y[2 * k + 1], cb[k], cr[k], keyOf(y[2 * k + 1], cr[k]));
            }
        }
    } else {
        line2.resize(lineBytes);
        line3.resize(lineBytes);
        line4.resize(lineBytes);
        for (int x = 0; x < width; x += 2) {
            // The calls share p, so their order must match the stored order: Y, Cb, Y, Cr.
            if (!decodeLine(p, end, line.data(), lineBytes, why) || !decodeLine(p, end, line2.data(), lineBytes, why) ||
                !decodeLine(p, end, line3.data(), lineBytes, why) || !decodeLine(p, end, line4.data(), lineBytes, why))
                return false;
            for (int row = 0; row < height; ++row) {
                uint32_t* dst = &out.pixels[size_t(row) * size_t(width) + size_t(x)];
                uint8_t y1 = line[size_t(row)], cb = line2[size_t(row)], y2 = line3[size_t(row)], cr = line4[size_t(row)];
                dst[0] = back.pixel(y1, cb, cr, keyOf(y1, cb));
                dst[1] = back.pixel(y2, cb, cr, keyOf(y2, cr));
            }
        }
    }
    // Only the first two bytes of the mark are compared; whatever follows them is ignored.
    if (end - p < 2 || p[0] != 0 || p[1] != 1) return fail(why, "no end mark after the lines");
    out.width = width;
    out.height = height;
    // Compression alone decides a crawl; clipKind matters only for clips stored as rows.
    out.kind = crawl ? PictureKind::Crawl : clipKind == 17 ? PictureKind::Roll : PictureKind::Still;
    return true;
}

}  // namespace jrx
