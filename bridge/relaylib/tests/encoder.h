// A small encoder of rendered pictures for the tests: colour-history coding with
// random valid choices of near, far, new and run codes, and builders of
// rendered parts and title records around it.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace relay_test {

using Image = std::vector<uint32_t>;

// Stores the low 16 bits, low byte first, so -3 is written as FD FF. The two bytes must already
// exist in b.
inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Codes rows against a colour history that, together with the current colour, carries over from
// row to row. Rows of one picture must therefore go through one encoder in order, top first.
class Encoder {
public:
    // writerLike: the choices the page engine's writer makes (runs for repeats,
    // then near, far, new) instead of random valid ones.
    explicit Encoder(uint32_t seed, int width, bool writerLike = false)
        : rng_(seed), width_(width), writerLike_(writerLike) {
        // The window starts at 3954 at the latest and a far code reads one entry beyond its 142,
        // so the highest index used is 3954 + 142 = 4096.
        hist_.assign(4097, 0);
    }

    // Codes one row of width pixels, appending to out.
    void row(const uint32_t* px, std::vector<uint8_t>& out) {
        const int w = width_;
        // Each coded pixel lowers top_ by at most one, so starting with at least w entries keeps
        // it from going below 0. The entries are not moved: after the jump the window shows
        // whatever those slots hold.
        if (top_ < w) top_ = 3812;
        // Every row starts on a fresh byte; after an odd number of codes the last low nibble stays
        // 0.
        nibbles_ = 0;
        out_ = &out;
        int x = 0;
        while (x < w) {
            const uint32_t p = px[x];
            // Options that are valid here.
            int nearPos = -1, farPos = -1;
            // The first 14 entries can be named by the nibble itself, the other 128 need an
            // operand byte. The nearest match of each group is kept.
            for (int i = 0; i < 142; ++i)
                if (hist_[top_ + i] == p) {
                    if (i < 14) {
                        if (nearPos < 0) nearPos = i;
                    } else if (farPos < 0) {
                        farPos = i;
                    }
                }
            // A run repeats the current colour, which may come from the previous row. It starts as
            // 0, so a picture that opens with colour 0 can begin with a run.
            int runLen = 0;
            if (p == cur_)
                while (x + runLen < w && px[x + runLen] == p) ++runLen;
            std::vector<int> choices;
            if (nearPos >= 0) choices.push_back(0);
            if (farPos >= 0) choices.push_back(1);
            choices.push_back(2);  // new colour is always valid
            // Entered twice to make runs twice as likely as each other choice.
            if (runLen >= 4) choices.push_back(3), choices.push_back(3);
            int c = choices[rng_() % choices.size()];
            if (writerLike_) c = runLen >= 4 ? 3 : nearPos >= 0 ? 0 : farPos >= 0 ? 1 : 2;
            if (c == 0) {
                nibble(uint8_t(nearPos), {});
                cur_ = p;
                ++x;
            } else if (c == 1) {
                uint32_t v = hist_[top_ + farPos];
                // The far colour's slot takes the value of the entry behind it, and the colour
                // itself is pushed to the front. With farPos 20, entry 21 is copied over entry 20
                // and the operand is 6. A decoder has to make the same two changes to stay in
                // step.
                hist_[top_ + farPos] = hist_[top_ + farPos + 1];
                hist_[--top_] = v;
                // The operand lies between 0 and 127, which keeps it apart from run operands,
                // which start at 0x80.
                nibble(14, {uint8_t(farPos - 14)});
                cur_ = p;
                ++x;
            } else if (c == 2) {
                hist_[--top_] = p;
                nibble(15, {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)});
                cur_ = p;
                ++x;
            } else {
                // A run: the whole rest of the row, 512, 256, 128 or 4-127.
                std::vector<std::pair<uint8_t, int>> runs;
                if (x + runLen == w) runs.push_back({0x80, runLen});
                if (runLen >= 512) runs.push_back({0x81, 512});
                if (runLen >= 256) runs.push_back({0x82, 256});
                if (runLen >= 128) runs.push_back({0x83, 128});
                // Gives 4 up to the smaller of runLen and 127. Shorter runs are not coded, which
                // leaves 0x81 to 0x83 free for the fixed lengths.
                int n = 4 + int(rng_() % uint32_t((runLen < 127 ? runLen : 127) - 3));
                runs.push_back({uint8_t(0x80 + n), n});
                auto r = writerLike_ ? runs.front() : runs[rng_() % runs.size()];
                if (writerLike_ && x + runLen != w) {
                    // The largest piece that fits.
                    int m = runLen;
                    // A run of 700 inside a row becomes 512, then 128, then 60, coded as 0x81,
                    // 0x83 and 0xBC. A remainder below 4 falls back to single codes.
                    r = m >= 512 ? std::make_pair(uint8_t(0x81), 512)
                        : m >= 256 ? std::make_pair(uint8_t(0x82), 256)
                        : m >= 128 ? std::make_pair(uint8_t(0x83), 128)
                                   : std::make_pair(uint8_t(0x80 + m), m);
                }
                nibble(14, {r.first});
                // A run changes neither the history nor the current colour.
                x += r.first == 0x80 ? w - x : r.second;
            }
        }
    }

    // Forces the code for the next pixels (tests of exact byte streams).
    void setTop(int t) { top_ = t; }

