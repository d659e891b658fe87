// Text from the host into a named element, and attributes of a kept page
// carried over to the current one.
#include "files/host_import.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "api/page_elements.h"
#include "edit/text_entry_input.h"
#include "edit_update.h"
#include "editor_host.h"
#include "editor_state.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "redraw_queue.h"
#include "text_model.h"

// Brings outside content into a page. A text import selects an element by its name record, feeds
// the text through TextEntryInput and refreshes the page. Separately, one page copy and its
// switches are held in a shared KeptPage: PageKeepAttributes fills it, and applyKept carries the
// selected attributes to a page, either directly to the current one or after a load with a chance
// to refuse. Font references, extension records and point lists belong to their own page's pool,
// so they are looked up again, copied or dropped rather than taken over as numbers.
const char* const kTextImportWarning = "Can't Load Entire Text File, File Too Big.";
const char* const kTextImportWarningCaption = "Text File Import Warning";

namespace {

constexpr int kNameClass = SE_TAGNAME;
constexpr uint32_t kCrawlBreakMode = 3;

// The record's name, read within its field (a damaged page need not end it).
bool nameMatches(const SE_RECORD* se, const char* name) {
    const size_t n = strnlen(se->seString, sizeof se->seString);
    if (std::strlen(name) != n) return false;
    // The casts to uint8_t matter: tolower is undefined for negative char values other than EOF.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(uint8_t(se->seString[i])) != std::tolower(uint8_t(name[i]))) return false;
    return true;
}

// Makes the element with the id current, searching layers 0 to 9; false (the
// current layer as it was) when no layer holds it.
bool selectById(LAYOUT_REC* p, int16_t id) {
    // The list calls below work on the layer in xLayer, so the search moves it and must put it
    // back when nothing is found.
    const int16_t before = p->xLayer;
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        p->xLayer = int16_t(L);
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        TE_RECORD* cur = LayoutCurTE(p);
        const bool boxText = cur && (cur->txFlags & TX_GOTEXT);
        // While box text is current, it is swapped out before the layer's lists are walked. Line
        // by line the search then counts positions in i, and a layer without a match gets its box
        // text swapped back before the next one is tried.
        if (boxText) LayoutSwapGEText(p, 0);
        int i = 0;
        for (TE_RECORD* te = LayoutGetTEByIndex(p, 0); te; te = LayoutNextTE(p, te), ++i) {
            if (te->txID != id) continue;
            p->TEIndex[L] = int16_t(i);
            LayoutSetCurTE(p, te);
            return true;
        }
        i = 0;
        for (GE_RECORD* ge = LayoutGetGEByIndex(p, 0); ge; ge = LayoutNextGE(p, ge), ++i) {
            if (ge->gID != id) continue;
            // The order matters: the box becomes current first, then its text is swapped in, then
            // empty elements are removed. The current text is looked up again after the removal,
            // since the pointer from before may no longer fit the list.
            p->GEIndex[L] = int16_t(i);
            LayoutSetCurGE(p, ge);
            LayoutSetCurTE(p, LayoutGetCurrentTE(p));
            LayoutSwapGEText(p, 1);
            PageApiRemoveEmptyElements(p, 0);
            LayoutSetCurTE(p, LayoutGetCurrentTE(p));
            return true;
        }
        if (boxText) LayoutSwapGEText(p, 1);
    }
    // Both current records are looked up again, as they still refer to the last layer searched.
    p->xLayer = before;
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    return false;
}

}  // namespace

