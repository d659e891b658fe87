// The rendered picture: row decoding, placement of stills, rolls and crawls,
// area-weighted resampling and bitmaps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "relay_core.h"

namespace relay {

namespace {

inline uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr int kHistoryStart = 3954;
constexpr int kHistoryReset = 3812;

}  // namespace

uint32_t Blend(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    uint32_t b = d >> 24;
    uint32_t dd = (a * b + 255) >> 8;
    uint32_t outA = a + b - dd;
    uint32_t e = a * 255 / outA;
    if (e == 255) return s;
    uint32_t r = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        r |= (((sc * e + dc * (255 - e) + 127) >> 8) & 0xFF) << shift;
    }
    return r;
}

RowDecoder::RowDecoder() { Reset(nullptr, nullptr, 0); }

void RowDecoder::Reset(const uint8_t* rows, const uint8_t* end, int width) {
    std::memset(hist_, 0, sizeof hist_);
    top_ = kHistoryStart;
    cur_ = 0;
    src_ = rows;
    end_ = end;
    width_ = width;
    for (int k = 0; k < 128; ++k) runs_[k] = static_cast<uint32_t>(k);
    runs_[0] = static_cast<uint32_t>(width);
    runs_[1] = 512;
    runs_[2] = 256;
    runs_[3] = 128;
}

bool RowDecoder::Decode(uint32_t* out) { return row<0>(out); }
bool RowDecoder::DecodeKeep(uint32_t* out) { return row<1>(out); }
bool RowDecoder::Skip() { return row<2>(nullptr); }

// Mode 0 writes every pixel, 1 leaves the pixels of colour-0 runs, 2 writes nothing.
// While at least 11 bytes remain (a slot byte and the operands of both its codes)
// the codes are taken without bounds checks; the rest of the data is read checked.
template <int Mode>
bool RowDecoder::row(uint32_t* out) {
    const int w = width_;
    int top = top_;
    if (top < w) top = kHistoryReset;
    uint32_t* const h = hist_;
    uint32_t cur = cur_;
    const uint8_t* s = src_;
    const uint8_t* const e = end_;
    int x = 0;
    // One code; false when the data ends inside it (checked form only).
    auto code = [&](uint32_t c, bool checked) __attribute__((always_inline)) -> bool {
        if (c < 14) {
            cur = h[top + c];
            if (Mode != 2) out[x] = cur;
            ++x;
            return true;
        }
        if (c == 14) {
            if (checked && s >= e) return false;
            const uint32_t k = *s++;
            if (k & 0x80u) {
                int n = static_cast<int>(runs_[k & 0x7Fu]);
                if (n > w - x) n = w - x;
                if (Mode == 0 || (Mode == 1 && cur != 0)) std::fill_n(out + x, n, cur);
                x += n;
            } else {
                const uint32_t v = h[top + 14 + k];
                h[top + 14 + k] = h[top + 15 + k];
                h[--top] = v;
                cur = v;
                if (Mode != 2) out[x] = cur;
                ++x;
            }
            return true;
        }
        if (checked && e - s < 4) return false;
        cur = u32(s);
        s += 4;
        h[--top] = cur;
        if (Mode != 2) out[x] = cur;
        ++x;
        return true;
    };
    while (x < w && e - s >= 11) {
        const uint32_t slot = *s++;
        code(slot >> 4, false);
        if (x < w) code(slot & 15u, false);
    }
    while (x < w) {
        if (s >= e) return false;
        const uint32_t slot = *s++;
        if (!code(slot >> 4, true)) return false;
        if (x < w && !code(slot & 15u, true)) return false;
    }
    top_ = top;
    cur_ = cur;
    src_ = s;
    return true;
}

