/*
 * Reads the dimensions of BMP, TGA, PNG and JPEG data, converts BMP and TGA bytes to and from
 * 32-bit blue, green, red, alpha rows, and reads and replaces files on disk. Probing and decoding
 * share one parser per format, which checks the header against the file size before a pixel is
 * addressed, so the decoders index rows without further size checks, apart from run-length TGA,
 * whose packets are checked one by one. The encoders build the complete file in a caller's vector,
 * which the file writer can then store. Apart from the platform function table, nothing here keeps
 * state between calls.
 */
#include "codec.h"

#include "koval32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <map>
#include <random>
#include <system_error>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/stat.h>
#include <sys/types.h>

namespace kv {

// Value-initialised, so each function pointer is null until something fills the table in; test a
// pointer before calling through it.
PlatformCodec g_platform{};

namespace {

// Built byte by byte, so the result does not depend on the machine's byte order and p needs no
// alignment.
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
// Only the low 16 bits of x are written, low byte first; put32 relies on this to split its value
// into two halves.
void put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void put32(std::vector<uint8_t>& v, uint32_t x) { put16(v, x & 0xFFFF); put16(v, x >> 16); }

// ---- BMP ----

struct BmpInfo {
    int width = 0, height = 0;  // height > 0
    bool topDown = false;
    int bits = 0;
    bool alpha = false;         // the file declares an alpha channel
    size_t pixelOffset = 0;
    size_t stride = 0;
    const uint8_t* palette = nullptr;
    size_t paletteCount = 0;
};

// d holds `size` bytes of a file of fileSize bytes: header fields must lie in d.
int ParseBmp(const uint8_t* d, size_t size, uint64_t fileSize, BmpInfo& b) {
    // The fixed fields read below end at byte 50, inside these 54 bytes, and size - 14 on the
    // header check cannot wrap.
    if (size < 14 + 40) return KV_ERR_CORRUPT;
    uint32_t offBits = rd32(d + 10);
    uint32_t hdr = rd32(d + 14);
    // With the header known to lie inside d, optional fields need only a test on hdr, not another
    // one on size.
    if (hdr < 40 || hdr > size - 14) return KV_ERR_CORRUPT;
    int32_t w = int32_t(rd32(d + 18)), h = int32_t(rd32(d + 22));
    uint16_t planes = rd16(d + 26), bits = rd16(d + 28);
    uint32_t comp = rd32(d + 30), clrUsed = rd32(d + 46);
    // The sign of the height only gives the row order, so it is negated later; INT32_MIN has no
    // positive counterpart in 32 bits.
    if (planes != 1 || w <= 0 || h == 0 || h == INT32_MIN || w > 65535 || h > 65535 || h < -65535)
        return KV_ERR_FORMAT;
    if (bits != 8 && bits != 24 && bits != 32) return KV_ERR_FORMAT;
    size_t masksAt = 14 + 40;  // masks that follow a 40-byte header
    bool haveMasks = false;
    uint32_t rm = 0, gm = 0, bm = 0, am = 0;
    // Bit-field files pass only with the plain blue, green, red byte order, so the decoder can
    // copy bytes without shifting by masks.
    if (comp == 3 && bits == 32) {
        // Both layouts put the masks at byte 54: a longer header has them at its own offset 40,
        // while a 40-byte header is followed by them. Only the second case needs its own size
        // check, for 66 bytes.
        if (hdr >= 52) masksAt = 14 + 40;  // masks live inside the longer header
        else if (size < masksAt + 12) return KV_ERR_CORRUPT;
        rm = rd32(d + masksAt); gm = rd32(d + masksAt + 4); bm = rd32(d + masksAt + 8);
        if (rm != 0xFF0000 || gm != 0xFF00 || bm != 0xFF) return KV_ERR_FORMAT;
        haveMasks = true;
    } else if (comp != 0) {
        return KV_ERR_FORMAT;
    }
    // The alpha mask is the four bytes at header offset 52, so it exists only when the header has
    // at least 56 bytes.
    if (hdr >= 56) am = rd32(d + 14 + 52);
    b.width = w;
    b.topDown = h < 0;
    b.height = h < 0 ? -h : h;
    b.bits = bits;
    // Without a declared alpha mask the fourth byte is treated as padding, and the decoder writes
    // 255 in its place.
    b.alpha = bits == 32 && am == 0xFF000000u;
    // Rows are padded to whole 32-bit words. A 24-bit row of 5 pixels has 120 bits: (120 + 31) /
    // 32 = 4 words, so 16 bytes, one of them padding.
    b.stride = ((size_t(w) * bits + 31) / 32) * 4;
    if (bits == 8) {
        size_t at = 14 + size_t(hdr);
        // A count of zero means the full 256 entries. The palette must lie inside d, even when d
        // is only the start of the file.
        size_t n = clrUsed ? clrUsed : 256;
        if (n > 256) return KV_ERR_CORRUPT;
        if (at + n * 4 > size) return KV_ERR_CORRUPT;
        b.palette = d + at;
        // Kept because a palette may be shorter than 256 entries, and pixel indices have to be
        // tested against it.
        b.paletteCount = n;
    }
    (void)haveMasks;
    b.pixelOffset = offBits;
    // The offset is compared with fileSize first, so that the subtraction on the next check cannot
    // wrap below zero.
    if (offBits < 14 + hdr || offBits > fileSize) return KV_ERR_CORRUPT;
    // Multiplied in 64 bits: the largest accepted image, 65535 by 65535 at 32 bits, takes about 17
    // GB, more than a 32-bit product can hold.
    if (uint64_t(b.stride) * uint64_t(b.height) > fileSize - offBits) return KV_ERR_CORRUPT;
    return KV_OK;
}

// Passes size as the file size too, so the parser's check on the pixel data covers the buffer
// actually held. The target must have room for every row in the clamped range.
int DecodeBmp(const uint8_t* d, size_t size, int first, int end, const RowTarget& t) {
    BmpInfo b;
    if (int r = ParseBmp(d, size, size, b)) return r;
    int cols = std::min(b.width, t.width);
    first = std::max(first, 0);
    end = std::min(end, b.height);
    for (int y = first; y < end; ++y) {
        // Bottom-up files store the lowest row first: with a height of 10, image row 0 is file row
        // 9.
        int fileRow = b.topDown ? y : b.height - 1 - y;
        const uint8_t* s = d + b.pixelOffset + size_t(fileRow) * b.stride;
        uint8_t* o = t.firstRow + ptrdiff_t(y - first) * t.stride;
        for (int x = 0; x < cols; ++x, o += 4) {
            if (b.bits == 8) {
                unsigned i = s[x];
                // The parser does not look at pixel values, so a bad index shows up only here,
                // after earlier pixels have already been written to the target.
                if (i >= b.paletteCount) return KV_ERR_CORRUPT;
                const uint8_t* p = b.palette + i * 4;
                o[0] = p[0]; o[1] = p[1]; o[2] = p[2]; o[3] = 255;
            } else if (b.bits == 24) {
                const uint8_t* p = s + x * 3;
                o[0] = p[0]; o[1] = p[1]; o[2] = p[2]; o[3] = 255;
            } else {
                const uint8_t* p = s + x * 4;
                o[0] = p[0]; o[1] = p[1]; o[2] = p[2]; o[3] = b.alpha ? p[3] : 255;
            }
        }
    }
    return KV_OK;
}

// ---- TGA ----

struct TgaInfo {
    int width = 0, height = 0, bits = 0;
    bool rle = false, topDown = false, rightToLeft = false, alpha = false;
    size_t dataOffset = 0;
};

// Fills t from the 18-byte header and finds where the pixels start. As with BMP, d may be just the
// start of the file, since the pixel data is measured against fileSize.
int ParseTga(const uint8_t* d, size_t size, uint64_t fileSize, TgaInfo& t) {
    if (size < 18) return KV_ERR_CORRUPT;
    uint8_t idLen = d[0], cmapType = d[1], type = d[2];
    if (type != 2 && type != 10) return KV_ERR_FORMAT;
    if (cmapType > 1) return KV_ERR_FORMAT;
    size_t cmapBytes = 0;
    // True-colour files may still carry a colour map, which is skipped. Entry sizes round up to
    // whole bytes: 256 entries of 15 bits take 256 * 2 = 512 bytes.
    if (cmapType == 1) cmapBytes = size_t(rd16(d + 5)) * ((d[7] + 7) / 8);
    t.width = rd16(d + 12);
    t.height = rd16(d + 14);
    t.bits = d[16];
    uint8_t desc = d[17];
    if (t.width == 0 || t.height == 0) return KV_ERR_FORMAT;
    if (t.bits != 24 && t.bits != 32) return KV_ERR_FORMAT;
    t.rle = type == 10;
    t.topDown = (desc & 0x20) != 0;
    t.rightToLeft = (desc & 0x10) != 0;
    // The low four descriptor bits count the alpha bits per pixel; with zero there, a 32-bit file
    // is decoded as opaque.
    t.alpha = t.bits == 32 && (desc & 0x0F) != 0;
    t.dataOffset = 18 + size_t(idLen) + cmapBytes;
    // Must come before data is computed below, where an offset past the end would wrap to a huge
    // unsigned value.
    if (t.dataOffset > fileSize) return KV_ERR_CORRUPT;
    const uint64_t pixels = uint64_t(t.width) * t.height, bpp = t.bits / 8, data = fileSize - t.dataOffset;
    if (!t.rle && pixels * bpp > data) return KV_ERR_CORRUPT;
    // A run-length packet covers at most 128 pixels for a header byte and one pixel:
    // a file too short for its declared size is refused before anything is allocated.
    if (t.rle && pixels > data / (1 + bpp) * 128) return KV_ERR_CORRUPT;
    return KV_OK;
}

inline void TgaPixel(const uint8_t* p, int bpp, bool alpha, uint8_t* o) {
    o[0] = p[0]; o[1] = p[1]; o[2] = p[2];
    // p[3] is read only for four-byte pixels; in a 24-bit file it would be the next pixel's first
    // byte, or lie past the end of the buffer.
    o[3] = bpp == 4 && alpha ? p[3] : 255;
}

int DecodeTga(const uint8_t* d, size_t size, int first, int end, const RowTarget& t) {
    TgaInfo g;
    if (int r = ParseTga(d, size, size, g)) return r;
    first = std::max(first, 0);
    end = std::min(end, g.height);
    // An empty range has to leave here: the run-length path uses end - 1 as a real row when it
    // works out how far to read.
    if (first >= end) return KV_OK;
    const int bpp = g.bits / 8;
    const int cols = std::min(g.width, t.width);
    // Image row y lies in file row y (top origin) or height - 1 - y.
    auto fileRowOf = [&](int y) { return g.topDown ? y : g.height - 1 - y; };
    // Takes a pixel by its position in the file and drops it when it falls outside the wanted rows
    // or columns, so the packet loops can hand over everything they meet.
    auto store = [&](int fileRow, int fileCol, const uint8_t* p) {
        int y = g.topDown ? fileRow : g.height - 1 - fileRow;
        if (y < first || y >= end) return;
        int x = g.rightToLeft ? g.width - 1 - fileCol : fileCol;
        if (x >= cols) return;
        TgaPixel(p, bpp, g.alpha, t.firstRow + ptrdiff_t(y - first) * t.stride + x * 4);
    };
    // Uncompressed rows have a fixed length, so each wanted row is addressed directly and the
    // others are not touched.
    if (!g.rle) {
        for (int y = first; y < end; ++y) {
            const uint8_t* row = d + g.dataOffset + size_t(fileRowOf(y)) * g.width * bpp;
            uint8_t* o = t.firstRow + ptrdiff_t(y - first) * t.stride;
            for (int x = 0; x < cols; ++x, o += 4) {
                int c = g.rightToLeft ? g.width - 1 - x : x;
                TgaPixel(row + size_t(c) * bpp, bpp, g.alpha, o);
            }
        }
        return KV_OK;
    }
    // Run-length packets may cross rows: walk the stream from the start up to the
    // last file row needed.
    int lastFileRow = std::max(fileRowOf(first), fileRowOf(end - 1));
    uint64_t needed = uint64_t(lastFileRow + 1) * g.width;
    uint64_t total = uint64_t(g.width) * g.height;
    uint64_t n = 0;
    size_t at = g.dataOffset;
    while (n < needed) {
        if (at >= size) return KV_ERR_CORRUPT;
        uint8_t h = d[at++];
        // The low seven bits hold the count less one, giving 1 to 128 pixels: 0x83 repeats one
        // pixel four times, 0x03 is followed by four separate pixels.
        uint32_t count = (h & 0x7F) + 1u;
        // Compared with total, not needed, because a packet may run on past the last wanted row.
        // The check also keeps the row numbers passed to store inside the image.
        if (n + count > total) return KV_ERR_CORRUPT;
        if (h & 0x80) {
            // The parser's estimate for run-length data is only a lower bound on the file's
            // length, so each packet's bytes are checked before they are read.
            if (at + bpp > size) return KV_ERR_CORRUPT;
            const uint8_t* p = d + at;
            at += bpp;
            for (uint32_t i = 0; i < count; ++i, ++n) store(int(n / g.width), int(n % g.width), p);
        } else {
            if (uint64_t(at) + uint64_t(count) * bpp > size) return KV_ERR_CORRUPT;
            for (uint32_t i = 0; i < count; ++i, ++n, at += bpp) store(int(n / g.width), int(n % g.width), d + at);
        }
    }
    return KV_OK;
}

bool IsBmp(const uint8_t* d, size_t size) { return size >= 2 && d[0] == 'B' && d[1] == 'M'; }

// TGA has no signature at its start, so plausible header fields stand in for one. A file starting
// with "BM" cannot pass, as its second byte is far above 1.
bool LooksLikeTga(const uint8_t* d, size_t size) {
    return size >= 18 && (d[2] == 2 || d[2] == 10) && d[1] <= 1 && (d[16] == 24 || d[16] == 32);
}

// PNG and JPEG store numbers high byte first, unlike BMP and TGA, hence this second pair of
// readers.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

int ProbePngJpeg(const uint8_t* d, size_t size, int& width, int& height) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes cover the 8-byte signature, the first chunk's length and type, and the width and
    // height that open its data.
    if (size >= 24 && std::memcmp(d, png, 8) == 0) {
        if (std::memcmp(d + 12, "IHDR", 4) != 0) return KV_ERR_CORRUPT;
        uint32_t w = be32(d + 16), h = be32(d + 20);
        // The upper limit makes sure both values fit the int results.
        if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return KV_ERR_CORRUPT;
        width = int(w);
        height = int(h);
        return KV_OK;
    }
    if (size >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        // Walk the marker segments to the first frame header.
        size_t at = 2;
        // Each step needs four bytes: the marker's two and the two of the length that may follow.
        while (at + 4 <= size) {
            if (d[at] != 0xFF) return KV_ERR_CORRUPT;
            uint8_t m = d[at + 1];
            // Extra 0xFF bytes may pad the space before a marker, so move one byte and look again.
            if (m == 0xFF) {
                ++at;
                continue;
            }
            // These markers stand alone with no length field; reading one would take the bytes of
            // the next marker as a size.
            if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
                at += 2;
                continue;
            }
            uint16_t len = be16(d + at + 2);
            if (len < 2) return KV_ERR_CORRUPT;
            // Frame headers use the codes 0xC0 to 0xCF except three: 0xC4 holds Huffman tables,
            // 0xC8 is reserved and 0xCC holds arithmetic coding conditions.
            bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
            if (sof) {
                // From the marker on there are two marker bytes, two length bytes, one precision
                // byte, then height and width: nine bytes in all.
                if (at + 9 > size || len < 7) return KV_ERR_CORRUPT;
                height = be16(d + at + 5);
                width = be16(d + at + 7);
                return width > 0 && height > 0 ? KV_OK : KV_ERR_FORMAT;
            }
            if (m == 0xD9 || m == 0xDA) return KV_ERR_CORRUPT;  // no frame header before the data
            // The length counts its own two bytes but not the marker's. A segment at 2 with length
            // 16 is followed by one at 20. Because len is at least 2, the walk moves forward each
            // time.
            at += 2 + size_t(len);
        }
        return KV_ERR_FORMAT;  // not within the bytes read: left to the platform
    }
    return KV_ERR_FORMAT;
}

