// The fonts a page's text uses: a sorted set of (code, bold, italic) keys over
// the text elements, their attribute runs, the text of boxes and paths and the
// stored text styles.
#include "font_use.h"

#include <new>

#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "record/layout_internal.h"

using namespace lay;

namespace {

struct Collector {
    LAYOUT_REC* page;
    int32_t* otherFonts;
    std::set<FontUseKey, FontUseLess> keys;

    void other() {
        if (otherFonts) *otherFonts = 1;
    }
    void add(int16_t code, uint8_t bold, uint8_t italic) {
        keys.insert(FontUseKey{code, bold, italic});
        if (bold || italic) keys.insert(FontUseKey{code, 0, 0});
    }
    // A run's font: page fonts are collected, font table fonts only noted.
    void run(const TE_RECORD* te) {
        if (te->txFont >= 0) {
            other();
            return;
        }
        add(te->txFont, (te->txFlags & TX_HQBOLD) ? 0xFF : 0, (te->txFlags & TX_ITALIC) ? 0xFF : 0);
    }
    // A list of text elements, each with its attribute-run chain.
    void texts(int head) {
        walk(page, head, 4, [&](int i) {
            auto* te = LayoutRec<TE_RECORD>(page, i);
            run(te);
            walk(page, RunHead(te), 4, [&](int r) {
                run(LayoutRec<TE_RECORD>(page, r));
                return true;
            });
            return true;
        });
    }
    void style(const TE_RECORD& slot) {
        if (slot.txFont < 0) {
            run(&slot);
            return;
        }
        const FontTableEntry* table = CgFontTable();
        const int n = CgFontTableCount();
        int i = table && n > 0 ? FontLookupIndex(page, nullptr, slot.txFont) : -1;
        if (table && n > 0 && table[i < 0 || i >= n ? 0 : i].kind == FONT_KIND_OTHER)
            add(slot.txFont, (slot.txFlags & TX_HQBOLD) ? 0xFF : 0, (slot.txFlags & TX_ITALIC) ? 0xFF : 0);
        else
            other();
    }
};

}  // namespace

uint32_t FontUseOrder(const FontUseKey& k) {
    return (uint32_t(int32_t(k.code)) << 16) | (uint32_t(k.bold) << 8) | k.italic;
}

FontUseResult* FontCollectLayoutFonts(LAYOUT_REC* page, int32_t* otherFonts) {
    if (!page) return nullptr;
    auto* r = new (std::nothrow) FontUseResult;
    if (!r) return nullptr;
    Collector c{page, otherFonts, {}};
    // The lists are read where they are kept: a box's text swapped into its
    // layer is met in the layer's list, and the set keeps one key per font.
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        c.texts(page->TEFirst[L]);
        walk(page, page->GEFirst[L], 4, [&](int i) {
            auto* ge = LayoutRec<GE_RECORD>(page, i);
            if (GeHasText(ge)) c.texts(ge->TEFirst);
            return true;
        });
    }
    for (const TE_RECORD& slot : page->textStyle) c.style(slot);
    r->keys = std::move(c.keys);
    r->next = r->keys.begin();
    return r;
}

int FontListFillEntry(FontUseResult* r, CgFontListEntry* entry, LAYOUT_REC* page, int16_t* codeOut) {
    if (!r || r->next == r->keys.end()) return 0;
    const FontUseKey key = *r->next++;
    if (page && entry && LayoutFindSERecord(page, SE_FONTNAME, FontCodeNormalize(key.code), 0)) {
        entry->bold = key.bold;
        entry->italic = key.italic;
        entry->font = 0;
        if (codeOut) *codeOut = key.code;
    }
    return 1;
}

void FontUseFree(FontUseResult* r) { delete r; }
