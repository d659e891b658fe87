// Entering a string into the current text element of a page.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// Entry flags.
enum : uint32_t {
    ENTRY_BREAK_MODE = 0x000F,   // line-break mode 0-3
    ENTRY_REDRAW = 0x0010,
    ENTRY_REPLACE = 0x0020,      // replace the element's text (its tab fields stay as tabs)
    ENTRY_NO_TABS = 0x0040,      // with ENTRY_REPLACE: the tabs are not put back
    ENTRY_ESCAPES = 0x0080,      // doubled markers: @@n style slot, ##n symbol, // and %% comments
    ENTRY_RAW = 0x0100,
    ENTRY_NO_COMPACT = 0x0200,   // no compaction between characters
};

// Enters the zero-terminated string *text at the caret of the page's current
// text element; a line break moves to the next line (mode 1) or makes a new
// one (mode 0), mode 3 enters it as a space. *text is left at the first
// character not entered. templ (may be NULL) gives the attributes of the
// entered text. 1 when every character was entered, 0 when one was refused.
int TextEntryInput(LAYOUT_REC* page, const uint16_t** text, const TE_RECORD* templ, uint32_t flags, char* tagBuffer);
