// Command, control and string ids of the style pages and their tab.
#pragma once

enum : int {
    // Commands between the pages and the tab (WM_COMMAND ids).
    STYLE_CMD_REFRESH = 1215,
    STYLE_CMD_APPLY = 1217,
    STYLE_CMD_APPLY_QUIET = 1454,     // apply without an undo snapshot
    STYLE_CMD_BUILD_SHOW = 2050,
    STYLE_CMD_NEXT = 2051,            // also the header button of a page
    STYLE_CMD_PREVIOUS = 2052,
    STYLE_CMD_SELECT = 2053,          // group in the high word, page in lParam
    STYLE_MSG_SPECS_REFRESH = 1147,   // the command handler's refresh notice
    STYLE_CMD_PREV_ELEMENT = 2995,
    STYLE_CMD_NEXT_ELEMENT = 2998,
    STYLE_CMD_PANEL_A = 183,
    STYLE_CMD_PANEL_B = 184,
    STYLE_CMD_FOCUS_FIRST = 2889,
    STYLE_CMD_FOCUS_SECOND = 2890,

    // The tab.
    STYLE_TAB_TEMPLATE = 11092,
    STYLE_TAB_CAPTION = 538,

    // Face page.
    FACE_DISTORT_X = 2090,
    FACE_DISTORT_Y = 2100,
    FACE_FILL_MODE = 2111,
    FACE_GHOST = 2112,
    FACE_ON_TOP = 2116,

    // Standard colour page.
    STDCOL_SWATCH_FACE = 1252,
    STDCOL_SWATCH_EDGE = 1253,
    STDCOL_SWATCH_SHADOW = 1254,
    STDCOL_LABEL_SHADOW = 1335,
    STDCOL_LABEL_EDGE = 1336,
    STDCOL_LABEL_FACE = 1337,
    STDCOL_PART = 1201,
    STDCOL_BLACK = 1251,
    STDCOL_VIDEO = 1403,
    STDCOL_PICKER = 1405,
    STDCOL_SCOPE = 1976,

    // Standard gradient page.
    RAMP_START = 1280,
    RAMP_END = 1290,
    RAMP_XPAR_TOP = 1260,
    RAMP_XPAR_BOTTOM = 1270,
    RAMP_ANGLE = 1300,
    RAMP_CYCLE = 2000,
    RAMP_RADIAL = 2009,
    RAMP_LINK_XPAR = 1256,
    RAMP_LINK_WHERE = 1257,

    // Standard edge page.
    STDEDGE_SIZE = 1560,
    STDEDGE_SIZE_EDIT = 1561,
    STDEDGE_KIND = 1509,
    STDEDGE_COLOUR_OPTION = 2038,
    STDEDGE_PROFILE = 2039,

    // Standard shadow page.
    STDSHADOW_SIZE = 1550,
    STDSHADOW_SIZE_EDIT = 1551,
    STDSHADOW_KIND = 1508,
    STDSHADOW_DEPTH = 1590,
    STDSHADOW_DIR_FIRST = 1570,
    STDSHADOW_PICTURE = 1579,

    // Texture pages.
    TEXPAGE_BUTTON = 1202,
    TEXPAGE_ENABLE = 1411,
    TEXPAGE_TILE = 1400,
    TEXPAGE_SIZE = 1401,
    TEXPAGE_TINT = 1244,
    TEXPAGE_INVERT = 1250,
    TEXPAGE_COMPOSITE = 1245,
    TEXPAGE_ALIGN_FIRST = 1416,

    // Strings.
    STR_SHADOW_KINDS = 545,       // 545-548
    STR_EDGE_COLOUR_OPTIONS = 570, // 570-572
    STR_EDGE_PROFILES = 575,      // 575-579
    STR_EDGE_KINDS = 580,         // 580-584
    STR_FILL_MODES = 585,         // 585-588
    STR_SCOPE = 2771,             // 2771-2772
    STR_ALIGN_TIPS = 2773,        // 2773-2776
    STR_COMPOSITES = 2849,        // 2849-2853
};
