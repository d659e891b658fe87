// Recorder clip lines: the colour tables, the pixel and column pairs and the
// 8-bit run-length line coder.
#include <cmath>
#include <cstring>

#include "recorder_clip.h"

namespace {

// Scales 0..255 to 0..248 with rounding: 128 gives 125.
int u(int c) { return int(std::floor(c * 249.0 / 256.0 + 0.5)); }
// Cut toward zero and kept modulo 256, so a negative share wraps: c = 255 with -0.172486 gives
// -42, stored as 214.
uint8_t contribution(int c, double k) { return uint8_t(int8_t(int(u(c) * k))); }

// Counts the equal bytes after i, not b[i] itself: three equal bytes give 2.
int repeatsAfter(const uint8_t* b, int i, int n) {
    int r = 0;
    while (i + 1 + r < n && b[i + 1 + r] == b[i]) ++r;
    return r;
}

// Bytes from i while each differs from its successor.
int differing(const uint8_t* b, int i, int n) {
    int l = 0;
    while (i + l < n - 1 && b[i + l] != b[i + l + 1]) ++l;
    return l;
}

// Extends a literal over a lone pair, as breaking off for it would cost more packets, but stops
// before three equal bytes. For 1 2 2 3 4 4 4 it returns 4, leaving the 4s to be a run.
int literalLength(const uint8_t* b, int i, int n) {
    int l = differing(b, i, n);
    for (;;) {
        int at = i + l;
        bool pair = at + 1 < n && b[at] == b[at + 1] && (at + 2 >= n || b[at + 2] != b[at]);
        if (!pair) break;
        l += 2;
        int more = differing(b, i + l, n);
        // Another repeat follows the pair directly, so the literal ends here.
        if (more == 0) break;
        l += more;
    }
    // differing stops short of the last byte, which has no successor; a single byte left over
    // joins the literal.
    if (i + l == n - 1) ++l;
    return l;
}

}  // namespace

void RxBuildColorTables(RxColorTables* t) {
    for (int c = 0; c < 256; ++c) {
        t->yR[c] = contribution(c, 0.298822);
        t->yG[c] = contribution(c, 0.586816);
        t->yB[c] = contribution(c, 0.114363);
        t->cbR[c] = contribution(c, -0.172486);
        t->cbG[c] = contribution(c, -0.338721);
        t->cbB[c] = contribution(c, 0.511206);
        t->crR[c] = contribution(c, 0.511545);
        t->crG[c] = contribution(c, -0.428112);
        t->crB[c] = contribution(c, -0.083434);
        // Moves the sum into the output range: 0 gives 16 and 255 gives 235.
        t->yRange[c] = uint8_t(int(c * 220.0 / 256.0 + 16.5));
        t->cRange[c] = uint8_t(int(c * 225.0 / 256.0 + 16.5));
    }
    for (int c = 0; c < 256; ++c) {
        // Three sums share one word. Three bytes add up to at most 765, which needs 10 bits, so no
        // field carries into the next one.
        t->packedR[c] = uint32_t(t->yR[c]) | uint32_t(t->cbR[c]) << 11 | uint32_t(t->crR[c]) << 22;
        t->packedG[c] = uint32_t(t->yG[c]) | uint32_t(t->cbG[c]) << 11 | uint32_t(t->crG[c]) << 22;
        t->packedB[c] = uint32_t(t->yB[c]) | uint32_t(t->cbB[c]) << 11 | uint32_t(t->crB[c]) << 22;
    }
}

