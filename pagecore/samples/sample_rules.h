// The arithmetic of style samples: how a text style is scaled to a sample
// height, where the sample line sits in its box, the sizes of style buttons
// and the check value of the sample cache.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The size fields of a text element that a scaled sample changes.
struct SampleTextSize {
    int32_t height, width, edge, shadow;
};

// Scales size to the sample height |scale|, keeping the height-to-width
// proportion. A negative scale gives a plain sample (edge and shadow 0; the
// caller also clears the other decorations). Otherwise, for an element that is
// not of the new style kind, edge and shadow keep their share of the height,
// at least 4 % when not 0. Returns 1 for a plain sample.
int SampleScaleText(int32_t scale, bool newStyle, SampleTextSize* size);

// Where the sample line starts in a box of width x height (top at boxTop):
// baseline 13/16 down, plain samples at width / 32, others centred on
// textWidth (not left of 0), the top of the glyphs from the font's ascent and
// descent.
struct SampleLinePlace {
    int32_t baseline, x, top;
};
SampleLinePlace SamplePlaceLine(int32_t boxTop, int32_t width, int32_t height, int32_t textWidth, int32_t textHeight,
                                int32_t ascent, int32_t descent, bool plain);

// Style button size: kind 1 text (34 pixels), 2 draw (54); three quarters
// (truncated) with reduced buttons (double-byte mode or small buttons); the
// text size doubled for large samples.
int32_t StyleButtonSizeFor(int kind, bool reduced, bool largeSamples);

// The samples' target sizes: kind 0 the thumbnail size, kind 1 128 x 24.
enum : int32_t { SAMPLE_LINE_WIDTH = 128, SAMPLE_LINE_HEIGHT = 24, SAMPLE_CACHE_RECORD = 512 };

// The check value stored in the sample cache: a 32-bit checksum of the font
// table bytes, the sample height and the cache's format version.
enum : uint32_t { SAMPLE_CACHE_FORMAT = 1 };
uint32_t SampleCacheCheckValue(const void* fontTable, size_t bytes, int32_t sampleHeight);

// 1 when a cached sample record of size bytes holds a whole sample of the
// given height (SAMPLE_LINE_WIDTH 32-bit pixels a row).
int SampleCacheRecordUsable(int64_t size, int32_t sampleHeight);