// For an 8-bit BMP, data must also include the palette: with a 40-byte header and 256 entries that
// is 14 + 40 + 1024 = 1078 bytes, otherwise the result is KV_ERR_CORRUPT.
int ProbeBmpTga(const uint8_t* data, size_t size, uint64_t fileSize, int& width, int& height) {
    if (IsBmp(data, size)) {
        BmpInfo b;
        if (int r = ParseBmp(data, size, fileSize, b)) return r;
        width = b.width;
        height = b.height;
        return KV_OK;
    }
    if (LooksLikeTga(data, size)) {
        TgaInfo t;
        if (int r = ParseTga(data, size, fileSize, t)) return r;
        width = t.width;
        height = t.height;
        return KV_OK;
    }
    return KV_ERR_FORMAT;
}

int DecodeBmpTga(const uint8_t* data, size_t size, int first, int end, const RowTarget& t) {
    if (!t.firstRow || t.width <= 0) return KV_ERR_ARGUMENT;
    if (IsBmp(data, size)) return DecodeBmp(data, size, first, end, t);
    if (LooksLikeTga(data, size)) return DecodeTga(data, size, first, end, t);
    return KV_ERR_FORMAT;
}

// Settles the palette and the file size before touching out, so an error return leaves the
// caller's vector as it was.
int EncodeBmp(const PixelSource& s, int bits, std::vector<uint8_t>& out) {
    if (!s.pixels || s.width <= 0 || s.height <= 0) return KV_ERR_ARGUMENT;
    if (bits != 8 && bits != 24 && bits != 32) return KV_ERR_FORMAT;
    std::map<uint32_t, uint8_t> palette;
    if (bits == 8) {
        for (int y = 0; y < s.height; ++y) {
            const uint8_t* r = s.pixels + y * s.stride;
            for (int x = 0; x < s.width; ++x) {
                // The alpha byte is masked off, so pixels that differ only in alpha share a
                // palette entry.
                uint32_t c = rd32(r + x * 4) & 0xFFFFFF;
                if (!palette.count(c)) {
                    // Reached on the 257th distinct colour, which an 8-bit index could not name.
                    if (palette.size() == 256) return KV_ERR_FORMAT;
                    palette.emplace(c, 0);
                }
            }
        }
        uint8_t i = 0;
        // Indices follow the map's order by colour value, and the palette is later written in that
        // same order, so entry and index agree. With 256 colours i wraps to 0 only after the last
        // one is numbered.
        for (auto& e : palette) e.second = i++;
    }
    // 32-bit output takes the longer header because it has a place for the alpha mask, which
    // ParseBmp needs to see before it keeps alpha.
    const uint32_t hdr = bits == 32 ? 108 : 40;
    const uint32_t palBytes = bits == 8 ? uint32_t(palette.size()) * 4 : 0;
    const size_t stride = ((size_t(s.width) * bits + 31) / 32) * 4;
    const uint32_t off = 14 + hdr + palBytes;
    const uint64_t fileSize = off + uint64_t(stride) * s.height;
    // The header stores the file size in 32 bits, so anything larger could not be described.
    if (fileSize > 0xFFFFFFFFull) return KV_ERR_ARGUMENT;
    out.clear();
    out.reserve(size_t(fileSize));
    out.push_back('B'); out.push_back('M');
    put32(out, uint32_t(fileSize)); put32(out, 0); put32(out, off);
    put32(out, hdr); put32(out, uint32_t(s.width)); put32(out, uint32_t(s.height));
    put16(out, 1); put16(out, bits); put32(out, bits == 32 ? 3 : 0);
    put32(out, uint32_t(stride * s.height)); put32(out, 2835); put32(out, 2835);
    put32(out, palBytes / 4); put32(out, 0);
    if (bits == 32) {
        put32(out, 0xFF0000); put32(out, 0xFF00); put32(out, 0xFF); put32(out, 0xFF000000u);
        put32(out, 0x73524742);  // colour space: sRGB
        // Fills the rest of the 108-byte header: 40 basic bytes, 16 of masks, 4 of colour space
        // and these 48. The pixel offset already written depends on that total.
        out.insert(out.end(), 48, 0);
    }
    // The map is empty for 24 and 32 bits, so this writes nothing there. Each colour goes out as
    // blue, green, red and a zero byte.
    for (auto& e : palette) put32(out, e.first);
    // The height was written as a positive number, which declares bottom-up rows, so the last
    // image row goes first.
    for (int y = s.height - 1; y >= 0; --y) {
        const uint8_t* r = s.pixels + y * s.stride;
        size_t start = out.size();
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* p = r + x * 4;
            // The lookup does not add entries, since the first pass put every colour of the image
            // into the map.
            if (bits == 8) out.push_back(palette[rd32(p) & 0xFFFFFF]);
            else {
                out.push_back(p[0]); out.push_back(p[1]); out.push_back(p[2]);
                if (bits == 32) out.push_back(p[3]);
            }
        }
        // Pads the row with zeros to the stride: 5 pixels at 24 bits give 15 bytes, and one more
        // is added.
        out.resize(start + stride, 0);
    }
    return KV_OK;
}

