// Value rules of the extended style's pages.
#include "stylepages/style_ext_values.h"

// Pure value conversions between what the extended style's pages show and what the style record
// holds. Colour-kind requests, whether from a refresh parameter or a picker swatch, end in
// StyleKindWordFor, which checks their ranges and packs the word. The gradient functions share one
// pair of biases, which StyleRampPreviewRecord removes again before scaling for the painter. Only
// the clipboard keeps state between calls.
int StyleClamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

int StyleFragmentEdge(int value) { return StyleClamp(value + 1, 1, STYLE_EDGE_COUNT); }

uint16_t StyleEdgeVisibilityWord(uint16_t word, int edge, bool hidden, bool inside) {
    const int bit = StyleClamp(edge, 1, STYLE_EDGE_COUNT) - 1;
    // The mask also drops the old bit 10, so the caller has to pass inside on every call. Word
    // 0x0405 with edge 3 shown and inside false becomes 0x0001.
    uint32_t w = word & 0x3FFu;
    if (bit < STYLE_INSIDE_EDGE_BIT) {
        w &= ~(1u << bit);
        if (hidden) w |= 1u << bit;
    }
    if (inside || (bit == STYLE_INSIDE_EDGE_BIT && hidden)) w |= 1u << STYLE_INSIDE_EDGE_BIT;
    return uint16_t(w);
}

bool StyleEdgeHidden(uint16_t word, int edge) {
    return (word >> (StyleClamp(edge, 1, STYLE_EDGE_COUNT) - 1)) & 1;
}

bool StyleKindWordFor(uint32_t setKindWord, int layer, int edge, uint32_t* word) {
    (void)setKindWord;
    if (layer < 0 || layer > 5 || edge < 0 || edge > STYLE_EDGE_COUNT) return false;
    *word = uint32_t(layer) | (uint32_t(edge) << 8);
    return true;
}

bool StyleKindWordOfRefresh(uint32_t lp, uint32_t* word) {
    if (lp == 0) return false;
    // A low word of 0 gives layer -1 and is refused below. For example, 0x00030002 means layer 1,
    // edge 3, and yields the word 0x0301.
    const int layer = int(lp & 0xFFFF) - 1, edge = int(lp >> 16);
    if (layer < 0 || layer > 5) return false;
    return StyleKindWordFor(0, layer, edge, word);
}

bool StylePickerKindWord(int set, uint32_t setKindWord, int swatch, uint32_t* word) {
    if (swatch < 0 || swatch > STYLE_SWATCH_SHADOW) return false;
    const int layer = int(setKindWord & 0xFF);
    int edge = int((setKindWord >> 8) & 0xFF);
    // Swatch 4 gives edge 5, so the word is 0x0501. Swatch 11 keeps the edge already in
    // setKindWord.
    if (set == 2 && layer == 1 && swatch < STYLE_EDGE_COUNT) edge = swatch + 1;
    if (set == 5 && layer == 1 && swatch == 4) return StyleKindWordFor(setKindWord, 0, 0, word);
    return StyleKindWordFor(setKindWord, layer, edge, word);
}

int StyleStartBias(int layer) { return layer >= 0 && layer <= 2 ? STYLE_START_BIAS : 0; }
int StyleEndBias(int layer) { return layer >= 0 && layer <= 2 ? STYLE_END_BIAS : 0; }
int StyleStartShown(int layer, int stored) { return stored - StyleStartBias(layer); }
int StyleEndShown(int layer, int stored) { return stored - StyleEndBias(layer); }
// The clamp works on the shown value, before the bias: 350 on layer 1 is stored as 300 + 192 =
// 492.
int StyleStartStored(int layer, int shown) { return StyleClamp(shown, 0, 300) + StyleStartBias(layer); }
int StyleEndStored(int layer, int shown) { return StyleClamp(shown, -100, 100) + StyleEndBias(layer); }
int StyleAngleStored(int shown) { return StyleClamp(shown, -90, 90) * 2; }

int StyleMixStored(int shown) { return StyleClamp(shown, 0, 100) * 2 - 100; }
int StyleMixShown(int stored) { return (StyleClamp(stored, -100, 100) + 100) / 2; }

int StyleTexturePageLayer(uint32_t last, int set, int index) {
    if (last != 0) return int(last & 0xFFFF) - 1;
    if (set == 7 && index == 3) return 2;
    return index;
}

uint32_t StylePainterColour(const StyleColour& c) {
    const uint32_t red = c.rgb & 0xFF, green = (c.rgb >> 8) & 0xFF, blue = (c.rgb >> 16) & 0xFF;
    // Opaque red 0x11, green 0x22, blue 0x33 arrive as 0x332211 and leave as 0xFF112233.
    const uint32_t alpha = uint32_t(255 - StyleClamp(c.xpar, 0, 255));
    return blue | green << 8 | red << 16 | alpha << 24;
}

RampRecord StyleRampPreviewRecord(const StyleRampSource& s) {
    RampRecord r{};
    r.reserved = 0;
    // Corners handed in the painter's order: top left, top right, bottom right, bottom left.
    r.corner1 = StylePainterColour(s.parts[0]);
    r.corner2 = StylePainterColour(s.parts[1]);
    r.corner3 = StylePainterColour(s.parts[3]);
    r.corner4 = StylePainterColour(s.parts[2]);
    // The factor is about 1/225, so a shown start of 225 gives a size of about one text height.
    r.size = double(s.textHeight) * double(StyleStartShown(s.layer, s.start)) * double(0.0044444446f);
    r.bandColour = StylePainterColour(s.parts[4]);
    // Halving in float keeps the half degree of an odd stored angle, which StyleHalfAngle drops.
    // The last factor turns degrees into radians: stored 180 becomes 90 degrees, then 1.57.
    r.angle = double(float(s.angle) * 0.5f) * 0.017444444444444446;
    r.offset = double(StyleEndShown(s.layer, s.end)) * 0.01;
    return r;
}

StyleColourClipboard& StyleClipboard() {
    static StyleColourClipboard clipboard;
    return clipboard;
}
