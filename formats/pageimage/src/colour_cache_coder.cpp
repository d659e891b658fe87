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

namespace {

inline int countRepeats(const uint32_t* pixels, int left, uint32_t colour) {
    int n = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(int(colour));
    for (; n + 4 <= left; n += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + n));
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, key)));
        if (same != 15) return n + __builtin_ctz(unsigned(~same));
    }
#endif
    while (n < left && pixels[n] == colour) ++n;
    return n;
}

}  // namespace

int CoderCountRepeats(const uint32_t* pixels, int left, uint32_t colour) { return countRepeats(pixels, left, colour); }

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
//
// Each slot also keeps a hint: a colour and a cache place. A hint whose place
// is inside the window and holds its colour is that colour's first place in
// the window, so a hit needs no search. This holds because places inside the
// window change only three ways within a row, each of which keeps the hints
// true: a colour put at the front (its hint becomes the front); a far hit's
// old place taking its follower's colour (a follower whose hint was the
// next place now has its first place there; a hint naming the old place for
// the follower, left from before, is dropped); the window's last place
// leaving (hints there fall outside). Hints are built again with the counts
// at the start of every row, when the window may have moved.
class WindowFilter {
public:
    WindowFilter(const uint32_t* cache, int top) {
        std::memset(count_, 0, sizeof count_);
        std::memset(hint_, 0xFF, sizeof hint_);  // places -1: no hint
        // From the back, so the first place of a colour is the one kept.
        for (int k = CODER_WINDOW - 1; k >= 0; --k) {
            const uint32_t c = cache[top + k];
            add(c);
            hint_[slot(c)] = Hint{c, top + k};
        }
    }
    void add(uint32_t c) { ++count_[slot(c)]; }
    void remove(uint32_t c) { --count_[slot(c)]; }
    bool mayHold(uint32_t c) const { return count_[slot(c)] != 0; }
    // The colour's window index by its hint, or -1 when the hint does not tell.
    int hinted(const uint32_t* cache, int top, uint32_t c) const {
        const Hint& h = hint_[slot(c)];
        const int i = h.place - top;
        return h.colour == c && unsigned(i) < unsigned(CODER_WINDOW) && cache[h.place] == c ? i : -1;
    }
    // The colour has its first window place at place.
    void first(uint32_t c, int place) { hint_[slot(c)] = Hint{c, place}; }
    // The place took the colour of its follower, place + 1.
    void followerMoved(uint32_t c, int place) {
        Hint& h = hint_[slot(c)];
        if (h.colour != c) return;
        if (h.place == place + 1) h.place = place;
        else if (h.place == place) h.place = -1;
    }

private:
    struct Hint {
        uint32_t colour;
        int32_t place;
    };
    static unsigned slot(uint32_t c) { return (c * 2654435761u) >> 22; }
    uint8_t count_[1024];
    Hint hint_[1024];
};

// The coded bytes go out through a plain pointer: a byte receives two nibbles,
// high one first, and the bytes a nibble carries (a far hit's index, a run's
// length, a new colour) follow the byte that holds it.
struct NibbleOut {
    uint8_t* p;     // the next byte
    uint8_t* slot;  // the byte taking nibbles
    bool half;      // slot holds its high nibble
    void nibble(int n) {
        if (!half) {
            *slot = uint8_t(n << 4);
        } else {
            *slot = uint8_t(*slot | n);
            slot = p++;
        }
        half = !half;
    }
    void runFlush(int& pending, int last, int width) {
        while (pending > 0) {
            if (pending <= 3) {
                for (int k = 0; k < pending; ++k) nibble(last);
                pending = 0;
                break;
            }
            uint8_t b;
            if (pending == width) {
                b = 0x80;
                pending = 0;
            } else if (pending >= 512) {
                b = 0x81;
                pending -= 512;
            } else if (pending >= 256) {
                b = 0x82;
                pending -= 256;
            } else if (pending >= 128) {
                b = 0x83;
                pending -= 128;
            } else {
                b = uint8_t(0x80 + pending);
                pending = 0;
            }
            *p++ = b;
            nibble(14);
        }
    }
};

}  // namespace

// A pixel the colour of the one before it is where that one was: at its near
// index, or at the front where a far hit or a new colour has just put it; a
// pixel of another colour is never at the near index of the one before. So
// runs need no search, and a run's length is coded as soon as it is counted
// (the next pixel is coded after it in any case).
uint8_t* ColorCacheCoder::codeRowInto(const uint32_t* row, int width, uint8_t* to) {
    if (width <= 0) return to;
    if (top < width) top = CODER_ROW_TOP;
    last = -1;
    NibbleOut o{to + 1, to, false};
    WindowFilter window(cache, top);
    for (int x = 0; x < width;) {
        const uint32_t colour = row[x];
        if (x > 0 && colour == row[x - 1]) {
            if (last < 0) {
                o.nibble(0);
                last = 0;
                ++x;
            }
            int n = countRepeats(row + x, width - x, colour);
            x += n;
            o.runFlush(n, last, width);
            continue;
        }
        int i = CODER_WINDOW;
        if (window.mayHold(colour)) {
            i = window.hinted(cache, top, colour);
            if (i < 0) {
                i = CoderFindColor(this, colour);
                if (i < CODER_WINDOW) window.first(colour, top + i);
            }
        }
        if (i < CODER_NEAR) {
            o.nibble(i);
            last = i;
        } else if (i < CODER_WINDOW) {
            // The hit moves to the front; the window's last entry leaves it, and
            // the hit's old place takes its follower's colour.
            const uint32_t e = cache[top + i];
            window.remove(cache[top + CODER_WINDOW - 1]);
            --top;
            cache[top] = e;
            window.add(e);
            window.first(e, top);
            if (top + 2 + i < CODER_CACHE_ENTRIES) {
                const uint32_t follower = cache[top + 2 + i];
                if (i + 1 < CODER_WINDOW) {
                    window.remove(e);
                    window.add(follower);
                }
                cache[top + 1 + i] = follower;
                window.followerMoved(follower, top + 1 + i);
            }
            *o.p++ = uint8_t(i - CODER_NEAR);
            o.nibble(14);
            last = -1;
        } else {
            window.remove(cache[top + CODER_WINDOW - 1]);
            --top;
            cache[top] = colour;
            window.add(colour);
            window.first(colour, top);
            o.p[0] = uint8_t(colour);
            o.p[1] = uint8_t(colour >> 8);
            o.p[2] = uint8_t(colour >> 16);
            o.p[3] = uint8_t(colour >> 24);
            o.p += 4;
            o.nibble(15);
            last = -1;
        }
        ++x;
    }
    pending = 0;
    // A last byte that took no nibble is not written.
    if (!o.half) --o.p;
    nibbles = o.half ? 1 : 0;
    acc = o.half ? uint8_t(*o.slot >> 4) : 0;
    return o.p;
}

void ColorCacheCoder::codeRow(const uint32_t* row, int width) {
    if (width <= 0) return;
    const size_t at = out->size();
    out->resize(at + CoderRowBytesBound(width));
    uint8_t* end = codeRowInto(row, width, out->data() + at);
    out->resize(size_t(end - out->data()));
}
