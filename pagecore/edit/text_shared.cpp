// Routines shared by the text-mode mouse and command handler.
#include "edit/text_shared.h"

#include <algorithm>
#include <cstring>

#include "edit/text_enter_char.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace edittext {

// Selects, copies, types, empties and removes the text elements of a page, and redraws the area an
// edit has touched. Elements are reached by index or by txID, and selecting one sets both the
// layer's TEIndex and the current element. enterRecord types into that current element, so a
// caller selects first and enters afterwards. takeLine copies characters out with their
// attributes, which lets enterLine type them in again one record at a time. A layer number out of
// range counts as layer 0 here.
int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }

int currentIndex(const LAYOUT_REC* p) { return std::max<int>(p->TEIndex[layerOf(p)], 0); }

// A negative result is raised to 0, so 0 does not prove that an element exists; selectIndex finds
// that out by looking it up.
int lastIndex(LAYOUT_REC* p) { return std::max(LayoutLastTEIndex(p), 0); }

TE_RECORD* selectIndex(LAYOUT_REC* p, int index) {
    TE_RECORD* te = index >= 0 ? LayoutGetTEByIndex(p, index) : nullptr;
    if (!te) return nullptr;
    // Index and pointer are set together, so that currentIndex and LayoutCurTE name the same
    // element.
    p->TEIndex[layerOf(p)] = int16_t(index);
    LayoutSetCurTE(p, te);
    return te;
}

TE_RECORD* selectByIdNoCurrent(LAYOUT_REC* p, int16_t id) {
    for (int k = 0; k < LAYOUT_CELLS; ++k) {
        TE_RECORD* te = LayoutGetTEByIndex(p, k);
        if (!te) return nullptr;
        if (te->txID == id) return te;
    }
    return nullptr;
}

TE_RECORD* selectById(LAYOUT_REC* p, int16_t id) {
    // The first index without an element ends the search, and the LAYOUT_CELLS bound stops it in
    // any case. If two elements share an id, the one with the lower index wins.
    for (int k = 0; k < LAYOUT_CELLS; ++k) {
        TE_RECORD* te = LayoutGetTEByIndex(p, k);
        if (!te) return nullptr;
        if (te->txID == id) return selectIndex(p, k);
    }
    return nullptr;
}

int screenTop(const LAYOUT_REC* p, int y) {
    const int h = p->pYLINES;
    if (h <= 0) return 0;
    // Rounds down to a multiple of the page height, below zero too, where plain division would
    // round up. With h = 486, y = 500 gives 486 and y = -1 gives -((1 + 485) / 486) * 486 = -486.
    return y >= 0 ? y / h * h : -((-y + h - 1) / h) * h;
}

bool takeLine(LAYOUT_REC* p, TE_RECORD* te, int from, int to, LineText* out, int flags) {
    out->records.clear();
    if (!te) return true;
    int cells = 0;
    // Counts the characters first so that the buffers fit the line; the LAYOUT_CELLS limit ends
    // the walk even if the chain loops.
    for (TX_CHAR* c = TENextTXCharPtr(p, te, nullptr); c && cells < LAYOUT_CELLS; c = TENextTXCharPtr(p, te, c))
        ++cells;
    const int max = cells + 2;
    auto* codes = static_cast<uint16_t*>(CgMemAlloc(size_t(max) * 2));
    auto* records = static_cast<uint8_t*>(CgMemAlloc(size_t(max) * CHAR_TRANSFER_BYTES));
    if (!codes || !records) {
        CgMemFree(codes);
        CgMemFree(records);
        return false;
    }
    const int n = TextGetElementChars(p, te, codes, records, max, flags);
    // Clamping to against a keeps the range from running backwards: with n = 10, from 3 to 1
    // becomes 3 to 3 and gives an empty line.
    const int a = std::clamp(from, 0, n), b = to < 0 ? n : std::clamp(to, a, n);
    out->records.resize(size_t(b - a));
    if (b > a) std::memcpy(out->records.data(), records + size_t(a) * CHAR_TRANSFER_BYTES, size_t(b - a) * CHAR_TRANSFER_BYTES);
    CgMemFree(codes);
    CgMemFree(records);
    return true;
}

