// Value conversions of the style pages: percentages of byte values, the
// shadow type code, the bits of the edge type and the standard texture word.
#pragma once
#include <stdint.h>

// A percentage 0-100 (clamped) as a byte 0-255: percent x 2.55 computed
// exactly, rounded down below 127.5 and up from 127.5.
int StylePercentToByte(int percent);
// A byte as the percentage shown: value x 100 / 255 (integer division).
int StyleByteToPercent(int value);
// The byte to write for a percentage control: the stored byte when the shown
// percentage is still the one the refresh put there, else the percentage's byte.
int StylePercentWrite(int shown, int shownAtRefresh, int stored);

// Shadow kinds of the standard style: Drop, Offset, Extrude, Soft.
enum : int { STYLE_SHADOW_SOFT = 3, STYLE_SHADOW_DEPTH_MAX = 29, STYLE_SHADOW_DEPTH_DEFAULT = 7 };
// txShdwType of a kind (0-3) and a soft depth (0-29, clamped): the kind for
// kinds 0-2, 8 + depth for the soft kind.
int StyleShadowTypeCode(int kind, int depth);
// The kind (0-3) and depth (0-29) of a code; depth is the default for codes of
// kinds 0-2.
void StyleShadowTypeSplit(int code, int* kind, int* depth);

// txEdgeType: bits 0-1 kind, 2-3 colour option, 4-6 profile, 7 bevel in.
// The edge kind list: Outline, Emboss, Glow, Bevel Out, Bevel In (index 4 is
// kind 3 with the bevel-in bit); the colour option list: none, single colour,
// match edge (values 0, 2, 3); the profile list: Flat .. Soft (0-4).
enum : int { STYLE_EDGE_KINDS = 5, STYLE_EDGE_COLOUR_OPTIONS = 3, STYLE_EDGE_PROFILES = 5, STYLE_EDGE_BEVEL_OUT = 3 };
int StyleEdgeKindIndex(int bits);
int StyleEdgeColourOptionIndex(int bits);
int StyleEdgeProfileIndex(int bits);
// The edge type of the three list indexes (each clamped to its list).
int StyleEdgeTypeBits(int kindIndex, int colourOptionIndex, int profileIndex);
// The colour option and profile lists serve only the bevel kinds; the colour
// option list only Bevel Out.
inline bool StyleEdgeIsBevelIndex(int kindIndex) { return kindIndex >= STYLE_EDGE_BEVEL_OUT; }

// The texture word of a colour.
enum : uint32_t {
    TEXTURE_INDEX_MASK = 0x3F,
    TEXTURE_VIDEO = 0x40,
    TEXTURE_TINT = 0x80,
    TEXTURE_INVERT = 0x100,
    TEXTURE_COMPOSITE_MASK = 0xE00,
    TEXTURE_ALIGN_MASK = 0x3000,
    TEXTURE_ALIGN_OBJECT = 0x2000,
    TEXTURE_SIZED = 0xC000,
};
// The composite list: None, Red, Blue, Green, Alpha.
enum : int { TEXTURE_COMPOSITES = 5, TEXTURE_ALIGNMENTS = 4 };

// The standard texture page's fields of a word.
struct StdTextureFields {
    int index;       // 0-63
    bool video, tint, invert, sized;
    int composite;   // list index 0-4
    int alignment;   // button index 0-3: object, object's left edge, top edge, screen
};
// The composite list index of a word's bits 9-11, read as one value: 0xC00
// red, 0xA00 blue, 0x800 green, 0xE00 alpha, anything else none.
int StdTextureCompositeIndex(uint32_t word);
int StdTextureAlignmentIndex(uint32_t word);
StdTextureFields StdTextureDecode(uint32_t word);
// The word of the fields; a sized texture is aligned to the object.
uint32_t StdTextureBuild(const StdTextureFields& f);
