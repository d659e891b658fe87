// Brushes of the Brush page: the brush spec of a slot, the sixteen slot
// defaults, and the tip rasteriser that draws a spec as 8-bit coverage, with a
// one-entry cache of the last tip it made.
#pragma once
#include <stdint.h>

#include "corvane_plane.h"
#include "wrenmix.h"

// One brush slot. shape: 2 ellipse, 1 diamond, another value >= 0 the curve
// |x|^shape + |y|^shape = 1, negative a rectangle. size: diameter in pixels.
// softness: 0..100, the soft border in percent of half the size (times the
// aspect). aspect: width over height; -1 stands for the view's pixel aspect.
struct BrushSpec {
    double shape;
    double size;
    double softness;
    double angle;  // degrees
    int32_t spacing;  // 1..100
    int32_t pad;
    double aspect;
    int32_t speed;  // 0..100
};
static_assert(sizeof(BrushSpec) == 56, "a brush spec is 56 bytes");

enum { kBrushSlotCount = 16 };

// The default spec of slot 0..15, its aspect -1 replaced by pixelAspect.
BrushSpec BrushSlotDefault(int32_t slot, double pixelAspect);

// The sizes the tip is drawn with: b the soft border's width, c the box blur's
// width (odd; 0 for a hard tip), t its feather, d the effective diameter and A
// the effective aspect. The border is limited to size - 1, so d stays at least 1
// and c at most the size.
struct BrushTipGeometry {
    double b, t, d, aspect;
    int32_t c;
};
BrushTipGeometry BrushTipGeometryOf(const BrushSpec& spec, bool soft);

// Draws the spec's coverage into the plane (0 outside, 255 inside), centred on
// (width / 2, height / 2), then blurs a soft tip. With cornerShortcut false every
// pixel takes 256 samples (the plain rasteriser, for comparison).
void BrushTipCoverage(CorvanePlane* coverage, const BrushSpec& spec, bool soft, bool cornerShortcut = true);

// The tip as the Brush page shows it: the target filled with the background
// colour (0x00BBGGRR), the coverage laid over it as black. The last coverage is
// kept and reused for the same target size and spec. Null target or spec: nothing.
void RenderBrushTip(WrenImage* target, const BrushSpec* spec, uint32_t background, bool soft);
// Forgets the kept coverage; the number of tips made (not taken from the cache).
void BrushTipCacheClear();
int32_t BrushTipRenderCount();

// The picture of a slot button of width x height: the tip drawn at (width x k x
// pixel aspect) by (height x k), k 1 for sizes up to 22, 2 up to 44, else 3,
// and scaled to the button; for k 2 and 3 with the
// k's 5 x 7 marker (0/1 bytes, may be null) written into the pixels' fourth byte
// (0 where the marker is set) at the lower right. Soft, on 0xE0E0E0 when
// selected, else white. A size of 1 or less is not drawn (false): the caller
// shows its one-pixel picture.
bool RenderSlotPicture(WrenImage* out, const BrushSpec& spec, bool selected, double pixelAspect,
                       const uint8_t* marker2, const uint8_t* marker3);
int32_t SlotPictureScale(double size);
