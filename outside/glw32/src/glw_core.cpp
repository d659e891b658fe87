#include "glw_core.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

namespace glw {
namespace {

// Big-endian reads with the bounds checked by the caller's span.
struct Span {
    const uint8_t* p;
    size_t n;
    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    uint8_t u8(size_t off) const { return p[off]; }
    uint16_t u16(size_t off) const { return uint16_t(p[off] << 8 | p[off + 1]); }
    uint32_t u32(size_t off) const {
        return uint32_t(p[off]) << 24 | uint32_t(p[off + 1]) << 16 | uint32_t(p[off + 2]) << 8 | p[off + 3];
    }
};

// Finds a table of the font whose table directory starts at dir.
bool findTable(const Span& s, size_t dir, uint32_t tag, size_t& off, size_t& len) {
    if (!s.has(dir, 12)) return false;
    unsigned count = s.u16(dir + 4);
    if (!s.has(dir + 12, size_t(count) * 16)) return false;
    for (unsigned i = 0; i < count; ++i) {
        size_t e = dir + 12 + size_t(i) * 16;
        if (s.u32(e) != tag) continue;
        off = s.u32(e + 8);
        len = s.u32(e + 12);
        return s.has(off, len);
    }
    return false;
}

constexpr uint32_t tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

// A name record's text as 8-bit text: UTF-16BE (Windows platform) keeps the
// code when it fits a byte and becomes '?' otherwise; Mac Roman keeps ASCII.
std::string nameText(const Span& s, size_t off, size_t len, bool utf16) {
    std::string r;
    if (utf16) {
        for (size_t i = 0; i + 1 < len; i += 2) {
            uint16_t c = s.u16(off + i);
            r.push_back(c < 256 ? char(c) : '?');
        }
    } else {
        for (size_t i = 0; i < len; ++i) {
            uint8_t c = s.p[off + i];
            r.push_back(c < 128 ? char(c) : '?');
        }
    }
    while (!r.empty() && r.back() == 0) r.pop_back();
    return r;
}

// Reads name ids 1 and 2, preferring Windows English, then any Windows
// Unicode record, then Macintosh Roman.
void readNames(const Span& s, size_t off, size_t len, FaceInfo& f) {
    Span t{s.p + off, len};
    if (!t.has(0, 6)) return;
    unsigned count = t.u16(2);
    size_t strings = t.u16(4);
    if (!t.has(6, size_t(count) * 12)) return;
    int best[3] = {-1, -1, -1};  // score per name id 0..2
    std::string text[3];
    for (unsigned i = 0; i < count; ++i) {
        size_t r = 6 + size_t(i) * 12;
        unsigned platform = t.u16(r), encoding = t.u16(r + 2), lang = t.u16(r + 4), id = t.u16(r + 6);
        size_t slen = t.u16(r + 8), soff = strings + t.u16(r + 10);
        if (id < 1 || id > 2 || !t.has(soff, slen)) continue;
        int score = -1;
        bool utf16 = false;
        if (platform == 3 && (encoding == 1 || encoding == 0)) {
            score = lang == 0x409 ? 3 : 2;
            utf16 = true;
        } else if (platform == 1 && encoding == 0) {
            score = lang == 0 ? 1 : 0;
        }
        if (score <= best[id]) continue;
        std::string v = nameText(t, soff, slen, utf16);
        if (v.empty()) continue;
        best[id] = score;
        text[id] = v;
    }
    f.family = text[1];
    f.subfamily = text[2];
}

bool readFace(const Span& s, size_t dir, FaceInfo& f) {
    size_t off, len;
    if (!findTable(s, dir, tag('n', 'a', 'm', 'e'), off, len)) return false;
    readNames(s, off, len, f);
    if (f.family.empty()) return false;
    // Outlines must be TrueType ('glyf'): the native outline layout needs them.
    size_t goff, glen;
    if (!findTable(s, dir, tag('g', 'l', 'y', 'f'), goff, glen)) return false;
    if (findTable(s, dir, tag('O', 'S', '/', '2'), off, len) && len >= 64) {
        f.weight = s.u16(off + 4);
        uint16_t sel = s.u16(off + 62);
        f.italic = (sel & 0x01) != 0;
        f.bold = (sel & 0x20) != 0;
        // The classification numbers: Latin text, a sans-serif style (11-13), a
        // proportion that is neither condensed (6, 8) nor monospaced (9).
        const uint8_t family = s.u8(off + 32), serif = s.u8(off + 33), proportion = s.u8(off + 35);
        f.plainSans = family == 2 && serif >= 11 && serif <= 13 && proportion >= 2 && proportion <= 5 &&
                      !f.italic && !f.bold && f.weight >= 400 && f.weight < 600;
    } else if (findTable(s, dir, tag('h', 'e', 'a', 'd'), off, len) && len >= 46) {
        uint16_t mac = s.u16(off + 44);
        f.bold = (mac & 1) != 0;
        f.italic = (mac & 2) != 0;
        f.weight = f.bold ? 700 : 400;
    }
    return true;
}

}  // namespace

std::vector<FaceInfo> ReadFaces(const uint8_t* data, size_t size, bool* ok) {
    std::vector<FaceInfo> faces;
    Span s{data, data ? size : 0};
    bool good = false;
    if (s.has(0, 12)) {
        uint32_t t = s.u32(0);
        if (t == tag('t', 't', 'c', 'f')) {
            uint32_t n = s.u32(8);
            if (n > 0 && n <= 256 && s.has(12, size_t(n) * 4)) {
                good = true;
                for (uint32_t i = 0; i < n; ++i) {
                    FaceInfo f;
                    if (readFace(s, s.u32(12 + i * 4), f)) faces.push_back(f);
                }
            }
        } else if (t == 0x00010000u || t == tag('t', 'r', 'u', 'e')) {
            FaceInfo f;
            if (readFace(s, 0, f)) {
                faces.push_back(f);
                good = true;
            }
        }
    }
    if (ok) *ok = good && !faces.empty();
    return faces;
}

namespace {

// Up to 8 bytes of a row as one word, the first pixel in the top bit.
uint64_t wordAt(const uint8_t* p, int bytes) {
    uint64_t w = 0;
    for (int i = 0; i < bytes; ++i) w |= uint64_t(p[i]) << (56 - 8 * i);
    return w;
}
uint64_t wholeWordAt(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w;
}

uint64_t topBits(int count) { return count <= 0 ? 0 : ~uint64_t(0) << (64 - count); }

}  // namespace

bool BitmapToRuns(const uint8_t* bits, size_t bytes, int width, int rows, std::vector<uint16_t>& runs) {
    if (width < 0 || rows < 0) return false;
    size_t stride = size_t(BitmapStride(width));
    if (rows > 0 && width > 0 && (!bits || bytes < stride * size_t(rows))) return false;
    // 64 pixels at a time: a word all of the current colour only lengthens the
    // run; in a mixed one each change is found by counting leading zeros of
    // the pixels that differ from the current colour.
    const int words = width >> 6, rest = width & 63;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = bits + stride * size_t(y);
        uint64_t flip = 0;  // all ones while in ink
        int len = 0;
        auto scan = [&](uint64_t pixels, int count) {
            // The top count bits of differ are 1 where a pixel changes colour.
            uint64_t differ = (pixels ^ flip) & topBits(count);
            while (differ) {
                const int same = std::countl_zero(differ);
                runs.push_back(uint16_t(len + same));
                len = 0;
                count -= same;
                flip = ~flip;
                // Past the pixels counted, what differs from the new colour.
                differ = ~(differ << same) & topBits(count);
            }
            len += count;
        };
        for (int k = 0; k < words; ++k) {
            const uint64_t w = wholeWordAt(row + 8 * k);
            if (w == flip) len += 64;
            else scan(w, 64);
        }
        if (rest) scan(wordAt(row + 8 * words, (rest + 7) / 8), rest);
        runs.push_back(uint16_t(len));
    }
    return true;
}

