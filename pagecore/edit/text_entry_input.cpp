// Text entry: a string poured character by character into the current text
// element at its caret, line breaks moving on to the next line.
#include "edit/text_entry_input.h"

#include "edit/edit_fit_text_to_box.h"
#include "engine_util.h"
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
    // The new text starts in the same tab column: the caret follows the tabs.
    int put = 0;
    while (put < tabs && LayoutInsertChar(p, 0, 9, 0, 0, 0) >= 0) ++put;
    LayoutCurTE(p)->txIndex = int16_t(put);
}

// The attributes of the caller's template for the characters of one line that
// it goes with: a run over them once the line is entered.
struct TemplateRun {
    const TE_RECORD* templ = nullptr;
    int first = 0, count = 0;
};

void addRun(LAYOUT_REC* p, const TemplateRun& t) {
    if (!t.templ || t.count < 1) return;
    const int c = LayoutAllocCells(p, 32);
    TE_RECORD* te = LayoutCurTE(p);
    if (c < 0 || !te) return;
    auto* r = LayoutRec<TE_RECORD>(p, c);
    *r = *t.templ;
    r->txID = te->txID;  // the element's colours
    r->txFirst = int16_t(t.first);
    r->txIndex = int16_t(t.count);
    r->txBase = 0;
    r->txTLXPos = 0;
    r->txTEExt = -1;
    r->txTENext = -1;
    r->txFlags &= uint16_t(~(TX_XLINK | TX_GOTEXT));
    // A later run governs the characters it shares with an earlier one.
    if (!(te->txFlags & TX_XLINK)) {
        te->txTEExt = int16_t(c);
        te->txFlags |= TX_XLINK;
    } else {
        TE_RECORD* last = LayoutRec<TE_RECORD>(p, te->txTEExt);
        for (int guard = 0; last->txTENext != -1 && guard < LAYOUT_CELLS; ++guard)
            last = LayoutRec<TE_RECORD>(p, last->txTENext);
        last->txTENext = int16_t(c);
    }
    TESetDirty(r);
    TESetDirty(te);
}

// The start of a line: the replaced text, and the template copied onto an
// element without text or with the same attributes; otherwise it goes with
// the characters of the line.
TemplateRun startLine(LAYOUT_REC* p, const TE_RECORD* templ, uint32_t flags) {
    if (flags & ENTRY_REPLACE) replaceText(p, flags);
    TE_RECORD* te = LayoutCurTE(p);
    TemplateRun run;
    if (!te || !templ) return run;
    TE_RECORD copy = *templ;
    if ((flags & ENTRY_REPLACE) || LayoutCountChars(p) == 0 || LayoutAttrRunsEqual(p, nullptr, te, &copy)) {
        TECopyAttributes(te, templ);
        return run;
    }
    run.templ = templ;
    run.first = te->txIndex;
    return run;
}

// One character at the caret; the caret moves past it.
bool enterChar(LAYOUT_REC* p, uint16_t code, TemplateRun& run) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te || te->txFirst < 0) return false;
    const int at = te->txIndex;
    const int c = LayoutInsertChar(p, at, code, 0, 0, 0);
    if (c < 0) return false;
    te = LayoutCurTE(p);
    TEShiftAttrRuns(p, te, 1);
    te->txIndex = int16_t(at + 1);
    TESetDirty(te);
    if (run.templ) ++run.count;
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

// The escape language of one line: a copy of the element taken when the line
// starts, whether a style escape was met and whether a comment runs.
struct LineEscapes {
    TE_RECORD templ{};
    bool styled = false, skip = false;
    void start(LAYOUT_REC* p) {
        if (TE_RECORD* te = LayoutCurTE(p)) templ = *te;
        styled = skip = false;
    }
};

bool isMarker(uint16_t c) { return c == '^' || c == '@' || c == '&' || c == '#' || c == '$' || c == '/' || c == '%'; }

}  // namespace

int TextEntryInput(LAYOUT_REC* p, const uint16_t** text, const TE_RECORD* templ, uint32_t flags, char* tagBuffer) {
    if (tagBuffer) tagBuffer[0] = 0;
    if (!p || !LayoutCurTE(p)) return 0;
    const int mode = int(flags & ENTRY_BREAK_MODE);
    TemplateRun run = startLine(p, templ, flags);
    const bool escapes = (flags & ENTRY_ESCAPES) && !(flags & ENTRY_RAW);
    LineEscapes line;
    line.start(p);
    int result = 1;
    bool newLines = false;
    const uint16_t* s = text ? *text : nullptr;
    while (s && *s) {
        uint16_t c = *s++;
        if (c == 13 || c == 10) {
            if ((*s == 13 || *s == 10) && *s != c) ++s;  // CR LF or LF CR: one break
            line.skip = false;
            TE_RECORD* te = LayoutCurTE(p);
            if (te && TxAngle(te)) continue;
            if (mode == 3) {
                if (!enterChar(p, ' ', run)) {
                    result = 0;
                    break;
                }
                continue;
            }
            addRun(p, run);
            run = TemplateRun{};
            if (!nextLine(p, mode == 0 ? 0 : 1)) {
                result = 0;
                break;
            }
            newLines = true;
            if (mode != 0 && *s) run = startLine(p, templ, flags);
            line.start(p);
            continue;
        }
        if (escapes && isMarker(c) && *s == c) {
            // A doubled marker and the number after it.
            ++s;
            if (c == '/' || c == '%') {
                line.skip = true;  // a comment to the end of the line
                continue;
            }
            uint32_t n = 0;
            for (; *s >= '0' && *s <= '9'; ++s) n = n < 100000 ? n * 10 + uint32_t(*s - '0') : n;
            if (line.skip) continue;
            if (c == '@') {
                const int slot = ClampToRange(int(n), 1, 32) - 1;
                TE_RECORD* te = LayoutCurTE(p);
                if (!line.styled && te) {
                    TxSetCGroup(te, slot);
                    LayoutLoadTextStyle(p, te, 1, 7);
                    line.styled = true;
                } else {
                    // Later style escapes of the line: the following characters take the slot.
                    addRun(p, run);
                    TxSetCGroup(&line.templ, slot);
                    run = TemplateRun{&line.templ, te ? te->txIndex : 0, 0};
                }
                continue;
            }
            if (c == '#') c = uint16_t(n - 1 + (CgIsDbcsMode() ? 0xFF00u : 0xE800u));
            else if (c != '$') continue;  // style codes and character sets go with the full editor
        } else if (line.skip) {
            continue;
        }
        if (c < 0x20 && (c != 9 || LayoutCountTabs(p) >= kTabLimit)) continue;
        if (!enterChar(p, c, run)) {
            result = 0;
            break;
        }
        LayoutWorkBlock* w = LayoutGetWorkBlock(p);
        // The compaction clears the request; a deferred one leaves it for the caller.
        if (w && w->poolNearlyFull && !w->compactDeferred && !(flags & ENTRY_NO_COMPACT)) LayoutCompact(p);
    }
    addRun(p, run);
    LayoutUpdateCharWidths(p);
    TE_RECORD* te = LayoutCurTE(p);
    GE_RECORD* box = LayoutCurGE(p);
    if (te && box && (te->txFlags & TX_GOTEXT) && ((box->gFlags >> 3) & 7)) EditFitTextToBox(p, 0);
    if (newLines) LayoutSortTEsByBaseline(p);
    if (text) *text = s;
    return result;
}
