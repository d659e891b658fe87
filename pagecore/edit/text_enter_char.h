// Entering one character at the caret of the current text element: its own
// attribute run when asked, measuring, automatic word wrap into the next line,
// fitting box text and the incremental display while typing.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// The character set and style code that go with the characters being entered.
struct TextInputState {
    uint16_t charset;   // 0 none; n + 1: Windows character set n
    uint16_t reserved;
    int32_t style;      // 0 none; 2000 + s (1-32): text style slot s - 1
};
static_assert(sizeof(TextInputState) == 8);

// Flags of TextEnterChar (the low 4 bits are the line-break mode of text entry).
enum : uint32_t {
    ENTER_BREAK_MODE = 0x000F,
    ENTER_INCREMENTAL = 0x0010,  // update the display by shifting pixels and drawing the new glyph
    ENTER_SLOT31 = 0x0400,       // the style code places the character's run (style slot 31 entry)
    ENTER_NO_FIT = 0x2000,       // the caller fits the box once at the end
    ENTER_NO_WRAP = 0x4000,
};

// Messages of character entry.
enum : int { MSG_TEXT_BOUNDS = 2847, MSG_CRAWL_BOUNDS = 2848 };

// Enters c at the caret (kernStep 0), or adds kernStep to the kerning of the
// character before the caret (the one at it in right-to-left fonts). templ
// (may be NULL) gives the character's attributes; state (may be NULL) its
// character set and style code, and is cleared after use. A line that grows
// past its bounds is broken at its last space and its tail moved to the next
// line, which is made when there is none. 1 when entered, 0 when refused (cell
// pool full, beyond the coordinate range, no next line to be made).
int TextEnterChar(LAYOUT_REC* page, uint16_t c, int kernStep, uint32_t flags, const TE_RECORD* templ,
                  TextInputState* state);
// 1 when a word wrap may follow entering c at the current element.
int TextWrapAllowed(LAYOUT_REC* page, uint16_t c, int kernStep);
// 1 when a field that moved from (oldStart, oldEnd) to (newStart, newEnd)
// crossed the left bound on the way left or the right bound on the way right
// (judged from the old middle).
int TextFieldOverflows(int oldStart, int newStart, int oldEnd, int newEnd, int left, int right);
// 1 when the run's font is for code page 932, 936, 949 or 950.
int TextFontIsFarEast(LAYOUT_REC* page, const TE_RECORD* run);
// 1 when a breaking space stays on the line: always but for right justification
// (2); box text goes by its box's justification.
int TextSpaceStaysOnLine(int justification, const TE_RECORD* te, const GE_RECORD* box);

// The engine runs in page-interface mode (started with a default page).
int CgPageInterfaceMode();
