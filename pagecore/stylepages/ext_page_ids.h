// Control and string ids of the extended style's aspect, colour, picker and
// texture pages.
#pragma once

enum : int {
    // Aspect pages.
    EXT_EDGE_SIZE = 2270,
    EXT_EDGE_SIZE_LABEL = 2271,
    EXT_FILL_MODE = 2111,
    EXT_GHOST = 2112,
    EXT_TUBED = 2113,
    EXT_SHADOW_ON = 2114,
    EXT_VISIBLE_LAYER = 2115,
    EXT_INSIDE_EDGE = 2117,
    EXT_FRAGMENT = 2280,
    EXT_DEPTH = 1550,
    EXT_DEPTH_EDIT = 1551,
    EXT_EDGE_SIZE_EDIT = 1561,
    EXT_ANGLE = 2290,
    EXT_SHEEN_SIZE_FIRST = 2180,   // 2180, 2190, 2200, 2210
    EXT_SHEEN_ANGLE_FIRST = 2220,  // 2220, 2230, 2240, 2250
    EXT_SHEEN_STEP = 10,
    EXT_SOFT = 2300,
    EXT_SHADOW_ANGLE = 2310,
    EXT_SHADOW_OFFSET = 2320,

    // Texture page.
    EXT_TEX_MIX = 1244,
    EXT_TEX_HORIZONTAL = 2340,
    EXT_TEX_VERTICAL = 2350,

    // Strings.
    STR_INSIDE_DEPTH = 590,
    STR_FACE_DEPTH = 591,
    STR_TUBE = 592,
    STR_TUBE_SIZE = 593,
    STR_GLOW = 594,
};

// Style record offsets the extended pages use.
enum : int {
    SR_EDGE_FILL = 4,
    SR_DEPTH_FILL = 5,
    SR_SHADOW_ANGLE = 0x2E,
    SR_SHADOW_OFFSET = 0x30,
    SR_SOFTNESS = 0x31,
    SR_EDGE_ANGLE = 0x32,
    SR_MIX = 0x34,              // + layer
    SR_TEX_HORIZONTAL = 0x38,   // + 2 x layer
    SR_TEX_VERTICAL = 0x3E,     // + 2 x layer
    SR_FLAGS = 0x4C,            // ghost bits, visibility word, sheen sizes, neon amount
    SR_TUBED = 0x4D,
    SR_SHEEN_ANGLES = 0x50,
    SR_OUTLINE_EDGE = 0x88,
    SR_BODY_DEPTH = 0x89,
    SR_INSIDE_DEPTH = 0x8A,
    SR_INSIDE_ANGLE = 0x8D,
};

// Colour and picker pages.
enum : int {
    COLSEL_SWATCH_FIRST = 2140,   // 2140-2150 (2151: the shadow swatch)
    COLSEL_SWATCH_END = 2151,
    COLSEL_PREVIEW = 1201,
    COLSEL_HEADER = 2119,
    COLSEL_ANGLE = 2130,
    COLSEL_TRANS = 2160,
    COLSEL_NEON = 2170,
    COLSEL_SIZE = 2260,
    COLSEL_OFFSET = 2330,
    COLSEL_LINK_LEFT = 2360,      // swatch 0 (and 2)
    COLSEL_LINK_BOTTOM = 2361,    // swatches 2 and 3
    COLSEL_LINK_TOP = 2362,       // swatches 0 and 1
    COLSEL_LINK_RIGHT = 2363,     // swatch 1 (and 3)
    COLSEL_LINK_ALL = 2364,       // the four corners
    COLSEL_CMD_QUERY_SWATCH = 998,
    COLSEL_CMD_SWATCH = 999,
    COLSEL_CMD_COLOUR = 1405,
    COLSEL_CMD_COPY = 2054,
    COLSEL_CMD_PASTE = 2055,
    PICKER_PLACE = 1405,
    STR_COPY_COLOUR = 2857,
    STR_PASTE = 2858,
    SR_EDGE_OFFSETS = 0x57,       // + edge
};
