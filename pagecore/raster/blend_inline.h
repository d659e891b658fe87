// The blend rule, inline for the span blenders and the compositor.
#pragma once
#include <stdint.h>

#include "engine_settings.h"

namespace {

// Blends source s with effective alpha a into d. Per channel the rule
// d + floor((w (s - d) + 127) / 256) equals ((256 - w) d + w s + 127) >> 8,
// which stays below 65,536: two channels are computed in one 32-bit word.
inline uint32_t blend(uint32_t d, uint32_t s, uint32_t a) {
    if (a == 0) return d;
    const uint32_t da = d >> 24;
    if (da == 255) {
        // Over an opaque pixel the tables give w = a and alpha 255.
        if (a == 255) return s | 0xFF000000u;
        const uint32_t iw = 256 - a;
        const uint32_t rb = ((iw * (d & 0x00FF00FFu) + a * (s & 0x00FF00FFu) + 0x007F007Fu) >> 8) & 0x00FF00FFu;
        const uint32_t g = ((iw * ((d >> 8) & 0xFFu) + a * ((s >> 8) & 0xFFu) + 0x7Fu) >> 8) & 0xFFu;
        return rb | (g << 8) | 0xFF000000u;
    }
    const uint32_t w = SourceWeightTable[a][da];
    if (w == 255) return (s & 0x00FFFFFFu) | (a << 24);
    const uint32_t iw = 256 - w;
    const uint32_t rb = ((iw * (d & 0x00FF00FFu) + w * (s & 0x00FF00FFu) + 0x007F007Fu) >> 8) & 0x00FF00FFu;
    const uint32_t g = ((iw * ((d >> 8) & 0xFFu) + w * ((s >> 8) & 0xFFu) + 0x7Fu) >> 8) & 0xFFu;
    return rb | (g << 8) | (uint32_t(AlphaOverTable[a][da]) << 24);
}

// Blends count pixels with one colour and alpha; equal destination pixels blend once.
inline void SpanBlendFlatRunInline(uint32_t* d, int count, uint32_t s, uint32_t a) {
    uint32_t lastIn = ~d[0], lastOut = 0;
    for (int i = 0; i < count; ++i) {
        if (d[i] != lastIn) {
            lastIn = d[i];
            lastOut = blend(d[i], s, a);
        }
        d[i] = lastOut;
    }
}

inline void fillInline(uint32_t* d, int count, uint32_t v) {
    if (count <= 16) {
        for (int i = 0; i < count; ++i) d[i] = v;
    } else {
        WrenFill32(d, v, size_t(count));
    }
}

}  // namespace
