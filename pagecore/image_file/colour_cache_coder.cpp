// The colour-cache row coder of the page image files.
#include <cstring>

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

int CoderFindColor(const ColorCacheCoder* c, uint32_t colour) {
    for (int i = 0; i < CODER_WINDOW; ++i)
        if (c->cache[c->top + i] == colour) return i;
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

void ColorCacheCoder::codeRow(const uint32_t* row, int width) {
    if (width <= 0) return;
    if (top < width) top = CODER_ROW_TOP;
    last = -1;
    nibbles = 0;
    acc = 0;
    pending = 0;
    slot = out->size();
    out->push_back(0);
    for (int x = 0; x < width;) {
        const uint32_t colour = row[x];
        const int i = CoderFindColor(this, colour);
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
            const uint32_t e = cache[top + i];
            --top;
            cache[top] = e;
            if (top + 2 + i < CODER_CACHE_ENTRIES) cache[top + 1 + i] = cache[top + 2 + i];
            out->push_back(uint8_t(i - CODER_NEAR));
            CoderPutNibble(this, 14);
            last = -1;
        } else {
            --top;
            cache[top] = colour;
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