int TextImportFromHost(LAYOUT_REC* p, const TextImportRequest* request) {
    if (!p || !request) return 0;
    // 1.
    if (!request->elementName) {
        // xLayer is clamped because it indexes TEIndex directly. Without a name the text goes to
        // the layer's first text element.
        const int L = std::clamp<int>(p->xLayer, 0, LAYOUT_LAYERS - 1);
        p->TEIndex[L] = 0;
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    } else {
        // The id stays 0 when no record carries the name; the element that is already current is
        // then kept and receives the text.
        int16_t id = 0;
        for (SE_RECORD* se = LayoutNextSE(p, nullptr); se; se = LayoutNextSE(p, se))
            if (se->seClass == kNameClass && nameMatches(se, request->elementName)) {
                id = se->seCode;
                break;
            }
        if (id != 0 && !selectById(p, id)) return 0;
    }
    // 2.
    uint16_t* converted = request->text8 ? TextToWideChars(request->text8) : nullptr;
    // The 8-bit text wins when both are given. With neither, nothing is entered, but the page is
    // still refreshed and the result is 1.
    const uint16_t* text = request->text8 ? converted : request->text16;
    if (text) {
        // 3.
        LayoutWorkBlock* w = LayoutGetWorkBlock(p);
        // The page is compacted before entry and again afterwards. The deferral mark is set only
        // between the two and must be cleared before the closing compaction.
        LayoutCompact(p);
        if (w) w->compactDeferred = 1;
        uint32_t flags = request->flags;
        if (p->pTYPE == 2) flags |= kCrawlBreakMode;
        const uint16_t* s = text;
        const int whole = TextEntryInput(p, &s, nullptr, flags, nullptr);
        EditFlushAllDeferredRedraws();
        if (w) w->compactDeferred = 0;
        LayoutCompact(p);
        // The warning covers both signs of an early stop: a zero result, or s left on a character
        // that is not the terminator.
        EditScrollToTop(p);
        // 4.
        if (!whole || (s && *s)) CgShowEngineMessage(0, kTextImportWarning, kTextImportWarningCaption, MSG_OWNER_HOST);
    }
    CgMemFree(converted);
    // 5.
    EditRefreshPage(p, REFRESH_BACKDROP);
    return 1;
}

int HostTextImportCommand(LAYOUT_REC* page, int command, const void* argument) {
    if (command != CG_HOST_TEXT_IMPORT || !argument) return 0;
    EditBeginUpdate(1);
    // The import's own result is dropped: the 1 below means the command was handled, even when the
    // element was not found.
    TextImportFromHost(page, static_cast<const TextImportRequest*>(argument));
    EditEndUpdate();
    return 1;
}

// ---- kept attributes ----

namespace {

struct KeptPage {
    std::unique_ptr<LAYOUT_REC> page;
    uint32_t flags = 0;
};
// Built on first use and the single owner of the kept copy; all functions below share it.
KeptPage& kept() {
    static KeptPage k;
    return k;
}

constexpr int kSlots = 24;
constexpr int kFirstTextSlot = 8, kFirstDrawSlot = 9;
// Text slots 0 to 23 give codes -9 to -32 and draw slots -42 to -65. The ranges do not meet, so
// both kinds can share the VLS_STYLE class.
int16_t textSlotStyleCode(int i) { return int16_t(-(kFirstTextSlot + i + 1)); }
int16_t drawSlotStyleCode(int i) { return int16_t(-(kFirstDrawSlot + i + 33)); }

// Copies the extension record of a class and code from the kept page when it
// has one. A record that does not fit is left out.
void copyVls(LAYOUT_REC* p, LAYOUT_REC* from, int vClass, int16_t code) {
    VLSHeader* src = LayoutFindVLSRecord(from, vClass, code, 0, 0);
    if (!src) return;
    // A record's size counts cells and includes its header, so the payload is what remains after
    // the header is taken off.
    const int room = int(src->size) * LAYOUT_CELL_BYTES - VLS_HEADER_BYTES;
    if (room <= 0) return;
    VLSHeader* dst = LayoutFindVLSRecord(p, vClass, code, 1, room);
    if (!dst) return;
    const int dstRoom = int(dst->size) * LAYOUT_CELL_BYTES - VLS_HEADER_BYTES;
    // The smaller payload sets the length, so neither record is read or written past its end.
    std::memcpy(dst->data, src->data, size_t(std::min(room, dstRoom)));
}

// The names' text (background, logo, texture) of the kept page's record.
void copyNameRecord(LAYOUT_REC* p, LAYOUT_REC* from, int vClass, int16_t code) {
    // This call comes before the kept page is examined, so it takes effect even when that page has
    // no such record.
    LayoutFindVLSRecord(p, vClass, code, 2, 0);
    VLSHeader* src = LayoutFindVLSRecord(from, vClass, code, 0, 0);
    if (!src) return;
    const int room = int(src->size) * LAYOUT_CELL_BYTES - VLS_HEADER_BYTES;
    const char* text = reinterpret_cast<const char*>(src->data);
    // The text may fill its record without a terminator, so the scan stops at the payload's end.
    // The new record is asked for with one byte more, and the zero is written explicitly.
    const int length = int(strnlen(text, size_t(std::max(room, 0))));
    VLSHeader* dst = LayoutFindVLSRecord(p, vClass, code, 1, length + 1);
    if (!dst) return;
    std::memcpy(dst->data, text, size_t(length));
    dst->data[length] = 0;
}

// Visits the text elements of every layer by moving xLayer, which is restored at the end. The
// callback must leave xLayer alone.
template <class F> void forEachText(LAYOUT_REC* p, F&& fn) {
    const int16_t layer = p->xLayer;
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        p->xLayer = int16_t(L);
        for (TE_RECORD* te = LayoutGetTEByIndex(p, 0); te; te = LayoutNextTE(p, te)) fn(te);
    }
    p->xLayer = layer;
}

