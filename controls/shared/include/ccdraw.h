// The paint routine shared by the button and the positioner: frame, bevel and face
// by structure, then text and bitmap laid out by alignment, offsets and relations.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "ccprops.h"

namespace cc {

// Kinds of a block's text.
enum : uint8_t { TEXT_NONE = 0, TEXT_STRING = 1, TEXT_HANDLE = 2 };
// Origin of a block's font.
enum : uint8_t { FONT_NONE = 0, FONT_FROM_STRING = 1, FONT_FROM_SETFONT = 2 };

// One appearance: the button keeps three (Up, Sel'd, Gray), the positioner one.
struct StateBlock {
    char* text = nullptr;          // TEXT_STRING: the string; TEXT_HANDLE: an HGLOBAL
    uint8_t textKind = TEXT_NONE;
    bool textOwned = false;
    HANDLE bitmap = nullptr;       // HBITMAP or HICON
    bool bitmapIsIcon = false;
    bool bitmapOwned = false;
    uint8_t gridColumns = 1, gridRows = 1, cellColumn = 0, cellRow = 0;
    HPALETTE palette = nullptr;
    bool paletteOwned = false;
    HBRUSH brush = nullptr;
    bool brushOwned = false;
    HFONT font = nullptr;
    bool fontOwned = false;
    uint8_t fontOrigin = FONT_NONE;
    uint32_t textColour = COLOUR_NOT_SET;
    uint32_t bitmapColour = COLOUR_NOT_SET;
    uint32_t brushColour = COLOUR_NOT_SET;
    uint32_t faceColour = COLOUR_NOT_SET;
    uint32_t secondColour = COLOUR_NOT_SET;
    uint32_t textPos = 0;          // position values as in the property string
    uint32_t bitmapPos = 0;

    // Layout cache.
    bool layoutValid = false;
    RECT layoutFace{};
    RECT textRect{}, bitmapRect{};  // text and bitmap boxes (effect pixel included)
    UINT textFormat = 0;
};

// Draw flags.
enum : uint32_t {
    DF_FOCUS = 0x1,
    DF_DOWN = 0x2,
    DF_DEFAULT = 0x4,
    DF_GRAY = 0x10,
    DF_TRANSPARENT = 0x40,
    DF_DIRECT = 0x80,
    DF_SIDES = 0x0F00,
    DF_STRUCTURE = 0xF000,
};

// Structures (bits 0xF000 of the style word and of the draw flags).
enum : uint32_t {
    ST_TABLOOK = 0x4000, ST_OLDWINDOWS = 0x5000, ST_CHICAGO = 0x6000, ST_RAISED = 0x7000,
    ST_SUNKEN = 0x8000, ST_FLAT = 0x9000, ST_BORDER = 0xA000, ST_SEMIFLAT = 0xB000,
    ST_BEVELED = 0xC000, ST_WINDOWSISH = 0xD000, ST_SHADOW = 0xE000, ST_TECHNOID = 0xF000,
};

struct PaintRequest {
    HWND window = nullptr;
    HDC dc = nullptr;          // null: a paint cycle of its own (BeginPaint/EndPaint)
    HWND sendTo = nullptr;     // asked for the background with WM_CTLCOLORBTN
    StateBlock* block = nullptr;
    uint32_t flags = 0;
    bool layoutOnly = false;   // initialising: compute the layout, show nothing
    bool positioner = false;   // the positioner's copy: no frame, no grid, always off screen
};

// Marker put into the context's background colour before WM_CTLCOLORBTN.
constexpr COLORREF kCtlColorMarker = 0x9107FD;

void Paint(const PaintRequest& r);

// The content rectangle: the client rectangle less the frame of the structure.
RECT ContentRect(const RECT& client, uint32_t flags);

// Releases everything a block owns and clears it; keepFont keeps its font fields.
// Handles shared with the other blocks (others, count) pass their ownership on.
void ReleaseBlock(StateBlock& b, StateBlock* others, int count, bool keepFont);

// The six built-in 8x8 hatches and the question-mark pattern, as brushes (owned
// by the caller).
HBRUSH MakeHatchBrush(unsigned index);
HBRUSH MakeQuestionBrush();
HBRUSH MakePatternBrush(const uint8_t rows[8]);

// The text of a block as a string (locks a memory handle into a copy); "" when none.
std::string BlockText(const StateBlock& b);

}  // namespace cc
