// Writers of the two picture formats for tests, benchmarks and fuzz seeds, coded
// as the engine's export codes them, and small helpers around JRX.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace jrx_fixture {

// Builds page image files and recorder clips in memory for the readers to be tested with. Numbers
// go in lowest byte first, through helpers that need a buffer already long enough. A page image
// passes its rows in order through one coder, whose colour cache lives for the whole file; a
// recorder clip turns pixel pairs into luma and chroma bytes and packs each line as runs. Sizes
// and offsets that depend on the coded length are patched into the header once the data is
// written.
inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The colour-cache coder of page image files; its state carries over between rows.
struct PageCoder {
    uint32_t cache[4097] = {};  // one spare entry: the far-hit move reads one past
    // The search window is 142 entries, so at first it covers 3954 to 4095, the end of the cache.
    int top = 3954;

    // Codes are half-bytes, two to a byte, high half first. The byte for a pair is reserved in
    // slot before the operands of its codes are appended, so a reader meets the codes first.
    void row(const uint32_t* px, int width, std::vector<uint8_t>& out) {
        if (width == 0) return;
        // A pixel lowers top by at most one, so for widths up to 3812 it can't go below 0 within
        // the row. The old entries stay in place and can still match.
        if (top < width) top = 3812;
        int last = -1, pending = 0, count = 0;
        uint8_t acc = 0;
        size_t slot = out.size();
        out.push_back(0);
        auto put = [&](int nib) {
            acc = uint8_t((acc << 4) | nib);
            if (++count % 2 == 0) {
                out[slot] = acc;
                slot = out.size();
                out.push_back(0);
            }
        };
        auto flush = [&] {
            while (pending > 0) {
                if (pending <= 3) {
                    for (int k = 0; k < pending; ++k) put(last);
                    pending = 0;
                    break;
                }
                int b, used;
                // Up to 3 repeats go out as plain index codes above, which leaves 0x81 to 0x83
                // free for long runs. 600 pending in a row of 700 becomes 0x81 and then 0x80 + 88
                // = 0xD8.
                if (pending == width) b = 0x80, used = pending;
                else if (pending >= 512) b = 0x81, used = 512;
                else if (pending >= 256) b = 0x82, used = 256;
                else if (pending >= 128) b = 0x83, used = 128;
                else b = 0x80 + pending, used = pending;
                // Operands are appended before their code is put: the code may complete a pair and
                // reserve the next slot, which has to lie after them.
                out.push_back(uint8_t(b));
                put(14);
                pending -= used;
            }
        };
        for (int x = 0; x < width;) {
            uint32_t c = px[x];
            int i = 0;
            while (i < 142 && cache[top + i] != c) ++i;
            // Only a repeat of the index just written counts as a run. After a new colour or a far
            // hit last is -1, so the next equal pixel is first written as index 0.
            if (i < 14 && i == last) {
                int n = 0;
                while (x + n < width && px[x + n] == c) ++n;
                pending += n;
                x += n;
                continue;
            }
            flush();
            if (i < 14) {
                put(i);
                last = i;
            } else if (i < 142) {
                uint32_t e = cache[top + i];
                // The far hit moves to the front: with top 3954 and i 20, the colour goes to 3953,
                // entry 3974 takes that of 3975, and the byte is 6. Far hits and runs share code
                // 14; a byte below 0x80 means a far hit.
                --top;
                cache[top] = e;
                cache[top + 1 + i] = cache[top + 2 + i];
                out.push_back(uint8_t(i - 14));
                put(14);
                last = -1;
            } else {
                cache[--top] = c;
                for (int k = 0; k < 4; ++k) out.push_back(uint8_t(c >> (8 * k)));
                put(15);
                last = -1;
            }
            ++x;
        }
        flush();
        // An odd count pads the low half with 0. An even one leaves the reserved byte unused, and
        // as nothing follows it, it can be popped.
        if (count % 2) out[slot] = uint8_t(acc << 4);
        else out.pop_back();
    }
};

struct PageImageLayout {
    int type = 200;  // 200 still, 201 roll, 202 crawl
    int width = 0, rows = 0;
    int x = 0, y = 0;
    int direction = 0;
    int bands = 1;   // crawl: bands of rows / bands rows each
    int bandTop = 0;
    std::vector<uint16_t> lastColumn, firstColumn;  // crawl tables (default: whole rows)
};