// The attribute runs of an element (txTEExt chain), bounded by the pool.
template <class F> void forEachRun(LAYOUT_REC* p, TE_RECORD* te, F&& fn) {
    if (!(te->txFlags & TX_XLINK)) return;
    int i = te->txTEExt;
    // The count ends a chain that loops back on itself, and the index test keeps four cells from i
    // inside the pool. A callback returning false stops the walk early.
    for (int n = 0; n < LAYOUT_CELLS && i >= 0 && i + 4 <= LAYOUT_CELLS; ++n) {
        TE_RECORD* run = LayoutRec<TE_RECORD>(p, i);
        if (!fn(run)) return;
        i = run->txTENext;
    }
}

void applyBackdrop(LAYOUT_REC* p, LAYOUT_REC* k) {
    p->backDrop = k->backDrop;
    p->backDropPat = k->backDropPat;
    std::memcpy(p->bkDropColor, k->bkDropColor, sizeof p->bkDropColor);
    std::memcpy(p->bkDropWhere, k->bkDropWhere, sizeof p->bkDropWhere);
    p->bkDropColorAngle = k->bkDropColorAngle;
    p->bkIMapMode = k->bkIMapMode;
    p->bkXVideo = k->bkXVideo;
    copyNameRecord(p, k, 0, 0);
}