int enterRecord(LAYOUT_REC* p, const CharTransferRecord& r, uint32_t flags) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return 0;
    TE_RECORD attributes = r.attributes;
    const TE_RECORD* templ = &attributes;
    // A null template stands for the run already at the caret, so equal attributes are not passed
    // on.
    if (LayoutAttrRunsEqual(p, nullptr, &attributes, LayoutGetCaretAttrRun(p, te))) templ = nullptr;
    return TextEnterChar(p, r.code, 0, flags, templ, nullptr);
}

int enterLine(LAYOUT_REC* p, const LineText& text, uint32_t flags) {
    int n = 0;
    for (const CharTransferRecord& r : text.records) {
        // Stops at the first refused record, so the result tells the caller how many leading
        // records went in.
        if (!enterRecord(p, r, flags)) break;
        ++n;
    }
    return n;
}

void removeElement(LAYOUT_REC* p, int index) {
    TE_RECORD* te = LayoutGetTEByIndex(p, index);
    if (!te) return;
    // The cells are freed while the element still holds their indexes. Both indexes and the
    // TX_XLINK flag are then cleared, so nothing refers to freed cells when the element is
    // unlinked.
    if (te->txFirst >= 0) LayoutFreeCells(p, te->txFirst, 8);
    if ((te->txFlags & TX_XLINK) && te->txTEExt >= 0) LayoutFreeCells(p, te->txTEExt, 32);
    te->txFirst = te->txTEExt = -1;
    te->txFlags &= uint16_t(~TX_XLINK);
    LayoutUnlinkTE(p, index, &p->TEFirst[layerOf(p)]);
}

void emptyElement(LAYOUT_REC* p, TE_RECORD* te) {
    if (!te) return;
    if (te->txFirst >= 0) LayoutFreeCells(p, te->txFirst, 8);
    if ((te->txFlags & TX_XLINK) && te->txTEExt >= 0) LayoutFreeCells(p, te->txTEExt, 32);
    te->txFirst = te->txTEExt = -1;
    te->txFlags &= uint16_t(~TX_XLINK);
    const int c = LayoutAllocCells(p, 8);
    // If no cell can be had, txFirst stays -1 and the element has no characters at all; otherwise
    // it gets one zero record that ends the chain with -1.
    if (c >= 0) {
        *LayoutRec<TX_CHAR>(p, c) = TX_CHAR{0, 0, 0, 0, -1};
        te->txFirst = int16_t(c);
    }
    te->txIndex = 0;
    TESetDirty(te);
}

void shiftFrom(LAYOUT_REC* p, int index, int dy) {
    // The moved base is clamped to 16 bits: 32760 moved by 20 stops at 32767 instead of wrapping
    // to a negative row.
    for (int k = std::max(index, 0); TE_RECORD* e = LayoutGetTEByIndex(p, k); ++k)
        e->txBase = int16_t(std::clamp(e->txBase + dy, -32768, 32767));
}

void renderBelow(LAYOUT_REC* p, int top) {
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    // Edges are inclusive: origin 0 and 486 lines give bottom 485, and the height passed on adds
    // the 1 back.
    const int bottom = oy + p->pYLINES - 1;
    if (top > bottom) return;
    EngineRect r{ox, std::max(top, oy), ox + p->pXPIXELS - 1, bottom};
    EditRenderRegion(p, &r, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, 3);
}

void renderRect(LAYOUT_REC* p, const EngineRect& r) {
    if (r.right < r.left || r.bottom < r.top) return;
    EditRenderRegion(p, &r, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, 3);
}

}  // namespace edittext
