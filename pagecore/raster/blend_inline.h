// The blend rule, inline for the span blenders and the compositor.
#pragma once
#include <stdint.h>

#include "engine_settings.h"

// Per-run bodies of the row walkers are inlined into their loops.
#if defined(__GNUC__)
#define RASTER_INLINE __attribute__((always_inline))
#else
#define RASTER_INLINE
#endif

namespace {

// The four channels of a pixel in the four 16-bit lanes of a 64-bit word
// (blue, red, green, alpha from the bottom), and back once each lane is below 256.
inline uint64_t spreadPixel(uint32_t p) { return (p & 0x00FF00FFu) | (uint64_t(p & 0xFF00FF00u) << 24); }
inline uint32_t joinPixel(uint64_t v) { return uint32_t(v) | uint32_t(v >> 24); }
constexpr uint64_t kLaneBytes = 0x00FF00FF00FF00FFull, kLaneRound = 0x007F007F007F007Full;

// Per channel the rule d + floor((w (s - d) + 127) / 256) equals
// ((256 - w) d + w s + 127) >> 8, which stays below 65,536: all channels are
// computed at once in 16-bit lanes. ws = w x spreadPixel(s) + kLaneRound.
inline uint32_t mixSpread(uint32_t d, uint64_t ws, uint32_t w) {
    return joinPixel((((256 - w) * spreadPixel(d) + ws) >> 8) & kLaneBytes);
}

// Blends source s with effective alpha a into d.
inline uint32_t blend(uint32_t d, uint32_t s, uint32_t a) {
    if (a == 0) return d;
    const uint32_t da = d >> 24;
    if (da == 255) {
        // Over an opaque pixel the tables give w = a and alpha 255.
        if (a == 255) return s | 0xFF000000u;
        return mixSpread(d, a * spreadPixel(s) + kLaneRound, a) | 0xFF000000u;
    }
    const uint32_t w = SourceWeightTable[a][da];
    if (w == 255) return (s & 0x00FFFFFFu) | (a << 24);
    return (mixSpread(d, w * spreadPixel(s) + kLaneRound, w) & 0x00FFFFFFu) | (uint32_t(AlphaOverTable[a][da]) << 24);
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