namespace {

// Copying through memcpy allows any alignment; the value is used only for equality tests, so byte
// order does not matter.
uint32_t Pixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// How many of the pixels after the first of p[0 .. count) equal it.
int SameRun(const uint8_t* p, int count) {
    const uint32_t first = Pixel(p);
    int n = 1;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(int(first));
    for (; n + 4 <= count; n += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n * 4));
        // One bit per pixel, the lowest for the first of the four; 15 means that all four match.
        const int eq = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, key)));
        // The lowest zero bit marks the first mismatch. With n = 1 and eq = 3, pixels 1 and 2
        // match and pixel 3 does not, so the result is 1 - 1 + 2 = 2.
        if (eq != 15) return n - 1 + __builtin_ctz(unsigned(~eq));
    }
#endif
    while (n < count && Pixel(p + n * 4) == first) ++n;
    return n - 1;
}

// The first pixel from x + 1 on, before end, that equals the pixel after it
// (inside the row of width pixels); end when there is none.
int FirstPair(const uint8_t* row, int x, int end, int width) {
    // Pixel x itself is skipped: the caller has already found that it starts no run, so the
    // literal holds at least that one pixel.
    int j = x + 1;
#if defined(__SSE2__)
    // Four pairs at a time, while the fourth pixel's follower is in the row.
    for (; j + 4 <= end && j + 4 < width; j += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j * 4));
        // Loads the same four pixels moved on by one, so each lane compares a pixel with its
        // follower. This reads pixel j + 4, hence the loop's test against width.
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (j + 1) * 4));
        const int eq = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)));
        // A nonzero mask is required here, as the count of trailing zeros is undefined for 0.
        if (eq) return j + __builtin_ctz(unsigned(eq));
    }