private:
    // Two codes share a byte, high nibble first, and operands follow in code order. Ten pixels of
    // a new colour 0x11223344 in a writer-like row give FE 44 33 22 11 80: the run's nibble goes
    // back into the first byte and its operand goes to the end.
    void nibble(uint8_t n, std::vector<uint8_t> operands) {
        auto& o = *out_;
        if ((nibbles_ & 1) == 0) {
            slot_ = o.size();
            o.push_back(uint8_t(n << 4));
        } else {
            o[slot_] |= n;
        }
        ++nibbles_;
        o.insert(o.end(), operands.begin(), operands.end());
    }

    std::mt19937 rng_;
    int width_;
    bool writerLike_;
    std::vector<uint32_t> hist_;
    int top_ = 3954;
    uint32_t cur_ = 0;
    int nibbles_ = 0;
    // An index and not a pointer, because appending operands can move the vector's storage.
    size_t slot_ = 0;
    std::vector<uint8_t>* out_ = nullptr;
};

// A picture with long runs, repeated colours nearPos and farPos, and new colours.
inline Image textLike(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> palette;
    for (int i = 0; i < 200; ++i) palette.push_back(rng() | (rng() % 3 == 0 ? 0xFF000000u : 0));
    // Colour 0 is among the eight favoured entries, so pictures also contain runs of it.
    palette[0] = 0;
    Image img(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        int x = 0;
        while (x < w) {
            int len = 1 + int(rng() % (rng() % 4 == 0 ? 300 : 6));
            // One draw in ten is a fresh colour. The rest come mostly from the first eight palette
            // entries, which favours near codes, and otherwise from all 200, which favours far
            // ones.
            uint32_t c = rng() % 10 == 0 ? rng() : palette[rng() % (rng() % 3 == 0 ? 200 : 8)];
            for (int i = 0; i < len && x < w; ++i, ++x) img[size_t(y) * w + x] = c;
        }
    }
    return img;
}

// Widths and starts are parallel, one entry per segment, and must have equal length. The marked
// position is written only when marked is set.
struct Crawl {
    std::vector<uint16_t> widths, starts;
    int stripHeight = 0;
    int defaultPos = 0;
    bool marked = false;
    int markedPos = 0;
    uint8_t direction = 0;
};

// A rendered part: header, rows and (crawls) the segment tables after the rows.
inline std::vector<uint8_t> rendered(int kind, const Image& img, int w, int h, uint32_t seed,
                                     const Crawl* crawl = nullptr, bool writerLike = false) {
    std::vector<uint8_t> b(50, 0);
    put16(b, 0, 0xBDEF);
    put16(b, 2, uint32_t(kind));
    put16(b, 8, uint32_t(w));
    put16(b, 10, uint32_t(h));
    Encoder enc(seed, w, writerLike);
    for (int y = 0; y < h; ++y) enc.row(img.data() + size_t(y) * w, b);
    if (crawl) {
        // The tables follow the last row: all widths, then all starts, two bytes each. With two
        // segments and a table at 300, widths are at 300 and 302 and starts at 304 and 306.
        size_t table = b.size();
        size_t n = crawl->widths.size();
        b.resize(table + 4 * n);
        for (size_t i = 0; i < n; ++i) {
            put16(b, table + 2 * i, crawl->widths[i]);
            put16(b, table + 2 * n + 2 * i, crawl->starts[i]);
        }
        put16(b, 12, uint32_t(n));
        put32(b, 14, uint32_t(table));
        b[19] = crawl->direction;
        put16(b, 22, uint32_t(crawl->stripHeight));
        put16(b, 24, uint32_t(crawl->defaultPos));
        if (crawl->marked) {
            put16(b, 26, 0x3333);
            put16(b, 28, uint32_t(crawl->markedPos));
        }
    }
    return b;
}

struct PageFields {
    int width = 0, height = 0, type = 0, value12 = 0, crawlPos = 0, speed = 0;
};

inline std::vector<uint8_t> page(const PageFields& f, size_t size = 64) {
    // The buffer is at least 30 bytes while the fields are written and is cut to size afterwards,
    // so tests can ask for a part too short to be a page.
    std::vector<uint8_t> p(size < 30 ? 30 : size, 0);
    p[0] = 'P';
    put16(p, 6, uint32_t(f.width));
    put16(p, 8, uint32_t(f.height));
    put16(p, 10, uint32_t(f.type));
    put16(p, 12, uint32_t(f.value12));
    put16(p, 20, uint32_t(f.crawlPos));
    put16(p, 28, uint32_t(f.speed));
    p.resize(size);
    return p;
}

// A title record: 32-byte header, page, second, text and rendered parts.
inline std::vector<uint8_t> record(const std::vector<uint8_t>& pagePart, const std::vector<uint8_t>& second,
                                   const std::string& text, const std::vector<uint8_t>& renderedPart,
                                   uint32_t flags = 0) {
    std::vector<uint8_t> r(32, 0);
    put32(r, 8, flags);
    put32(r, 12, uint32_t(pagePart.size()));
    put32(r, 20, uint32_t(second.size()));
    // The stored text length includes the terminating zero appended below.
    put32(r, 24, uint32_t(text.size() + 1));
    put32(r, 28, uint32_t(renderedPart.size()));
    r.insert(r.end(), pagePart.begin(), pagePart.end());
    r.insert(r.end(), second.begin(), second.end());
    r.insert(r.end(), text.begin(), text.end());
    r.push_back(0);
    r.insert(r.end(), renderedPart.begin(), renderedPart.end());
    return r;
}

}  // namespace relay_test
