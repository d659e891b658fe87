// Value conversions of the style pages.
#include "stylepages/style_values.h"

namespace {
int clampTo(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Both tables are in list order, so the position of a value is the index the dialogs use.
// Reordering one changes decoding and building together.
const uint32_t kComposite[TEXTURE_COMPOSITES] = {0, 0xC00, 0xA00, 0x800, 0xE00};
const uint32_t kAlignment[TEXTURE_ALIGNMENTS] = {0x2000, 0x1000, 0, 0x3000};
const int kColourOptionBits[STYLE_EDGE_COLOUR_OPTIONS] = {0, 2, 3};
}  // namespace

// For example, 49 % gives 12495 and is cut to 124, while 51 % gives 13005 and is raised to 131.
int StylePercentToByte(int percent) {
    // In hundredths: 50 % is 12750, exactly the half that rounds up.
    const int hundredths = clampTo(percent, 0, 100) * 255;
    return hundredths >= 12750 ? (hundredths + 99) / 100 : hundredths / 100;
}

int StyleByteToPercent(int value) { return clampTo(value, 0, 255) * 100 / 255; }

// The round trip loses precision, so an untouched control must not be converted back: a stored 125
// shows as 49 %, and 49 % would write 124.
int StylePercentWrite(int shown, int shownAtRefresh, int stored) {
    return shown == shownAtRefresh ? clampTo(stored, 0, 255) : StylePercentToByte(shown);
}

int StyleShadowTypeCode(int kind, int depth) {
    if (kind >= STYLE_SHADOW_SOFT) return 8 + clampTo(depth, 0, STYLE_SHADOW_DEPTH_MAX);
    return clampTo(kind, 0, 2);
}

void StyleShadowTypeSplit(int code, int* kind, int* depth) {
    code &= 0xFF;  // a stored signed byte
    // Soft with the default depth is the starting answer and stands for codes above 37. Code 20
    // gives depth 12; a stored -1 becomes 255 and shows as Soft, depth 7.
    int k = STYLE_SHADOW_SOFT, d = STYLE_SHADOW_DEPTH_DEFAULT;
    if (code < 3) k = code;
    else if (code >= 8 && code <= 8 + STYLE_SHADOW_DEPTH_MAX) d = code - 8;
    else if (code < 8) k = 0;  // codes of no standard kind show as Drop
    if (kind) *kind = k;
    if (depth) *depth = d;
}

int StyleEdgeKindIndex(int bits) {
    const int kind = bits & 3;
    // The high bit counts just with kind 3: 0x83 gives index 4, while 0x81 stays 1.
    return kind == STYLE_EDGE_BEVEL_OUT && (bits & 0x80) ? 4 : kind;
}
int StyleEdgeColourOptionIndex(int bits) {
    switch ((bits >> 2) & 3) {
    // The stored value 1 has no list entry and shows as the first option, so rebuilding from the
    // index turns it into 0.
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}
int StyleEdgeProfileIndex(int bits) { return clampTo((bits >> 4) & 7, 0, STYLE_EDGE_PROFILES - 1); }

// Indexes 4, 2 and 1 give 0x83, then 0x0C and 0x10, together 0x9F.
int StyleEdgeTypeBits(int kindIndex, int colourOptionIndex, int profileIndex) {
    kindIndex = clampTo(kindIndex, 0, STYLE_EDGE_KINDS - 1);
    int bits = kindIndex == 4 ? STYLE_EDGE_BEVEL_OUT | 0x80 : kindIndex;
    bits |= kColourOptionBits[clampTo(colourOptionIndex, 0, STYLE_EDGE_COLOUR_OPTIONS - 1)] << 2;
    bits |= clampTo(profileIndex, 0, STYLE_EDGE_PROFILES - 1) << 4;
    return bits;
}

int StdTextureCompositeIndex(uint32_t word) {
    const uint32_t channel = word & TEXTURE_COMPOSITE_MASK;
    // The search starts at 1 because 0 is also the answer for an unknown pattern.
    for (int i = 1; i < TEXTURE_COMPOSITES; ++i)
        if (channel == kComposite[i]) return i;
    return 0;
}

int StdTextureAlignmentIndex(uint32_t word) {
    const uint32_t align = word & TEXTURE_ALIGN_MASK;
    for (int i = 0; i < TEXTURE_ALIGNMENTS; ++i)
        if (align == kAlignment[i]) return i;
    return 0;
}

StdTextureFields StdTextureDecode(uint32_t word) {
    StdTextureFields f{};
    f.index = int(word & TEXTURE_INDEX_MASK);
    f.video = (word & TEXTURE_VIDEO) != 0;
    f.tint = (word & TEXTURE_TINT) != 0;
    f.invert = (word & TEXTURE_INVERT) != 0;
    f.sized = (word & TEXTURE_SIZED) == TEXTURE_SIZED;
    f.composite = StdTextureCompositeIndex(word);
    f.alignment = StdTextureAlignmentIndex(word);
    return f;
}

uint32_t StdTextureBuild(const StdTextureFields& f) {
    uint32_t word = uint32_t(f.index) & TEXTURE_INDEX_MASK;
    if (f.video) word |= TEXTURE_VIDEO;
    if (f.tint) word |= TEXTURE_TINT;
    if (f.invert) word |= TEXTURE_INVERT;
    word |= kComposite[clampTo(f.composite, 0, TEXTURE_COMPOSITES - 1)];
    // The alignment field is ignored for a sized texture, so decoding the built word gives
    // alignment index 0.
    if (f.sized) word |= TEXTURE_SIZED | TEXTURE_ALIGN_OBJECT;
    else word |= kAlignment[clampTo(f.alignment, 0, TEXTURE_ALIGNMENTS - 1)];
    return word;
}
