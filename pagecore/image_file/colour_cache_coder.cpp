// The colour-cache row coder of the page image files.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "page_image_file.h"

void ColorCacheCoder::reset() {
    std::memset(cache, 0, sizeof cache);
    top = CODER_START_TOP;
    last = 0;
    pending = 0;
    acc = 0;
    nibbles = 0;
    slot = 0;
}

// The first window entry of the colour: sixteen entries compared at a time
// where the processor can (the search runs for every change of colour).
int CoderFindColor(const ColorCacheCoder* c, uint32_t colour) {
    const uint32_t* w = c->cache + c->top;
    int i = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(int(colour));
    auto mask = [&](int at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + at));
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, key)));
    };
    for (; i + 16 <= CODER_WINDOW; i += 16) {
        const int m = mask(i) | mask(i + 4) << 4 | mask(i + 8) << 8 | mask(i + 12) << 12;
        if (m) return i + __builtin_ctz(unsigned(m));
    }
#endif
    for (; i < CODER_WINDOW; ++i)
        if (w[i] == colour) return i;
    return CODER_WINDOW;
}

int CoderCountRepeats(const uint32_t* pixels, int left, uint32_t colour) {
    int n = 0;
    while (n < left && pixels[n] == colour) ++n;
    return n;
}

void CoderPutNibble(ColorCacheCoder* c, int nibble) {
    c->acc = uint8_t(c->acc << 4 | (nibble & 15));
    if (++c->nibbles % 2 == 0) {
        (*c->out)[c->slot] = c->acc;
        c->slot = c->out->size();
        c->out->push_back(0);
    }
}

void CoderFlushRun(ColorCacheCoder* c, int width) {
    while (c->pending > 0) {
        if (c->pending <= 3) {
            for (int k = 0; k < c->pending; ++k) CoderPutNibble(c, c->last);
            c->pending = 0;
            break;
        }
        uint8_t b;
        if (c->pending == width) {
            b = 0x80;
            c->pending = 0;
        } else if (c->pending >= 512) {
            b = 0x81;
            c->pending -= 512;
        } else if (c->pending >= 256) {
            b = 0x82;
            c->pending -= 256;
        } else if (c->pending >= 128) {
            b = 0x83;
            c->pending -= 128;
        } else {
            b = uint8_t(0x80 + c->pending);
            c->pending = 0;
        }
        c->out->push_back(b);
        CoderPutNibble(c, 14);
    }
}

namespace {

// Which colours the window may hold: a count of window entries per hash slot,
// kept in step with every change of the window inside a row, so a colour whose
// slot is empty is surely not there and needs no search (most changes of
// colour in a gradient or an edge's blend are such misses).
class WindowFilter {
public:
    explicit WindowFilter(const uint32_t* window) {
        std::memset(count_, 0, sizeof count_);
        for (int k = 0; k < CODER_WINDOW; ++k) add(window[k]);
    }
    void add(uint32_t c) { ++count_[slot(c)]; }
    void remove(uint32_t c) { --count_[slot(c)]; }
    bool mayHold(uint32_t c) const { return count_[slot(c)] != 0; }

private:
    static unsigned slot(uint32_t c) { return (c * 2654435761u) >> 22; }
    uint8_t count_[1024];
};

}  // namespace

void ColorCacheCoder::codeRow(const uint32_t* row, int width) {
    if (width <= 0) return;
    if (top < width) top = CODER_ROW_TOP;
    last = -1;
    nibbles = 0;
    acc = 0;
    pending = 0;
    slot = out->size();
    out->push_back(0);
    WindowFilter window(cache + top);
    for (int x = 0; x < width;) {
        const uint32_t colour = row[x];
        const int i = window.mayHold(colour) ? CoderFindColor(this, colour) : CODER_WINDOW;
        if (i < CODER_NEAR && i == last) {
            int n = CoderCountRepeats(row + x, width - x, colour);
            pending += n;
            x += n;
            continue;
        }
        CoderFlushRun(this, width);
        if (i < CODER_NEAR) {
            CoderPutNibble(this, i);
            last = i;
        } else if (i < CODER_WINDOW) {
            // The hit moves to the front; the window's last entry leaves it, and
            // the hit's old place takes its follower's colour.
            const uint32_t e = cache[top + i];
            window.remove(cache[top + CODER_WINDOW - 1]);
            --top;
            cache[top] = e;
            window.add(e);
            if (top + 2 + i < CODER_CACHE_ENTRIES) {
                if (i + 1 < CODER_WINDOW) {
                    window.remove(e);
                    window.add(cache[top + 2 + i]);
                }
                cache[top + 1 + i] = cache[top + 2 + i];
            }
            out->push_back(uint8_t(i - CODER_NEAR));
            CoderPutNibble(this, 14);
            last = -1;
        } else {
            window.remove(cache[top + CODER_WINDOW - 1]);
            --top;
            cache[top] = colour;
            window.add(colour);
            const uint8_t b[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
            out->insert(out->end(), b, b + 4);
            CoderPutNibble(this, 15);
            last = -1;
        }
        pending = 0;
        ++x;
    }
    CoderFlushRun(this, width);
    if (nibbles % 2) (*out)[slot] = uint8_t(acc << 4);
    else out->pop_back();
}
