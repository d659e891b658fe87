#include "image_size_rules.h"

#include <algorithm>

int32_t PaintCanvasAnchor(int32_t anchor) { return anchor >= 1 && anchor <= 9 ? anchor : 5; }

bool PaintResizeChangesSize(const PaintResizeRequest& r) {
    return r.newWidth != r.currentWidth || r.newHeight != r.currentHeight;
}

uint32_t PaintSwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF); }

uint32_t NewImageColour(NewImageBackground background, uint32_t swatch, int32_t opacity) {
    uint32_t rgb = 0;
    switch (background) {
    case NewImageBackground::Black: rgb = 0; break;
    case NewImageBackground::White: rgb = 0xFFFFFF; break;
    case NewImageBackground::Colour: rgb = swatch & 0xFFFFFF; break;
    case NewImageBackground::Transparent: rgb = 0; break;
    }
    const uint32_t alpha = uint32_t(std::clamp(opacity, 0, 100)) * 255 / 100;
    return alpha << 24 | rgb;
}

// Rounded, so that a value read back gives the same alpha: truncated, opacity 50
// (alpha 127) would show as 49 and drift to alpha 124 at the next reading.
int32_t NewImageOpacity(uint32_t colour) { return int32_t(((colour >> 24) * 100 + 127) / 255); }
