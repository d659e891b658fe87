// Value rules of the extended style's pages: clamping of positioner values,
// the 10 Edges visibility word, colour kind words per swatch and edge, the
// gradient bias and half angle, the texture mix, the ramp-preview record and
// the colour clipboard. Platform-free.
#pragma once
#include <stdint.h>

#include "glyphworks.h"

int StyleClamp(int value, int low, int high);

enum : int {
    STYLE_EDGE_COUNT = 11,       // edges 1-11 of the 10 Edges style (11: the inside edge)
    STYLE_INSIDE_EDGE_BIT = 10,  // bit of the visibility word
    STYLE_FRAGMENT_MIN = 1,
    STYLE_FRAGMENT_MAX = 10,
    STYLE_SWATCH_SHADOW = 11,    // the chosen swatch of the shadow layer
};

// The current edge a "Fragment" value makes: value + 1, kept to 1-11.
int StyleFragmentEdge(int value);
// The visibility word at 0x4C rebuilt for the current edge (clamped to 1-11):
// bits 0-9 kept but the current edge's, which is set when hidden; bit 10 from
// inside, and also set when edge 11 is current and hidden; bits above cleared.
uint16_t StyleEdgeVisibilityWord(uint16_t word, int currentEdge, bool hidden, bool inside);
// Whether the current edge (clamped to 1-11) is hidden in a word.
bool StyleEdgeHidden(uint16_t word, int currentEdge);

// Colour kind words: the layer in the low byte, the edge (set 2's edge layer)
// in the high byte. False, and nothing written, for a layer outside 0-5, an
// edge above 11 or a swatch outside 0-11.
bool StyleKindWordFor(uint32_t setKindWord, int layer, int edge, uint32_t* word);
// The kind word of a colour-page refresh parameter (layer + 1 in the low
// word, edge in the high word); false for 0 or an out-of-range layer or edge.
bool StyleKindWordOfRefresh(uint32_t lParam, uint32_t* word);
// The refresh parameter of a layer and edge.
inline uint32_t StyleRefreshParam(int layer, int edge) { return uint32_t(layer + 1) | (uint32_t(edge) << 16); }
// The kind word the picker reads for a swatch: set 2's edge layer addresses
// edge swatch + 1; the Sheen set's swatch 4 of the edge layer the face layer.
// False for a swatch outside 0-11.
bool StylePickerKindWord(int set, uint32_t setKindWord, int swatch, uint32_t* word);

// Gradient positions: layers 0-2 store start + 192 and end + 64.
enum : int { STYLE_START_BIAS = 192, STYLE_END_BIAS = 64 };
int StyleStartBias(int layer);
int StyleEndBias(int layer);
int StyleStartShown(int layer, int stored);
int StyleEndShown(int layer, int stored);
// The stored values of the shown ones ("Size" 0..300, "Offset" -100..100, clamped).
int StyleStartStored(int layer, int shown);
int StyleEndStored(int layer, int shown);
// Angles are shown halved.
inline int StyleHalfAngle(int stored) { return stored / 2; }
int StyleAngleStored(int shown);  // "Angle" -90..90 clamped, x 2

// The extended texture mix: stored = shown x 2 - 100, shown = (stored + 100) / 2.
int StyleMixStored(int shown);
int StyleMixShown(int stored);
// Which layers have a mix (0-3) and offsets (0-2).
inline bool StyleLayerHasMix(int layer) { return layer >= 0 && layer <= 3; }
inline bool StyleLayerHasOffsets(int layer) { return layer >= 0 && layer <= 2; }
// The extended page's texture word: the index with 0xC000 when sized.
inline uint32_t StyleExtTextureWord(uint32_t word, bool sized) { return (word & 0x3F) | (sized ? 0xC000u : 0u); }
// The layer the extended texture page edits: the last refresh's lParam low
// word - 1 when lParam is not 0, else the set's current group-0 page, where in
// set 7 index 3 (the depth page) counts as layer 2.
int StyleTexturePageLayer(uint32_t lastRefresh, int set, int aspectIndex);

// One colour of a layer as the preview and clipboard take it.
struct StyleColour {
    uint32_t rgb;   // red | green << 8 | blue << 16
    int xpar;       // 0 opaque .. 255 clear
};
// A painter colour word: blue, green, red, alpha = 255 - transparency.
uint32_t StylePainterColour(const StyleColour& c);

// What the preview paints for one layer.
struct StyleRampSource {
    StyleColour parts[5];  // corners 0-3 and the fifth colour
    int layer;             // bias removal for layers 0-2
    int start, end;        // stored positions
    int angle;             // stored angle (halved for painting)
    int textHeight;
};
RampRecord StyleRampPreviewRecord(const StyleRampSource& s);

// The colour clipboard of the swatch menu.
struct StyleColourClipboard {
    enum Kind { EMPTY, ONE, RAMP } kind = EMPTY;
    StyleColour colours[5] = {};
    int start = 0, end = 0, halfAngle = 0;  // a ramp: shown values (bias removed)
};
StyleColourClipboard& StyleClipboard();