namespace {

// The samples of one pixel pair through the tables, the key folded into the
// low bits.
inline void encodePair(const RxColorTables* t, uint32_t p1, uint32_t p2, uint8_t* y1, uint8_t* y2, uint8_t* cb,
                       uint8_t* cr) {
    // The wrapped shares cancel out in the low 8 bits: for white, the Cb field is 214 + 172 + 126
    // = 512, which masks to 0 and is centred on 128 below.
    const uint32_t s1 = t->packedR[(p1 >> 16) & 255] + t->packedG[(p1 >> 8) & 255] + t->packedB[p1 & 255];
    const uint32_t s2 = t->packedR[(p2 >> 16) & 255] + t->packedG[(p2 >> 8) & 255] + t->packedB[p2 & 255];
    // Each pixel keeps the top four bits of its key: two go into its own luma, the next two into
    // cb for the first pixel and cr for the second. 0xB0 splits into 2 and 3.
    const unsigned a1 = p1 >> 24, a2 = p2 >> 24;
    const int Y1 = t->yRange[s1 & 255], Y2 = t->yRange[s2 & 255];
    const int Cb1 = t->cRange[((s1 >> 11) + 128) & 255], Cb2 = t->cRange[((s2 >> 11) + 128) & 255];
    const int Cr1 = t->cRange[((s1 >> 22) + 128) & 255], Cr2 = t->cRange[((s2 >> 22) + 128) & 255];
    *y1 = uint8_t((Y1 & 0xFC) | (a1 >> 6));
    *y2 = uint8_t((Y2 & 0xFC) | (a2 >> 6));
    *cb = uint8_t((((Cb1 + Cb2) >> 1) & 0xFC) | ((a1 >> 4) & 3));
    *cr = uint8_t((((Cr1 + Cr2) >> 1) & 0xFC) | ((a2 >> 4) & 3));
}

uint8_t* absolute(const uint8_t* b, int count, uint8_t* o) {
    *o++ = 0;
    *o++ = uint8_t(count);
    std::memcpy(o, b, size_t(count));
    o += count;
    // Padding keeps each packet an even number of bytes long.
    if (count & 1) *o++ = 0;
    return o;
}

}  // namespace

void RxEncodePixelPair(const RxColorTables* t, uint32_t p1, uint32_t p2, uint8_t* y1, uint8_t* y2, uint8_t* cb,
                       uint8_t* cr) {
    encodePair(t, p1, p2, y1, y2, cb, cr);
}

// The line holds width luma bytes, then half as many Cb and Cr bytes: for width 6, luma at 0-5, Cb
// at 6-8, Cr at 9-11.
void RxEncodeRow(const RxColorTables* t, const uint32_t* row, int width, uint8_t* line) {
    const int half = width / 2;
    for (int k = 0; k < half; ++k)
        encodePair(t, row[2 * k], row[2 * k + 1], &line[2 * k], &line[2 * k + 1], &line[width + k],
                   &line[width + half + k]);
}

// The stride counts pixels, not bytes; each output needs room for rows bytes.
void RxEncodeColumnPair(const RxColorTables* t, const uint32_t* column, int stride, int rows, uint8_t* yLeft,
                        uint8_t* cb, uint8_t* yRight, uint8_t* cr) {
    for (int r = 0; r < rows; ++r) {
        const uint32_t* p = column + size_t(r) * size_t(stride);
        encodePair(t, p[0], p[1], &yLeft[r], &yRight[r], &cb[r], &cr[r]);
    }
}

// Appends one line and its 0, 0 end: 1 2 2 3 4 4 4 becomes 0 4 1 2 2 3, then 3 4, then 0 0. An
// empty line adds nothing, not even the end.
void RxRle8EncodeLine(const uint8_t* b, int n, std::vector<uint8_t>& out) {
    if (n <= 0) return;
    // No packet takes more than two bytes for each byte it codes.
    const size_t start = out.size();
    out.resize(start + size_t(n) * 2 + 2);
    uint8_t* o = out.data() + start;
    for (int i = 0; i < n;) {
        int r = repeatsAfter(b, i, n);
        if (r >= 1) {
            int c = r + 1;
            // A count must fit one byte: 600 equal bytes go out as 255, 255 and 90.
            while (c > 255) {
                *o++ = 255;
                *o++ = b[i];
                i += 255;
                c -= 255;
            }
            *o++ = uint8_t(c);
            *o++ = b[i];
            i += c;
            continue;
        }
        int l = literalLength(b, i, n);
        while (l > 255) {
            o = absolute(b + i, 255, o);
            i += 255;
            l -= 255;
        }
        // After a zero, a 1 or 2 would not be read as a length, so one or two bytes go out as runs
        // of one.
        if (l <= 2) {
            for (int k = 0; k < l; ++k) {
                *o++ = 1;
                *o++ = b[i + k];
            }
        } else {
            o = absolute(b + i, l, o);
        }
        i += l;
    }
    *o++ = 0;
    *o++ = 0;
    out.resize(size_t(o - out.data()));
}