#endif
    for (; j < end; ++j)
        if (j + 1 < width && Pixel(row + j * 4) == Pixel(row + (j + 1) * 4)) return j;
    return end;
}

}  // namespace

int EncodeTga(const PixelSource& s, int bits, bool rle, std::vector<uint8_t>& out) {
    if (!s.pixels || s.width <= 0 || s.height <= 0) return KV_ERR_ARGUMENT;
    if (s.width > 65535 || s.height > 65535) return KV_ERR_ARGUMENT;
    if (bits != 24 && bits != 32) return KV_ERR_FORMAT;
    const int bpp = bits / 8;
    // For 24-bit files the fourth source byte is not written, so it must not stop two pixels from
    // counting as equal.
    const uint32_t mask = bpp == 4 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    // The largest coding: every pixel, and with run lengths one packet byte per
    // 128 pixels of a row and one more (a run packet never takes more bytes
    // than its pixels, nor does a short literal with the run that ends it).
    // Written through a pointer, cut to size at the end.
    const size_t perRow = size_t(s.width) * size_t(bpp) + (rle ? (size_t(s.width) + 127) / 128 + 1 : 0);
    // The zero fill also supplies the header fields not set below, such as the ID length and the
    // colour map. The vector must not be resized while o points into it.
    out.assign(18 + perRow * size_t(s.height), 0);
    uint8_t* o = out.data();
    o[2] = rle ? 10 : 2;
    o[12] = uint8_t(s.width); o[13] = uint8_t(s.width >> 8);
    o[14] = uint8_t(s.height); o[15] = uint8_t(s.height >> 8);
    o[16] = uint8_t(bits);
    // Bit 0x20 marks top-down rows and the low bits declare 8 bits of alpha, the same bits
    // ParseTga reads back.
    o[17] = uint8_t(0x20 | (bits == 32 ? 8 : 0));  // top-left origin
    o += 18;
    auto pix = [&](const uint8_t* p) {
        std::memcpy(o, p, size_t(bpp));
        o += bpp;
    };
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* r = s.pixels + ptrdiff_t(y) * s.stride;
        if (!rle) {
            for (int x = 0; x < s.width; ++x) pix(r + x * 4);
            continue;
        }
        int x = 0;
        while (x < s.width) {
            auto same = [&](int a, int b) {
                uint32_t u, v;  // every source pixel has four bytes; 24-bit files compare three
                std::memcpy(&u, r + a * 4, 4);
                std::memcpy(&v, r + b * 4, 4);
                return ((u ^ v) & mask) == 0;
            };
            int run = 1;
            if (bpp == 4) {
                // Limited to the rest of the row and to 128 pixels, the most a packet can hold.
                // SameRun compares whole four-byte pixels, so it serves only the 32-bit case.
                run += SameRun(r + x * 4, std::min(s.width - x, 128));
            } else {
                while (x + run < s.width && run < 128 && same(x, x + run)) ++run;
            }
            // Even two equal pixels pay off: at 24 bits a run packet takes 4 bytes against 6 for
            // the bare pixels.
            if (run >= 2) {
                *o++ = uint8_t(0x80 | (run - 1));
                pix(r + x * 4);
                x += run;
                continue;
            }
            int lit = 1;
            if (bpp == 4) {
                // The literal stops just before a pixel that equals its follower, leaving that
                // pair to the next run packet. A row A B C C C becomes a literal of two (0x01 A B)
                // and a run of three (0x82 C).
                lit = FirstPair(r, x, std::min(s.width, x + 128), s.width) - x;
            } else {
                while (x + lit < s.width && lit < 128 && !(x + lit + 1 < s.width && same(x + lit, x + lit + 1)))
                    ++lit;
            }
            *o++ = uint8_t(lit - 1);
            for (int i = 0; i < lit; ++i) pix(r + (x + i) * 4);
            x += lit;
        }
    }
    // Cuts the worst-case buffer to the bytes really written.
    out.resize(size_t(o - out.data()));
    return KV_OK;
}

