// Text entry: a string poured character by character into the current text
// element at its caret, line breaks moving on to the next line.
#include "edit/text_entry_input.h"

#include "edit/edit_fit_text_to_box.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

constexpr int kTabLimit = 16;

// A fresh character list for the current element, with its tab fields put back.
void replaceText(LAYOUT_REC* p, uint32_t flags) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    const int tabs = TEFindTabField(p, te, 9999, nullptr, nullptr);
    LayoutFreeCells(p, te->txFirst, 8);
    te->txFirst = -1;
    te->txIndex = 0;
    const int c = LayoutAllocCells(p, 8);
    if (c < 0) return;
    *LayoutRec<TX_CHAR>(p, c) = TX_CHAR{0, 0, 0, 0, -1};
    te = LayoutCurTE(p);
    te->txFirst = int16_t(c);
    if (flags & ENTRY_NO_TABS) return;
    for (int k = 0; k < tabs; ++k)
        if (LayoutInsertChar(p, 0, 9, 0, 0, 0) < 0) break;
}

void startLine(LAYOUT_REC* p, const TE_RECORD* templ, uint32_t flags) {
    if (flags & ENTRY_REPLACE) replaceText(p, flags);
    TE_RECORD* te = LayoutCurTE(p);
    // The template's attributes go to the element while it holds no text.
    if (te && templ && LayoutCountChars(p) == LayoutCountTabs(p)) TECopyAttributes(te, templ);
}

// One character at the caret; the caret moves past it.
bool enterChar(LAYOUT_REC* p, uint16_t code) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te || te->txFirst < 0) return false;
    const int at = te->txIndex;
    const int c = LayoutInsertChar(p, at, code, 0, 0, 0);
    if (c < 0) return false;
    te = LayoutCurTE(p);
    TEShiftAttrRuns(p, te, 1);
    te->txIndex = int16_t(at + 1);
    TESetDirty(te);
    return true;
}

bool nextLine(LAYOUT_REC* p, int mode) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return false;
    LayoutUpdateCharWidths(p);
    const int L = (p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS) ? p->xLayer : 0;
    if (mode == 1 && p->TEIndex[L] < LayoutLastTEIndex(p)) {
        p->TEIndex[L] = int16_t(p->TEIndex[L] + 1);
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        return true;
    }
    return LayoutInsertTEAfterCurrent(p, te->txHeight + te->txLeading, 0, 0, 1) != 0;
}

}  // namespace

int TextEntryInput(LAYOUT_REC* p, const uint16_t** text, const TE_RECORD* templ, uint32_t flags, char* tagBuffer) {
    if (tagBuffer) tagBuffer[0] = 0;
    if (!p || !LayoutCurTE(p)) return 0;
    const int mode = int(flags & ENTRY_BREAK_MODE);
    startLine(p, templ, flags);
    int result = 1;
    bool newLines = false;
    const uint16_t* s = text ? *text : nullptr;
    while (s && *s) {
        const uint16_t c = *s++;
        if (c == 13 || c == 10) {
            if ((*s == 13 || *s == 10) && *s != c) ++s;  // CR LF or LF CR: one break
            TE_RECORD* te = LayoutCurTE(p);
            if (te && TxAngle(te)) continue;
            if (mode == 3) {
                if (!enterChar(p, ' ')) {
                    result = 0;
                    break;
                }
                continue;
            }
            if (!nextLine(p, mode == 0 ? 0 : 1)) {
                result = 0;
                break;
            }
            newLines = true;
            if (mode != 0 && *s) startLine(p, templ, flags);
            continue;
        }
        if (c < 0x20 && (c != 9 || LayoutCountTabs(p) >= kTabLimit)) continue;
        if (!enterChar(p, c)) {
            result = 0;
            break;
        }
        LayoutWorkBlock* w = LayoutGetWorkBlock(p);
        // The compaction clears the request; a deferred one leaves it for the caller.
        if (w && w->poolNearlyFull && !w->compactDeferred && !(flags & ENTRY_NO_COMPACT)) LayoutCompact(p);
    }
    LayoutUpdateCharWidths(p);
    TE_RECORD* te = LayoutCurTE(p);
    GE_RECORD* box = LayoutCurGE(p);
    if (te && box && (te->txFlags & TX_GOTEXT) && ((box->gFlags >> 3) & 7)) EditFitTextToBox(p, 0);
    if (newLines) LayoutSortTEsByBaseline(p);
    if (text) *text = s;
    return result;
}
