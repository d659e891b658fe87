// The fill painter of a colour kind and the style-code decoders.
#include <cstring>

#include "colour_access.h"
#include "fill_paint.h"
#include "layout_runtime.h"

// Unpacks style codes and builds the painter that fills a shape with one colour kind. Creation
// looks up two colours, a position range and an angle, then either sets a flat colour on the page
// and returns null, or makes a gradient painter over the frame image. A painter that is returned
// goes back through FillPainterDestroy with the same page.
void DecodeColorAngleWord(int word, int* angle, int* cycle, int* fillKind) {
    const int w = word & 0xFFFF;
    const int a = w & 0x1FF;
    int c = (w >> 9) & 63;
    if (c == 63) c = 0;
    // The low nine bits are a signed angle: 0x1FF is 511, which becomes -1.
    if (angle) *angle = a >= 256 ? a - 512 : a;
    if (cycle) *cycle = c;
    if (fillKind) *fillKind = w & 1;
}

void DecodeShadowTypeCode(int code, int* kind, int* depth) {
    if (code < 0) code &= 0xFF;  // a stored signed byte
    int k, d;
    // Each range restarts the depth at 0, so code 45 gives kind 5 and depth 7.
    if (code <= 7) k = code, d = 0;
    else if (code <= 37) k = 3, d = code - 8;
    else if (code <= 67) k = 5, d = code - 38;
    else if (code <= 97) k = 6, d = code - 68;
    else k = 7, d = code - 98;
    if (kind) *kind = k;
    if (depth) *depth = d;
}

FillPainter* FillPainterCreateEx(LAYOUT_REC* page, void* element, uint32_t kind, int width, int height, int partA,
                                 int partB, int* flat) {
    if (flat) *flat = 0;
    if (!page) return nullptr;
    // 1. The two colours, the positions and the angle word of the kind.
    const RGBX* a = LayoutFindColorEntry(page, element, kind, partA);
    const RGBX* b = LayoutFindColorEntry(page, element, kind, partB);
    int start = 0, end = 256;
    LayoutGetColorWhere(page, element, kind, &start, &end);
    int angle, cycle, fillKind;
    if ((kind & ~COLOUR_KIND_TABLES_ONLY) == COLOUR_KIND_BACKDROP) {
        angle = page->bkDropColorAngle;
        cycle = page->bkDropColorCycle;
        fillKind = page->bkDropColorKind;
    } else {
        DecodeColorAngleWord(LayoutGetColorAngleWord(page, element, kind, nullptr), &angle, &cycle, &fillKind);
    }
    // 2. Equal colours: a flat fill (a missing colour takes the other one).
    if (!a) a = b;
    if (!b) b = a;
    // Two missing colours also land here and give pixel 0.
    if (!a || std::memcmp(a, b, sizeof(RGBX)) == 0) {
        uint32_t pixel = 0;
        // x is stored inverted to alpha, so x = 0 gives an opaque 255 in the top byte.
        if (a) pixel = uint32_t(a->b) | uint32_t(a->g) << 8 | uint32_t(a->r) << 16 | uint32_t(255 - a->x) << 24;
        LayoutSetFillColor(page, pixel);
        if (flat) *flat = 1;
        return nullptr;
    }
    // 3. Part A 1 mirrors the gradient.
    if (partA == 1) {
        // The range is reflected about 0 to 256: 0 to 100 becomes 156 to 256. The old start is
        // saved because it is overwritten before the new end is computed.
        const int s = start;
        start = 256 - end;
        end = 256 - s;
        angle = -angle;
    }
    // 4. The painter over the frame image.
    return GradientPainterCreate(page, static_cast<WrenImage*>(LayoutGetFrameImage(page)), a, b, nullptr, start, end,
                                 angle, width, height, cycle, fillKind);
}

FillPainter* FillPainterCreate(LAYOUT_REC* page, void* element, uint32_t kind, int width, int height, int partA,
                               int partB) {
    return FillPainterCreateEx(page, element, kind, width, height, partA, partB, nullptr);
}

void FillPainterDestroy(LAYOUT_REC* page, FillPainter* painter) { GradientPainterDestroy(page, painter); }