void applyTextStyles(LAYOUT_REC* p, LAYOUT_REC* k) {
    // 1. Page-local fonts of elements on slots from 8 up are dropped.
    forEachText(p, [&](TE_RECORD* te) {
        if (TxCGroup(te) >= kFirstTextSlot && te->txFont < 0) {
            te->txFont = 0;
            return;
        }
        forEachRun(p, te, [&](TE_RECORD* run) {
            if (TxCGroup(run) >= kFirstTextSlot && run->txFont < 0) {
                run->txFont = 0;
                return false;
            }
            return true;
        });
    });
    // 2-3.
    LayoutRemapFonts(p);
    // From here the slots are overwritten with the kept page's. A negative font is a reference
    // into the kept page's own names and would mean something else here, so it is set to 0 until
    // the name lookup below replaces it.
    std::memcpy(p->TEColor, k->TEColor, sizeof p->TEColor);
    std::memcpy(p->TEWhere, k->TEWhere, sizeof p->TEWhere);
    std::memcpy(p->TECAngle, k->TECAngle, sizeof p->TECAngle);
    std::memcpy(p->textStyle, k->textStyle, sizeof p->textStyle);
    for (TE_RECORD& t : p->textStyle)
        if (t.txFont < 0) t.txFont = 0;
    // 4.
    for (int i = 0; i < kSlots; ++i) {
        const TE_RECORD& kt = k->textStyle[i];
        if (kt.txFont < 0) {
            // This page's reference for the kept font's name; none when the
            // kept page lost the name (the slot keeps reference 0).
            if (SE_RECORD* se = LayoutFindSERecord(k, SE_FONTNAME, kt.txFont, 0)) {
                // The name field need not be terminated; the extra zeroed byte ends the copy.
                char name[sizeof se->seString + 1] = {};
                std::memcpy(name, se->seString, strnlen(se->seString, sizeof se->seString));
                if (name[0]) p->textStyle[i].txFont = LayoutFontIdByName(p, name);
            }
        }
        if (TxNewStyle(&kt)) copyVls(p, k, VLS_STYLE, textSlotStyleCode(i));
        if (k->drawStyle[i].gFlags & GE_HASSTYLE) copyVls(p, k, VLS_STYLE, drawSlotStyleCode(i));
    }
    // 5-6.
    LayoutRemapFonts(p);
    // Elements reload their styles last, once the slots hold their final fonts and extension
    // records. Returning true takes the walk through the whole run chain.
    forEachText(p, [&](TE_RECORD* te) {
        LayoutLoadTextStyle(p, te, 1, 7);
        forEachRun(p, te, [&](TE_RECORD* run) {
            LayoutLoadTextStyle(p, run, 1, 7);
            return true;
        });
    });
}

// The kinds that hold a list of points in the page's cells.
bool pointPrimitive(int kind) { return kind == GE_POLYGON || kind == GE_CURVE || kind == GE_TEXTPATH; }

void applyDrawStyles(LAYOUT_REC* p, LAYOUT_REC* k) {
    // The old point lists go back to the pool before the slots are replaced.
    for (GE_RECORD& g : p->drawStyle)
        if (pointPrimitive(GePrimitive(&g))) GESetPrimitive(p, 1, nullptr, &g, 0);
    std::memcpy(p->GEColor, k->GEColor, sizeof p->GEColor);
    std::memcpy(p->GEWhere, k->GEWhere, sizeof p->GEWhere);
    std::memcpy(p->GETMapIndex, k->GETMapIndex, sizeof p->GETMapIndex);
    std::memcpy(p->GECAngle, k->GECAngle, sizeof p->GECAngle);
    std::memcpy(p->drawStyle, k->drawStyle, sizeof p->drawStyle);
    // The kept page's point lists are not this page's cells.
    for (GE_RECORD& g : p->drawStyle)
        if (pointPrimitive(GePrimitive(&g))) {
            // The high four bits are kept and the kind becomes 1, so 0x25 turns into 0x21. With
            // gPolypoints at -1 the slot refers to no cells, and a later release cannot free cells
            // that belong to other data.
            g.gPrimitive = uint8_t((g.gPrimitive & 0xF0) | 1);
            g.gPolypoints = -1;
        }
    const int16_t layer = p->xLayer;
    // Every draw element on every layer reloads its style, so existing drawings follow the new
    // slots and not only those made later.
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        p->xLayer = int16_t(L);
        for (GE_RECORD* ge = LayoutGetGEByIndex(p, 0); ge; ge = LayoutNextGE(p, ge)) LayoutLoadDrawStyle(p, ge, 1);
    }
    p->xLayer = layer;
}

}  // namespace

