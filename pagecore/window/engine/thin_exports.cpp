// The small exports by which the host reads and sets page data, handles font
// lists, copies pages and asks the video processor about the running event.
#include <algorithm>
#include <cstring>
#include <vector>

#include "api/page_api.h"
#include "api/page_files.h"
#include "edit/text_entry_input.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_util.h"
#include "font_table.h"
#include "font_use.h"
#include "glw32.h"
#include "jrx32.h"
#include "layout_convert.h"
#include "layout_ops.h"
#include "outside/font_library.h"
#include "window/playout/clock_playout.h"
#include "window/engine_state.h"
#include "window/playout/event_type.h"

namespace {

// The page's current text and graphic element pointers, refreshed from its
// current indices for the call and cleared again for a page the host gave.
class CurrentElements {
public:
    explicit CurrentElements(LAYOUT_REC* given) : given_(given), page_(CgPageOrCurrent(given)) {
        if (!page_) return;
        LayoutSetCurTE(page_, LayoutGetCurrentTE(page_));
        LayoutSetCurGE(page_, LayoutGetCurrentGE(page_));
    }
    ~CurrentElements() {
        if (!given_ || !page_) return;
        LayoutSetCurTE(page_, nullptr);
        LayoutSetCurGE(page_, nullptr);
    }
    LAYOUT_REC* page() const { return page_; }

private:
    LAYOUT_REC* given_;
    LAYOUT_REC* page_;
};

// A work block for the call when the page has none.
class TemporaryWorkBlock {
public:
    explicit TemporaryWorkBlock(LAYOUT_REC* page) : page_(page) {
        made_ = page && !LayoutGetWorkBlock(page) && LayoutAllocWorkBlock(page);
    }
    ~TemporaryWorkBlock() {
        if (made_) LayoutFreeWorkBlock(page_);
    }

private:
    LAYOUT_REC* page_;
    bool made_ = false;
};

constexpr int kMaxTagText = 4096;
// Escapes, replace, next line at each line break: the host's text is typed
// over the current element and the lines after it.
constexpr uint32_t kHostTextEntry = 0x00A1;

void forEachEntry(CgFontListEntry* list, int32_t (*op)(uint32_t)) {
    for (CgFontListEntry* e = list; e && e->name[0]; ++e)
        if (e->font) op(e->font);
}

}  // namespace

extern "C" {

void CgSetEventType(LAYOUT_REC* page, int32_t type) {
    CurrentElements c(page);
    EventSetTypeAndMark(c.page(), type);
}

int32_t CgGetEventType(LAYOUT_REC* page) {
    CurrentElements c(page);
    return c.page() ? c.page()->pTYPE : 0;
}

int32_t CgGetPageText(LAYOUT_REC* page, void* buffer, int32_t size, int16_t wide) {
    CurrentElements c(page);
    TemporaryWorkBlock w(c.page());
    return TextGetLayerText(c.page(), buffer, size, wide ? LT_WIDE : LT_BYTES, 1, "\r\n");
}

int32_t CgInsertPageText(LAYOUT_REC* page, const void* text, int16_t wide) {
    CurrentElements c(page);
    LAYOUT_REC* p = c.page();
    if (!p || !text) return 0;
    TemporaryWorkBlock w(p);
    uint16_t* converted = wide ? nullptr : TextToWideChars(static_cast<const char*>(text));
    const uint16_t* s = wide ? static_cast<const uint16_t*>(text) : converted;
    if (!s) return 0;
    EditBeginUpdate(0);
    TextEntryInput(p, &s, nullptr, kHostTextEntry, nullptr);
    EditRefreshPage(p, REFRESH_BACKDROP);
    EditEndUpdate();
    CgMemFree(converted);
    return 0;
}

const char* CgGetBackgroundClipName(LAYOUT_REC* page) {
    static char name[LAYOUT_CELLS * LAYOUT_CELL_BYTES / 64];
    CurrentElements c(page);
    LAYOUT_REC* p = c.page();
    if (!p || (p->backDrop != 1 && p->backDrop != 2)) return nullptr;
    if (VLSHeader* v = LayoutFindVLSRecord(p, 0, 0, 0, 0)) {
        size_t n = std::min<size_t>(size_t(std::max(VlsRecordDataSize(v), 0)), sizeof name - 1);
        n = strnlen(reinterpret_cast<const char*>(v->data), n);
        std::memcpy(name, v->data, n);
        name[n] = 0;
        return name;
    }
    if (SE_RECORD* se = LayoutNextSE(p, nullptr)) return LayoutGetLongSEString(p, se, name, sizeof name);
    return nullptr;
}

int32_t CgHasClipBackground(LAYOUT_REC* page) {
    CurrentElements c(page);
    return c.page() && c.page()->backDrop == 2 ? 1 : 0;
}

// A running clock is the engine's own event: it ends here, the video
// processor is told to stop only without one.
void CgStopEvent(intptr_t value) {
    if (ClockStopIfRunning()) return;
    JRX(1, 100, value);
}

int32_t CgIsEventDone(void) {
    int done = 0;
    if (ClockIsDoneIfRunning(&done)) return done;
    return JRX(1, 28, 0);
}

int32_t CgIsLayoutVersion5(const void* pageData) {
    if (!pageData) return 0;
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(pageData) + 2, 2);
    return v == 5 ? 1 : 0;
}

int32_t CgGetLayoutSize(void) { return LAYOUT_REC_BYTES; }

