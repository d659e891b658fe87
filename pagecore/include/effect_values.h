// Event settings arithmetic, platform-free: speed and duration of rolls and
// crawls, the border window in percent, the frame choices and the defaults of
// an event type.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : uint16_t {
    EVENT_STILL = 0, EVENT_ROLL = 1, EVENT_CRAWL = 2, EVENT_REVEAL = 3, EVENT_ANIMATION = 4, EVENT_CLOCK = 5
};
enum : uint16_t {
    EFFECT_OVERLAY = 0x0001, EFFECT_BY_LINE = 0x0002, EFFECT_MANUAL = 0x0004, EFFECT_BY_SPEED = 0x0100,
    EFFECT_PAGE_CRAWL = 0x0200, EFFECT_REVEAL_CONVERTED = 0x0400, EFFECT_SUBPIXEL = 0x1000,
    EFFECT_REVERSE = 0x2000, EFFECT_REGULATE = 0x4000, EFFECT_FRAME_ACCURATE = 0x8000
};
enum : uint16_t { EFFECT_DEFAULT_FRAMES = 120 };

// Frames for a speed over a content extent (lines of a roll, pixels of a
// crawl): trunc(extent x 100 / (speed x 4)); a speed not above 0 (or not a
// number) counts as 1.0. speed is the shown speed x 100.
int32_t EffectSpeedToFrames(int32_t extent, double speed);
// The speed x 100 of a duration: extent x 100 / (frames x 4); 0 frames count as 1.
double EffectFramesToSpeed(int32_t extent, double frames);
// The shown speed of a duration, limited to 9999.0.
double EffectShownSpeed(int32_t extent, double frames);
// The content extent of a page: screens x lines on a Roll, screens x pixels
// otherwise.
int32_t EffectContentExtent(LAYOUT_REC* page);

// A border edge in percent of the page's size - 1; 0 on a page of one pixel.
int EffectBorderPercent(int position, int size);
// The edge of a percentage, within [low, high].
int EffectBorderFromPercent(int percent, int size, int low, int high);
// A value kept below (above) another: b - 1 (b + 1) when it is not.
int EffectKeepBelow(int a, int b);
int EffectKeepAbove(int a, int b);

// Frame choice k (1..9) of a content: content / (4k) + 4.
int EffectFrameChoice(int32_t content, int k);
// The first choice index 0..7 whose value is not above the current duration;
// 8 when none is.
int EffectPickFrameChoice(int32_t content, int32_t current);

// The defaults of the page's type: window the whole page, 120 frames, no
// flags and softness; a Crawl runs right for a right-to-left font with the
// window top at 70 %; a Reveal is marked converted; an Animation keeps its
// duration and clears its export forms.
void EffectResetWindowAndSpeed(LAYOUT_REC* page, bool rightToLeft);
