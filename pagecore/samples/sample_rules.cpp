/*
 * Pure arithmetic for style samples, with no state kept between calls. Text is scaled and placed
 * in integers, with fractions cut off, and the cache functions decide from a hash and a byte count
 * whether stored samples still fit.
 */
#include "samples/sample_rules.h"

#include <stdlib.h>

namespace {

int32_t keepShare(int32_t value, int32_t oldHeight, int32_t height) {
    if (value == 0) return 0;
    // A share of 10 in 100 becomes 5 at height 50. A negative value, or an old height not above 0,
    // ends at the 4 % floor.
    double share = oldHeight > 0 ? double(value) / double(oldHeight) : 0.0;
    if (share < 0.04) share = 0.04;
    return int32_t(double(height) * share);
}

}  // namespace

int SampleScaleText(int32_t scale, bool newStyle, SampleTextSize* size) {
    // Saved before the height is overwritten, since edge and shadow are shares of the old one.
    const int32_t oldHeight = size->height;
    // Height 80 and width 40 give 2, so a scale of 30 makes the width 15. A zero width counts as
    // square; a zero height makes the width equal the new height.
    const double proportion = size->width != 0 ? double(size->height) / double(size->width) : 1.0;
    const int32_t height = scale < 0 ? -scale : scale;
    size->height = height;
    size->width = proportion != 0.0 ? int32_t(double(height) / proportion) : height;
    if (scale < 0) {
        size->edge = 0;
        size->shadow = 0;
        return 1;
    }
    if (!newStyle) {
        size->edge = keepShare(size->edge, oldHeight, height);
        size->shadow = keepShare(size->shadow, oldHeight, height);
    }
    return 0;
}

SampleLinePlace SamplePlaceLine(int32_t boxTop, int32_t width, int32_t height, int32_t textWidth, int32_t textHeight,
                                int32_t ascent, int32_t descent, bool plain) {
    SampleLinePlace p;
    p.baseline = boxTop + height * 13 / 16;
    if (plain) {
        p.x = width / 32;
    } else {
        p.x = (width - textWidth) / 2;
        if (p.x < 0) p.x = 0;
    }
    // Ascent 15 and descent 4 make a span of 20, so a text height of 40 puts the top 30 above the
    // baseline.
    const int32_t span = descent + 1 + ascent;
    p.top = p.baseline - (span != 0 ? int32_t(int64_t(textHeight) * ascent / span) : 0);
    return p;
}

int32_t StyleButtonSizeFor(int kind, bool reduced, bool largeSamples) {
    int32_t size = kind == 2 ? 54 : 34;
    // Truncated before the doubling: 34 becomes 25 and then 50, not 51.
    if (reduced) size = size * 3 / 4;
    if (kind != 2 && largeSamples) size *= 2;
    return size;
}

uint32_t SampleCacheCheckValue(const void* fontTable, size_t bytes, int32_t sampleHeight) {
    // FNV-1a over the table, then the height and the format.
    uint32_t h = 2166136261u;
    auto add = [&h](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 16777619u;
        }
    };
    if (fontTable) add(static_cast<const uint8_t*>(fontTable), bytes);
    const uint32_t tail[2] = {uint32_t(sampleHeight), SAMPLE_CACHE_FORMAT};
    for (uint32_t v : tail) {
        // Split by shifts, low byte first, so the result does not depend on the machine's byte
        // order.
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        add(b, 4);
    }
    return h;
}

int SampleCacheRecordUsable(int64_t size, int32_t sampleHeight) {
    return sampleHeight > 0 && size >= int64_t(SAMPLE_CACHE_RECORD) * sampleHeight ? 1 : 0;
}
