// The fonts a page's text uses, for the host's font list: one key per page
// font and bold/italic form, in a fixed order.
#pragma once
#include <stdint.h>

#include <set>

#include "cg_engine.h"
#include "layout_rec.h"

struct FontUseKey {
    int16_t code;    // negative: a font of the page's own list; 0 up: an engine font table entry
    uint8_t bold;    // 0xFF when used in bold
    uint8_t italic;  // 0xFF when used in italic
};
static_assert(sizeof(FontUseKey) == 4);

// The key's place in the order.
uint32_t FontUseOrder(const FontUseKey& key);
struct FontUseLess {
    bool operator()(const FontUseKey& a, const FontUseKey& b) const { return FontUseOrder(a) < FontUseOrder(b); }
};

// The keys in order (font codes 0 up ascending, then -32768 up to -1; within
// one code plain, italic, bold, bold italic), one per font and form, and the
// iterator on the next one FontListFillEntry hands out.
struct FontUseResult {
    std::set<FontUseKey, FontUseLess> keys;
    std::set<FontUseKey, FontUseLess>::const_iterator next;
};

// Collects the fonts of every layer's text (elements, their attribute runs and
// the text of boxes and paths) and of the 24 stored text styles. *otherFonts
// is set to 1 when the page also uses fonts of the engine's font table that
// are not collected (it is left as it is otherwise). NULL without a page or
// memory; the caller frees the result with FontUseFree.
FontUseResult* FontCollectLayoutFonts(LAYOUT_REC* page, int32_t* otherFonts);
// Consumes the next key: when the page has a font-name record for it, writes
// the entry's bold, italic and font fields (0) and *codeOut. 1 while keys
// remain, 0 at the end.
int FontListFillEntry(FontUseResult* result, CgFontListEntry* entry, LAYOUT_REC* page, int16_t* codeOut);
void FontUseFree(FontUseResult* result);