namespace {

// A place to draw: rows in formulas (`rows`), rows that exist (`alloc`).
struct Canvas {
    uint8_t* base;
    int width;
    int rows;
    int alloc;
    ptrdiff_t pitch;
    bool bottomUp;
    bool composite;
    uint32_t* row(int r) const {
        int m = bottomUp ? alloc - 1 - r : r;
        return reinterpret_cast<uint32_t*>(base + m * pitch);
    }
    bool hasRow(int r) const { return r >= 0 && r < alloc; }
};

void put(uint32_t* dst, const uint32_t* src, int n, bool composite) {
    if (!composite) {
        std::memcpy(dst, src, size_t(n) * 4);
        return;
    }
    for (int i = 0; i < n; ++i) dst[i] = Blend(src[i], dst[i]);
}

// Places the decoded row's columns [from, from + n) at canvas column col of row r.
void place(const Canvas& c, int r, const uint32_t* decoded, int from, int n, int64_t col) {
    if (!c.hasRow(r) || n <= 0) return;
    int64_t lo = col, hi = col + n;
    if (lo < 0) lo = 0;
    if (hi > c.width) hi = c.width;
    if (lo >= hi) return;
    put(c.row(r) + lo, decoded + from + (lo - col), static_cast<int>(hi - lo), c.composite);
}

// Clamps a position to a range wide enough for any placement (cut to the destination).
double clampPos(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// cleared: the canvas rows were cleared first (direct drawing without composite).
bool drawStill(RowDecoder& dec, const RenderedInfo& info, const Canvas& c, std::vector<uint32_t>& scratch,
               bool cleared) {
    const int rw = info.rowWidth;
    const int offset = (c.width - rw) / 2;
    const bool inside = offset >= 0 && offset + rw <= c.width;
    const int n = info.rows < c.rows ? info.rows : c.rows;
    for (int r = 0; r < n; ++r) {
        if (!c.hasRow(r)) break;
        if (inside && !c.composite) {
            // A row the still covers whole is written whole; otherwise colour-0
            // runs leave the cleared pixels.
            bool ok = cleared || rw != c.width ? dec.DecodeKeep(c.row(r) + offset) : dec.Decode(c.row(r) + offset);
            if (!ok) return false;
            continue;
        }
        if (!dec.Decode(scratch.data())) return false;
        place(c, r, scratch.data(), 0, rw, offset);
    }
    return true;
}

bool drawRoll(RowDecoder& dec, const RenderedInfo& info, const Canvas& c, std::vector<uint32_t>& scratch, double x,
              double y, uint32_t flags, bool sub, double* shift) {
    const int rows = info.rows;
    if (rows == 0) return true;
    double Y;
    if (flags & kRollPositionMode)
        Y = x * (y / rows) * 2;
    else
        Y = y > 0 ? x * rows / y - c.rows : -double(c.rows);
    if (!std::isfinite(Y) || Y >= rows || Y <= -double(c.rows) - 1) return true;
    int skip = 0, start = 0, n;
    double frac = 0;
    if (Y >= 0) {
        skip = static_cast<int>(std::floor(Y));
        frac = Y - skip;
        n = rows - skip < c.rows ? rows - skip : c.rows;
        if (sub && frac > 0) ++n;  // one more row for the shifted window
    } else {
        double a = -Y;
        start = static_cast<int>(std::floor(a));
        frac = a - start;
        if (sub && frac > 0) {
            // Content that starts frac below row `start` is drawn one row lower
            // and read (1 - frac) rows further down.
            ++start;
            frac = 1 - frac;
        } else {
            frac = 0;
        }
        n = rows < c.rows - start ? rows : c.rows - start;
        if (sub && frac > 0) ++n;
    }
    if (sub) *shift = frac;
    if (n > rows - skip) n = rows - skip;
    for (int i = 0; i < skip; ++i)
        if (!dec.Skip()) return false;
    for (int i = 0; i < n; ++i) {
        int r = start + i;
        if (!c.hasRow(r)) break;
        if (!dec.Decode(scratch.data())) return false;
        place(c, r, scratch.data(), 0, info.rowWidth, 0);
    }
    return true;
}

bool drawCrawl(RowDecoder& dec, const RenderedInfo& info, const PageInfo* page, int pageH, const Canvas& c,
               std::vector<uint32_t>& scratch, double x, double y) {
    const auto& segs = info.segments;
    if (segs.empty()) return true;
    const int ov = info.overlap;
    const double total = double(info.crawlTotal);
    double X = (y > 0 ? x * total / y : 0) - c.width;
    if (!std::isfinite(X)) return true;
    X = clampPos(X, -double(c.width) - 2, total + 2);
    const int h = info.stripHeight;
    int64_t stripRow;
    if (info.marked) {
        stripRow = info.markedPos;
    } else {
        int64_t pos = page && page->present ? page->crawlPos : info.defaultPos;
        int64_t lim = int64_t(pageH) - h;
        stripRow = pos < lim ? pos : lim;
    }
    stripRow &= ~int64_t(1);

    int64_t sc = 0;
    size_t first = 0;
    int64_t firstSrc;
    if (X < 0) {
        sc = static_cast<int64_t>(std::floor(-X));
        firstSrc = segs[0].start;
    } else {
        int64_t fx = static_cast<int64_t>(std::floor(X));
        int64_t sum = 0;
        size_t s = 0;
        for (; s < segs.size(); ++s) {
            int64_t span = segs[s].width > ov ? segs[s].width - ov : 0;
            if (fx < sum + span) break;
            sum += span;
        }
        if (s == segs.size()) return true;  // beyond the strip's end
        first = s;
        firstSrc = segs[s].start + (fx - sum);
    }
    int64_t left = c.width - sc;
    const bool rtl = info.direction == 2;
    int cursor = 0;
    for (size_t s = first; s < segs.size() && left > 0; ++s) {
        const Segment g = segs[s];
        const int64_t end = int64_t(g.start) + (g.width > ov ? g.width - ov : 0);
        const int64_t src0 = s == first ? firstSrc : g.start;
        int64_t n = end - src0;
        if (n > left) n = left;
        if (n <= 0) continue;
        // Right to left: the segment's last columns go to the right-most free columns.
        const int64_t from = rtl ? end - (src0 - g.start) - n : src0;
        const int64_t col = rtl ? c.width - sc - n : sc;
        const int64_t rowBase = int64_t(info.defaultPos) + int64_t(s) * h;
        int64_t r0 = rowBase < 0 ? 0 : rowBase;
        int64_t r1 = rowBase + h;
        if (r1 > info.rows) r1 = info.rows;
        for (int64_t r = r0; r < r1; ++r) {
            while (cursor < r) {
                if (!dec.Skip()) return false;
                ++cursor;
            }
            if (!dec.Decode(scratch.data())) return false;
            ++cursor;
            int64_t screenRow = stripRow + (r - rowBase);
            if (screenRow >= 0 && screenRow < c.alloc)
                place(c, static_cast<int>(screenRow), scratch.data(), static_cast<int>(from), static_cast<int>(n), col);
        }
        sc += n;
        left -= n;
    }
    return true;
}

// value x weight for the 63-step weights, built once.
struct ProductTable {
    uint16_t v[64][256];
    ProductTable() {
        for (int w = 0; w < 64; ++w)
            for (int x = 0; x < 256; ++x) v[w][x] = static_cast<uint16_t>(w * x);
    }
};
const ProductTable& products() {
    static const ProductTable t;
    return t;
}

// The 63-step weights of one axis: output i covers source units [i*src, (i+1)*src)
// where each source cell counts dst units; a cell's share is its overlap x 63 / src,
// the last share takes what remains of the 63.
struct Taps {
    std::vector<int> first;      // first source cell of each output
    std::vector<int> offset;     // start of its weights in w (count = offset[i+1] - offset[i])
    std::vector<uint8_t> w;
    int maxCount = 0;
};

void buildTaps(int64_t srcCells, int64_t dstCells, int64_t shiftUnits, Taps& t) {
    t.first.resize(size_t(dstCells));
    t.offset.assign(size_t(dstCells) + 1, 0);
    t.w.clear();
    for (int64_t i = 0; i < dstCells; ++i) {
        int64_t u0 = i * srcCells + shiftUnits, u1 = u0 + srcCells;
        int64_t s = u0 / dstCells;
        t.first[size_t(i)] = static_cast<int>(s);
        t.offset[size_t(i)] = static_cast<int>(t.w.size());
        int used = 0;
        for (; s * dstCells < u1; ++s) {
            int64_t lo = s * dstCells > u0 ? s * dstCells : u0;
            int64_t hi = (s + 1) * dstCells < u1 ? (s + 1) * dstCells : u1;
            bool last = (s + 1) * dstCells >= u1;
            int share = last ? 63 - used : static_cast<int>((hi - lo) * 63 / srcCells);
            if (share < 0) share = 0;
            used += share;
            t.w.push_back(static_cast<uint8_t>(share));
        }
        int n = static_cast<int>(t.w.size()) - t.offset[size_t(i)];
        if (n > t.maxCount) t.maxCount = n;
    }
    t.offset[size_t(dstCells)] = static_cast<int>(t.w.size());
}

// Sums of 63 x 63 weights back to 0-255: scaled by 257 and divided by 249 x 4096,
// which is a division by 3969 to within 0.013 %.
inline uint32_t normalise(uint32_t sum) {
    uint32_t v = static_cast<uint32_t>((uint64_t(sum) * 257 + 509952) / 1019904);
    return v > 255 ? 255 : v;
}

bool resample(const std::vector<uint32_t>& src, int W, int H, int srcAlloc, double shift, const Canvas& dst,
              uint32_t flags) {
    const int BW = dst.width, BH = dst.alloc;
    const bool odd = flags & kFieldOdd, even = flags & kFieldEven;
    const int64_t shiftUnits = static_cast<int64_t>(std::llround(shift * BH));
    if (W == BW && H == BH && shiftUnits == 0) {
        // Same size: one field's rows to consecutive buffer rows.
        int startRow = odd ? 1 : 0;
        for (int r = 0; r < BH / 2; ++r) {
            int sr = startRow + 2 * r;
            if (sr >= srcAlloc) break;
            put(dst.row(r), src.data() + size_t(sr) * W, W, dst.composite);
        }
        return true;
    }
    Taps v, hz;
    buildTaps(H, BH, shiftUnits, v);
    buildTaps(W, BW, 0, hz);
    const ProductTable& P = products();
    // Source rows reduced horizontally (through the product table), kept in a ring
    // long enough for one output row's taps: each source row is reduced once.
    const int ring = v.maxCount + 1;
    std::vector<uint32_t> reduced(size_t(ring) * BW * 4);
    std::vector<int> ringRow(size_t(ring), INT32_MIN);
    auto reducedRow = [&](int sy) -> const uint32_t* {
        int slot = sy % ring;
        uint32_t* r = reduced.data() + size_t(slot) * BW * 4;
        if (ringRow[size_t(slot)] == sy) return r;
        ringRow[size_t(slot)] = sy;
        const uint32_t* row = src.data() + size_t(sy) * W;
        for (int ox = 0; ox < BW; ++ox) {
            const int f = hz.first[size_t(ox)];
            const int o0 = hz.offset[size_t(ox)], o1 = hz.offset[size_t(ox) + 1];
            uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int k = o0; k < o1; ++k) {
                int sx = f + (k - o0);
                if (sx >= W) break;
                const uint16_t* pw = P.v[hz.w[size_t(k)]];
                uint32_t p = row[sx];
                s0 += pw[p & 0xFF];
                s1 += pw[(p >> 8) & 0xFF];
                s2 += pw[(p >> 16) & 0xFF];
                s3 += pw[p >> 24];
            }
            r[4 * ox] = s0;
            r[4 * ox + 1] = s1;
            r[4 * ox + 2] = s2;
            r[4 * ox + 3] = s3;
        }
        return r;
    };
    std::vector<uint32_t> acc(size_t(BW) * 4);
    std::vector<uint32_t> out(static_cast<size_t>(BW));
    for (int oy = 0; oy < BH; ++oy) {
        if (odd && !(oy & 1)) continue;
        if (even && !odd && (oy & 1)) continue;
        std::fill(acc.begin(), acc.end(), 0u);
        const int f = v.first[size_t(oy)];
        const int o0 = v.offset[size_t(oy)], o1 = v.offset[size_t(oy) + 1];
        for (int k = o0; k < o1; ++k) {
            int sy = f + (k - o0);
            uint32_t w = v.w[size_t(k)];
            if (sy < 0 || sy >= srcAlloc || w == 0) continue;
            const uint32_t* r = reducedRow(sy);
            uint32_t* a = acc.data();
            for (int i = 0; i < BW * 4; ++i) a[i] += r[i] * w;
        }
        const uint32_t* a = acc.data();
        for (int ox = 0; ox < BW; ++ox, a += 4)
            out[size_t(ox)] = normalise(a[0]) | (normalise(a[1]) << 8) | (normalise(a[2]) << 16) | (normalise(a[3]) << 24);
        put(dst.row(oy), out.data(), BW, dst.composite);
    }
    return true;
}

}  // namespace