// pixels: rows rows of width pixels, in the order they are written.
inline std::vector<uint8_t> PageImageFile(const PageImageLayout& s, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> f(50, 0);
    put16(f, 0, 0xBDEF);
    put16(f, 2, uint32_t(s.type));
    put16(f, 4, uint32_t(s.x));
    put16(f, 6, uint32_t(s.y));
    put16(f, 8, uint32_t(s.width));
    put16(f, 10, uint32_t(s.rows));
    f[19] = uint8_t(s.direction);
    PageCoder coder;
    for (int r = 0; r < s.rows; ++r) coder.row(&pixels[size_t(r) * size_t(s.width)], s.width, f);
    if (s.type == 200) {
        put16(f, 12, 0xFFFF);
        return f;
    }
    uint32_t trailer = uint32_t(f.size());
    put32(f, 14, trailer);
    size_t t = f.size();
    // 16384 bytes of cache, 4 for top and 4 left zero; the coder's spare entry is not stored.
    f.resize(t + 16392, 0);
    std::memcpy(&f[t], coder.cache, 16384);
    put32(f, t + 16384, uint32_t(coder.top));
    if (s.type == 202) {
        put16(f, 12, uint32_t(s.bands));
        put16(f, 22, uint32_t(s.rows / s.bands));
        put16(f, 26, 0x3333);
        put16(f, 28, uint32_t(s.bandTop));
        for (int b = 0; b < s.bands; ++b) {
            // The tables overwrite the start of the cache copy: with 3 bands the last columns lie
            // at t to t + 5 and the first columns at t + 6 to t + 11.
            put16(f, t + size_t(b) * 2, s.lastColumn.empty() ? uint32_t(s.width - 1) : s.lastColumn[size_t(b)]);
            put16(f, t + size_t(s.bands + b) * 2, s.firstColumn.empty() ? 0 : s.firstColumn[size_t(b)]);
        }
    }
    return f;
}

// Recorder clips: colour tables and line packets as the engine's export makes them.
struct RxTables {
    int8_t yr[256], yg[256], yb[256], cbr[256], cbg[256], cbb[256], crr[256], crg[256], crb[256];
    uint8_t yRange[256], cRange[256];
    // Narrowed through int, as the tables' writer does: values past 127 wrap.
    static int8_t s8(double v) { return int8_t(int(v)); }
    RxTables() {
        for (int c = 0; c < 256; ++c) {
            double u = std::floor(c * 249.0 / 256.0 + 0.5);
            yr[c] = s8(std::trunc(u * 0.298822)); yg[c] = s8(std::trunc(u * 0.586816)); yb[c] = s8(std::trunc(u * 0.114363));
            cbr[c] = s8(std::trunc(u * -0.172486)); cbg[c] = s8(std::trunc(u * -0.338721)); cbb[c] = s8(std::trunc(u * 0.511206));
            crr[c] = s8(std::trunc(u * 0.511545)); crg[c] = s8(std::trunc(u * -0.428112)); crb[c] = s8(std::trunc(u * -0.083434));
            yRange[c] = uint8_t(std::trunc(c * 220.0 / 256.0 + 16.5));
            cRange[c] = uint8_t(std::trunc(c * 225.0 / 256.0 + 16.5));
        }
    }
    void sample(uint32_t p, uint8_t& y, uint8_t& cb, uint8_t& cr) const {
        int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        // White has u = 248 and the parts 74, 145 and 28. 145 was stored as -111, so the sum is
        // -9; the cast to a byte brings back 247, which yRange maps to 228.
        y = yRange[uint8_t(yr[r] + yg[g] + yb[b])];
        cb = cRange[uint8_t(cbr[r] + cbg[g] + cbb[b] + 128)];
        cr = cRange[uint8_t(crr[r] + crg[g] + crb[b] + 128)];
    }
    // Y1, Y2, Cb, Cr of a pixel pair with the key in the low bits.
    void pair(uint32_t p1, uint32_t p2, uint8_t& y1, uint8_t& y2, uint8_t& cb, uint8_t& cr) const {
        uint8_t cb1, cr1, cb2, cr2;
        sample(p1, y1, cb1, cr1);
        sample(p2, y2, cb2, cr2);
        uint32_t a1 = p1 >> 24, a2 = p2 >> 24;
        // The key's top four bits are split, two into luma and two into chroma: a key of 0xB0 puts
        // 2 in y1 and 3 in cb.
        y1 = uint8_t((y1 & 0xFC) | (a1 >> 6));
        y2 = uint8_t((y2 & 0xFC) | (a2 >> 6));
        cb = uint8_t((((cb1 + cb2) >> 1) & 0xFC) | ((a1 >> 4) & 3));
        cr = uint8_t((((cr1 + cr2) >> 1) & 0xFC) | ((a2 >> 4) & 3));
    }
};