// The switches are stored even when page is null, which drops the copy. The page must not be the
// kept copy itself, because that buffer is cleared before it is filled.
void PageKeepAttributes(const LAYOUT_REC* page, uint32_t flags) {
    KeptPage& k = kept();
    k.flags = flags;
    if (!page) {
        k.page.reset();
        return;
    }
    if (!k.page) k.page.reset(new LAYOUT_REC());
    // Only the used bytes are copied, so the clearing keeps remains of an earlier, longer page out
    // of the tail.
    std::memset(static_cast<void*>(k.page.get()), 0, sizeof(LAYOUT_REC));
    std::memcpy(static_cast<void*>(k.page.get()), page, size_t(LayoutGetUsedBytes(page)));
    // A copy names none of the page's run-time objects.
    k.page->curTE = k.page->curGE = 0;
    // These fields are zeroed so that the copy never leads to objects whose lifetime belongs to
    // the original page.
    k.page->frameImage = k.page->pInfo = k.page->aniBlock = k.page->rtBlock = 0;
}

const LAYOUT_REC* PageKeptLayout() { return kept().page.get(); }
uint32_t KeptAttributeFlags() { return kept().flags; }

namespace {

KeptAskFn g_ask = nullptr;

void applyKept(LAYOUT_REC* p, LAYOUT_REC* k) {
    const uint32_t f = kept().flags;
    if (f & KEEP_BACKDROP) applyBackdrop(p, k);
    if (f & KEEP_TEXT_STYLES) applyTextStyles(p, k);
    if (f & KEEP_DRAW_STYLES) applyDrawStyles(p, k);
    // The switch is part of the loop condition, so without it the loop ends at once. Codes 0 to 31
    // are tried; class 1 holds the logos and class 2 the textures.
    for (int code = 0; code < 32 && (f & KEEP_LOGOS); ++code) copyNameRecord(p, k, 1, int16_t(code));
    for (int code = 0; code < 32 && (f & KEEP_TEXTURES); ++code) copyNameRecord(p, k, 2, int16_t(code));
    if (f & KEEP_TAB_STOPS) {
        std::memcpy(p->tabPos, k->tabPos, sizeof p->tabPos);
        std::memcpy(p->tabJust, k->tabJust, sizeof p->tabJust);
    }
}

}  // namespace

void PageApplyKeptAttributes() {
    LAYOUT_REC* k = kept().page.get();
    LAYOUT_REC* p = EditHost().currentPage();
    // Applying the kept page to itself is refused, since the copies would have the same source and
    // destination.
    if (k && p && p != k) applyKept(p, k);
}

KeptAskFn PageSetKeptAsk(KeptAskFn ask) {
    KeptAskFn previous = g_ask;
    g_ask = ask;
    return previous;
}

int PageApplyKeptAfterLoad(LAYOUT_REC* p) {
    LAYOUT_REC* k = kept().page.get();
    // Style slots and names are carried over only between pages with the same pLAYOUT; any other
    // page is left untouched.
    if (!p || !k || p == k || p->pLAYOUT != k->pLAYOUT) return 0;
    const bool ask = (kept().flags & KEEP_ASK) != 0;
    // The page as loaded, for a refused change.
    LAYOUT_REC* loaded = nullptr;
    if (ask) {
        loaded = static_cast<LAYOUT_REC*>(CgMemAlloc(sizeof(LAYOUT_REC)));
        if (!loaded) return 0;  // a change that could not be taken back is not made
        // The full structure is saved, not just the used bytes, because applying attributes can
        // add records to the pool and change how much is used.
        std::memcpy(static_cast<void*>(loaded), p, sizeof(LAYOUT_REC));
    }
    applyKept(p, k);
    // The refresh comes before the question so that the operator judges the changed page.
    EditRefreshPage(p, REFRESH_BACKDROP);
    // From here on this local hides the kept() function, which is why the ask switch is read
    // earlier.
    int kept = 1;
    if (ask && !(g_ask ? g_ask("Accept changes to page?") : 1)) {
        std::memcpy(static_cast<void*>(p), loaded, sizeof(LAYOUT_REC));
        // The changed page has already been rendered, so the restored one must be rendered again.
        EditRefreshPage(p, REFRESH_BACKDROP);
        kept = 0;
    }
    CgMemFree(loaded);
    return kept;
}