int Render(const PageInfo* page, const uint8_t* rendered, size_t len, const Target& t, double x, double y,
           uint32_t flags) {
    RenderedInfo info;
    if (!ReadRendered(rendered, len, &info)) return 0;
    if (info.kind != 200 && info.kind != 201 && info.kind != 202) return 0;
    if (!t.pixels || t.width <= 0 || t.height == 0 || t.height == INT32_MIN) return 0;
    const int BW = t.width;
    const int BH = t.height < 0 ? -t.height : t.height;
    const int64_t pitch = t.pitch ? t.pitch : int64_t(BW) * 4;
    if (pitch < int64_t(BW) * 4) return 0;
    int W = BW, H = BH;
    if (page && page->present && page->width && page->height) {
        W = page->width;
        H = page->height;
    }
    const bool sub = (flags & kSubPixel) && info.kind != 200;
    const bool temp = (flags & (kFieldOdd | kFieldEven)) || sub || BW != W || BH != H;

    // A temporary picture larger than 2^25 pixels (128 MiB, a page of 4096 x 8064)
    // is refused.
    if (temp && uint64_t(W) * (uint64_t(H) + 128) > (uint64_t(1) << 25)) return 0;
    try {
        RowDecoder* dec = new RowDecoder();
        std::unique_ptr<RowDecoder> own(dec);
        dec->Reset(rendered + kRenderedHeader, rendered + len, info.rowWidth);
        std::vector<uint32_t> scratch(size_t(info.rowWidth) + 1);
        Canvas direct{reinterpret_cast<uint8_t*>(t.pixels), BW, BH, BH, static_cast<ptrdiff_t>(pitch), t.height < 0,
                      (flags & kComposite) != 0};
        // The temporary picture is kept between calls (the link is used from one
        // thread at a time), so that a new picture costs a clear, not fresh pages.
        static thread_local std::vector<uint32_t> buf;
        Canvas c = direct;
        if (temp) {
            buf.assign(size_t(W) * (size_t(H) + 128), 0u);
            c = Canvas{reinterpret_cast<uint8_t*>(buf.data()), W, H, H + 128, ptrdiff_t(W) * 4, false, false};
        }
        // Rows a still covers whole need no clearing.
        bool cleared = false;
        if (!temp && !direct.composite) {
            int from = info.kind == 200 && info.rowWidth == BW ? (info.rows < BH ? info.rows : BH) : 0;
            for (int r = from; r < BH; ++r) std::memset(direct.row(r), 0, size_t(BW) * 4);
            cleared = from == 0;
        }
        double shift = 0;
        bool ok;
        switch (info.kind) {
        case 200: ok = drawStill(*dec, info, c, scratch, cleared || temp); break;
        case 201: ok = drawRoll(*dec, info, c, scratch, x, y, flags, sub, &shift); break;
        default: ok = drawCrawl(*dec, info, page, H, c, scratch, x, y); break;
        }
        if (!ok) return 0;
        if (temp && !resample(buf, W, H, H + 128, shift, direct, flags)) return 0;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::vector<uint8_t> BuildBitmap(const uint8_t* rendered, size_t len, int* width, int* height) {
    std::vector<uint8_t> bmp;
    RenderedInfo info;
    if (!ReadRendered(rendered, len, &info)) return bmp;
    if (info.kind != 200 && info.kind != 201 && info.kind != 202) return bmp;
    uint64_t w = info.kind == 202 ? info.crawlTotal : info.rowWidth;
    uint64_t h = info.rows;
    // Every row of a nonzero width takes at least one byte: more rows than bytes
    // cannot decode, so no memory is taken for them.
    if (info.rowWidth && h > len - kRenderedHeader) return bmp;
    uint64_t bytes = 40 + w * h * 4;
    if (w > 0x7FFFFFFF || bytes > (uint64_t(1) << 31)) return bmp;
    try {
        bmp.assign(size_t(bytes), 0);
        auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bmp.data() + at, &v, 4); };
        put32(0, 40);
        put32(4, static_cast<uint32_t>(w));
        put32(8, static_cast<uint32_t>(h));
        bmp[12] = 1;   // planes
        bmp[14] = 32;  // bits per pixel
        uint32_t* px = reinterpret_cast<uint32_t*>(bmp.data() + 40);
        RowDecoder* dec = new RowDecoder();
        std::unique_ptr<RowDecoder> own(dec);
        dec->Reset(rendered + kRenderedHeader, rendered + len, info.rowWidth);
        std::vector<uint32_t> scratch(size_t(info.rowWidth) + 1);
        if (info.kind != 202) {
            for (uint64_t r = 0; r < h; ++r)
                if (!dec->Decode(px + r * w)) return {};
        } else {
            const int hs = info.stripHeight;
            const int ov = info.overlap;
            uint64_t colBase = 0;
            int row = 0;
            for (size_t s = 0; s < info.segments.size() && hs > 0; ++s) {
                const Segment g = info.segments[s];
                const int span = g.width > ov ? g.width - ov : 0;
                for (int i = 0; i < hs && row < info.rows; ++i, ++row) {
                    if (!dec->Decode(scratch.data())) return {};
                    uint64_t br = uint64_t(info.defaultPos) + i;
                    if (br < h && span > 0) std::memcpy(px + br * w + colBase, scratch.data() + g.start, size_t(span) * 4);
                }
                colBase += span;
            }
        }
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        return bmp;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace relay