uint32_t VerticalFormOf(uint32_t c) {
    // Unicode's vertical presentation forms of common east-asian punctuation.
    static const uint32_t table[][2] = {
        {0x2014, 0xFE31}, {0x2013, 0xFE32}, {0x2025, 0xFE30}, {0x2026, 0xFE19}, {0x3001, 0xFE11},
        {0x3002, 0xFE12}, {0x3008, 0xFE3F}, {0x3009, 0xFE40}, {0x300A, 0xFE3D}, {0x300B, 0xFE3E},
        {0x300C, 0xFE41}, {0x300D, 0xFE42}, {0x300E, 0xFE43}, {0x300F, 0xFE44}, {0x3010, 0xFE3B},
        {0x3011, 0xFE3C}, {0x3014, 0xFE39}, {0x3015, 0xFE3A}, {0x3016, 0xFE17}, {0x3017, 0xFE18},
        {0xFF01, 0xFE15}, {0xFF08, 0xFE35}, {0xFF09, 0xFE36}, {0xFF0C, 0xFE10}, {0xFF1A, 0xFE13},
        {0xFF1B, 0xFE14}, {0xFF1F, 0xFE16}, {0xFF3B, 0xFE47}, {0xFF3D, 0xFE48}, {0xFF3F, 0xFE33},
        {0xFF5B, 0xFE37}, {0xFF5D, 0xFE38},
    };
    for (auto& e : table)
        if (e[0] == c) return e[1];
    return 0;
}

bool BreaksAnywhere(uint32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||   // hangul jamo
           (c >= 0x2E80 && c <= 0x9FFF) ||   // CJK radicals, kana, ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||   // hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF);     // full-width and half-width forms
}

bool NameEqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

int16_t AdvanceForRecord(int units) {
    long v = (long(units) * 96 + (units >= 0 ? 12 : -12)) / 25;
    return int16_t(std::clamp(v, -32768L, 32767L));
}

}  // namespace glw
