// Entering a string into the current text element of a page.
#pragma once
#include <stdint.h>

#include "edit/text_enter_char.h"
#include "layout_rec.h"

// Entry flags.
enum : uint32_t {
    ENTRY_BREAK_MODE = 0x000F,     // line-break mode 0-3
    ENTRY_REDRAW = 0x0010,         // redraw the text area; incremental display of each character
    ENTRY_REPLACE = 0x0020,        // replace the element's text (its tab fields stay as tabs)
    ENTRY_NO_TABS = 0x0040,        // with ENTRY_REPLACE: the tabs are not put back
    ENTRY_ESCAPES = 0x0080,        // doubled markers: ^^n @@n &&n ##n $$n, // and %% comments
    ENTRY_RAW = 0x0100,            // no escapes or tag lines; code 0x84 and accent codes act
    ENTRY_NO_COMPACT = 0x0200,     // no compaction between characters
    ENTRY_SLOT31 = 0x0400,         // every character gets text style slot 31
    ENTRY_FONT_LAYOUT = 0x0800,    // the keyboard layout of the element's font
    ENTRY_ACTIVE_LAYOUT = 0x1000,  // the active keyboard layout
};

// Message of the status line while lines are entered.
enum : int { MSG_LINES_IMPORTED = 2846, TAG_BUFFER_BYTES = 261 };

// Enters the zero-terminated string *text at the caret of the page's current
// text element. Line breaks by mode: 0 a new line below, 1 the next line (made
// when there is none), 2 as 1 with an empty line ending entry and new lines
// pushing the lines above up, 3 a space. *text is left at the first character
// not consumed. templ (may be NULL) gives the attributes of the entered text;
// tagBuffer (261 bytes, may be NULL) receives a tag line ('<' and at most 259
// characters) in mode 2. 1, or 0 when a character or a needed line was refused.
int TextEntryInput(LAYOUT_REC* page, const uint16_t** text, const TE_RECORD* templ, uint32_t flags, char* tagBuffer);
// The letter with an accent code (0xC1 grave, 0xC2 acute, 0xC3 circumflex,
// 0xC4 tilde, 0xC8 diaeresis, 0xCA ring, 0xCB cedilla); the letter alone for
// other pairs.
uint16_t TextComposeAccent(uint16_t accent, uint16_t letter);