// Runs where bytes repeat, absolute stretches elsewhere, then the end of line.
inline void RxLine(const uint8_t* v, size_t n, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < n) {
        size_t r = 1;
        while (i + r < n && v[i + r] == v[i] && r < 255) ++r;
        if (r >= 2) {
            out.push_back(uint8_t(r));
            out.push_back(v[i]);
            i += r;
            continue;
        }
        size_t l = 1;
        while (i + l < n && l < 255 && !(i + l + 1 < n && v[i + l] == v[i + l + 1])) ++l;
        // A stretch of 1 would read as 0, 1, the end mark, so short ones go out as runs of one.
        // The bytes 5 5 7 8 9 become 2 5, then 0 3 7 8 9 0, then 0 0.
        if (l < 3) {
            for (size_t k = 0; k < l; ++k) { out.push_back(1); out.push_back(v[i + k]); }
        } else {
            out.push_back(0);
            out.push_back(uint8_t(l));
            out.insert(out.end(), v + i, v + i + l);
            if (l & 1) out.push_back(0);
        }
        i += l;
    }
    if (n) { out.push_back(0); out.push_back(0); }
}

// kind 16 still, 17 roll (rows), 18 crawl (columns); pixels: width x height.
inline std::vector<uint8_t> RecorderClip(int kind, int width, int height, const std::vector<uint32_t>& px) {
    static const RxTables t;
    std::vector<uint8_t> f(54, 0);
    f[0] = 'R';
    f[1] = 'X';
    put32(f, 10, 54);
    put32(f, 14, 40);
    put32(f, 18, uint32_t(width));
    put32(f, 22, uint32_t(height));
    put16(f, 26, 1);
    put16(f, 28, 0x1004);
    put32(f, 30, kind == 18 ? 17 : 1);
    put32(f, 38, uint32_t(kind));
    if (kind != 18) {
        // Width 16 puts Y at 0 to 15, Cb at 16 to 23 and Cr at 24 to 31. The width must be even,
        // as each step reads two pixels.
        std::vector<uint8_t> line(size_t(width) * 2);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; x += 2) {
                const uint32_t* p = &px[size_t(y) * size_t(width) + size_t(x)];
                t.pair(p[0], p[1], line[size_t(x)], line[size_t(x) + 1], line[size_t(width + x / 2)],
                       line[size_t(width + width / 2 + x / 2)]);
            }
            RxLine(line.data(), line.size(), f);
        }
    } else {
        const size_t n = static_cast<size_t>(height);
        std::vector<uint8_t> y1(n), y2(n), cb(n), cr(n);
        for (int x = 0; x < width; x += 2) {
            for (int y = 0; y < height; ++y) {
                const uint32_t* p = &px[size_t(y) * size_t(width) + size_t(x)];
                t.pair(p[0], p[1], y1[size_t(y)], y2[size_t(y)], cb[size_t(y)], cr[size_t(y)]);
            }
            for (auto* l : {&y1, &cb, &y2, &cr}) RxLine(l->data(), l->size(), f);
        }
    }
    f.insert(f.end(), {0, 1, 0, 0});
    put32(f, 34, uint32_t(f.size() - 54));
    put32(f, 2, uint32_t(f.size()));
    return f;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first, so the file is closed even after a short write, and its own failure
    // counts too.
    return std::fclose(f) == 0 && ok;
}

// A picture whose every row differs: useful to see which rows arrived.
inline std::vector<uint32_t> RowPattern(int width, int rows, uint32_t seed = 0) {
    std::vector<uint32_t> px(size_t(width) * size_t(rows));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            px[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | (uint32_t(y * 7 + seed) & 0xFFFF) << 8 | uint32_t((x / 16 + y + seed) & 0xFF);
    return px;
}

}  // namespace jrx_fixture