namespace {
struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed open needs no special care.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Size of an open regular file; -1 when it cannot be told or the name is not
// a regular file (a directory, a device), whose reported sizes mean nothing.
int64_t SizeOf(std::FILE* f) {
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
    struct stat st;
    // Asks about the open stream, not the path, so the size belongs to the very file that will be
    // read.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
#endif
    return int64_t(st.st_size);
}
}  // namespace

int ReadFilePrefix(const char* path, size_t maxBytes, std::vector<uint8_t>& out, uint64_t& fileSize) {
    FilePtr f(std::fopen(path, "rb"));
    if (!f) return KV_ERR_OPEN;
    // Has to come before any read on the stream. With buffering off, the single large read does
    // not go through a stdio buffer first.
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    int64_t n = SizeOf(f.get());
    if (n < 0) return KV_ERR_OPEN;
    // Set before the memory and read steps, so the caller has the real size even when one of those
    // fails.
    fileSize = uint64_t(n);
    size_t want = size_t(std::min<uint64_t>(fileSize, maxBytes));
    // A size that no buffer can hold (a huge file, or a directory whose size
    // reads as the largest offset) is refused, not thrown.
    try {
        out.resize(want);
    } catch (const std::exception&) {
        out.clear();
        return KV_ERR_MEMORY;
    }
    // A short read, for instance when the file shrank after its size was taken, counts as a
    // failure; out then keeps its full length and its contents should not be used.
    if (want && std::fread(out.data(), 1, want, f.get()) != want) return KV_ERR_OPEN;
    return KV_OK;
}

int ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
    uint64_t size = 0;
    // With SIZE_MAX as the limit, the smaller value is the file's own size; the size returned
    // separately is dropped, since out.size() gives it.
    return ReadFilePrefix(path, SIZE_MAX, out, size);
}

int WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes) {
    std::random_device rd;
    // Placed beside the destination so that the final rename stays on one file system; the random
    // suffix makes it unlikely that two writers pick the same name.
    std::string tmp = std::string(path) + ".tmp" + std::to_string(rd() % 1000000);
    {
        FilePtr f(std::fopen(tmp.c_str(), "wb"));
        if (!f) return KV_ERR_WRITE;
        std::setvbuf(f.get(), nullptr, _IONBF, 0);
        bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
        // The flush is the left operand so that it runs even after a failed write, and its result
        // is combined with the earlier one.
        ok = std::fflush(f.get()) == 0 && ok;
        // Closing can report a late write error, so it is checked. release() gives up ownership
        // first, otherwise the deleter would close the stream a second time.
        if (std::fclose(f.release()) != 0) ok = false;
        if (!ok) {
            std::remove(tmp.c_str());
            return KV_ERR_WRITE;
        }
    }
    std::error_code ec;
    // Runs after the stream is closed, as Windows refuses to rename a file held open this way. It
    // replaces an existing file, and the error code form reports failure instead of throwing.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        return KV_ERR_WRITE;
    }
    return KV_OK;
}

std::string ExtensionOf(const char* path) {
    std::string p = path ? path : "";
    size_t dot = p.find_last_of('.');
    size_t sep = p.find_last_of("/\\");
    // A dot before the last separator belongs to a directory name: "a.b/file" has its dot at 1 and
    // its separator at 3, so there is no extension.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
    std::string e = p.substr(dot + 1);
    // The cast matters for bytes above 127, which may be negative as char and are not valid
    // arguments to tolower.
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

}  // namespace kv