int32_t CgConvertLayoutForOldVersion(LAYOUT_REC* destination, LAYOUT_REC* source, int32_t value) {
    return PageApiTransferSly(destination, source, value);
}

// Exported as CgIsDbcsMode (ordinal 37); the engine's own callers use the C++ one.
int CgDbcsModeExport(void) { return CgIsDbcsMode(); }

int32_t CgSwapLayoutNumber(LAYOUT_REC* page, int32_t value) {
    CurrentElements c(page);
    LAYOUT_REC* p = c.page();
    if (!p) return 0;
    int32_t old = p->pLAYOUT;
    p->pLAYOUT = uint16_t(value);
    return page ? p->pLAYOUT : old;
}

void CgCopyLayoutTranslatingTags(LAYOUT_REC* destination, LAYOUT_REC* source, CgTagTranslateFn translate,
                                 void* context) {
    if (!destination || !source || destination == source) return;
    RuntimeStateBlock* kept = LayoutSaveRuntimeState(destination);
    std::memcpy(destination, source, size_t(LayoutGetUsedBytes(source)));
    LayoutRestoreRuntimeState(kept, destination, 1);
    LayoutExtendCellPool(destination, LAYOUT_CELLS);
    if (!translate) return;
    // The texts first: the destination's records change while they are stored.
    struct Tag {
        int seClass;
        int16_t code;
        std::vector<char> text;
    };
    std::vector<Tag> tags;
    std::vector<char> text(kMaxTagText);
    for (SE_RECORD* se = LayoutNextSE(source, nullptr); se; se = LayoutNextSE(source, se)) {
        if (se->seClass >= 3) continue;
        LayoutGetLongSEString(source, se, text.data(), text.size());
        tags.push_back(Tag{se->seClass, se->seCode, std::vector<char>(text.data(), text.data() + std::strlen(text.data()) + 1)});
    }
    bool stored = false;
    for (Tag& t : tags) {
        const char* translated = translate(context, t.text.data());
        if (!translated) continue;
        size_t n = std::strlen(translated) + 1;
        // A text larger than the pool cannot be stored: the record is skipped.
        if (n > size_t(LAYOUT_CELLS) * LAYOUT_CELL_BYTES) continue;
        VLSHeader* v = LayoutFindVLSRecord(destination, t.seClass, t.code, 1, int(n));
        if (!v) continue;
        std::memcpy(v->data, translated, n);
        stored = true;
    }
    if (stored) {
        const uint16_t dbcs = destination->flags & LF_DBCS;
        LayoutCompact(destination);
        destination->flags = uint16_t((destination->flags & ~LF_DBCS) | dbcs);
    }
}

void CgFreeFontList(CgFontListEntry* list) {
    if (!list) return;
    forEachEntry(list, GlwReleaseFont);
    CgMemFree(list);
}

// The fonts the page's text uses, one entry per named page font and form, in
// the order of the collection. Each system font is opened for the list and held
// by it (released by CgFreeFontList); any other font sets *outFlag.
CgFontListEntry* CgBuildFontList(LAYOUT_REC* page, int32_t* outFlag) {
    CurrentElements c(page);
    LAYOUT_REC* p = c.page();
    if (!p) return nullptr;
    TemporaryWorkBlock w(p);
    FontUseResult* used = FontCollectLayoutFonts(p, outFlag);
    if (!used) return nullptr;
    auto* list = static_cast<CgFontListEntry*>(CgMemAlloc((used->keys.size() + 1) * sizeof(CgFontListEntry)));
    if (!list) {
        FontUseFree(used);
        return nullptr;
    }
    std::memset(list, 0, (used->keys.size() + 1) * sizeof(CgFontListEntry));
    // A key without a font-name record fills nothing: the next key takes its
    // place, so that the list ends only after the last font.
    CgFontListEntry* e = list;
    for (int16_t code = 0; FontListFillEntry(used, e, p, &code); code = 0) {
        SE_RECORD* se = code < 0 ? LayoutFindSERecord(p, SE_FONTNAME, FontCodeNormalize(code), 0) : nullptr;
        if (!se) {
            std::memset(e, 0, sizeof *e);
            continue;
        }
        LayoutGetLongSEString(p, se, e->name, sizeof e->name);
        if (!e->name[0]) {
            std::memset(e, 0, sizeof *e);
            continue;
        }
        e->code = code;
        TE_RECORD te{};
        te.txFont = code;
        te.txHeight = 100;
        te.txFlags = uint16_t((e->bold ? TX_HQBOLD : 0) | (e->italic ? TX_ITALIC : 0));
        const int index = FontLookupIndex(p, nullptr, code);
        const FontTableEntry* entry =
            index >= 0 && index < CgFontTableCount() && CgFontTable() ? &CgFontTable()[index] : nullptr;
        e->kind = entry ? entry->kind : 0;
        if (entry && entry->kind == FONT_KIND_OTHER && FontSelectForElement(p, code, &te)) {
            LayoutWorkBlock* block = LayoutGetWorkBlock(p);
            uint32_t font = block ? FontHandleFromSlot(block->fontHandle) : 0;
            if (font && GlwRegisterFont(font)) e->font = font;
        } else if (outFlag) {
            *outFlag = 1;
        }
        ++e;
    }
    FontUseFree(used);
    return list;
}

void CgOpenFontListFonts(CgFontListEntry* list) { forEachEntry(list, GlwOpenFontObjects); }

void CgCloseFontListFonts(CgFontListEntry* list) {
    forEachEntry(list, [](uint32_t font) { return GlwCloseFontObjects(font, 0); });
}

}  // extern "C"
