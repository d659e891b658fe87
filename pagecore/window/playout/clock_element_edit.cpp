// The clock element of a page: found or made, its text typed, removed, and
// emptied in the clock's copy of the page.
#include "window/playout/clock_element_edit.h"

#include <cstring>

#include "clock_format.h"
#include "edit/text_entry_input.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

enum : uint32_t { kEntryReplace = ENTRY_REPLACE | 1 };  // replace the text, breaks to the next line

bool inPool(int cell) { return cell >= 0 && cell < LAYOUT_CELLS; }

int currentLayer(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }

// The graphic elements of a layer in list order, bounded by the pool.
int layerCount(LAYOUT_REC* p, int layer) {
    int n = 0;
    for (int i = p->GEFirst[layer]; inPool(i) && n < LAYOUT_CELLS; i = LayoutRec<GE_RECORD>(p, i)->gGENext) ++n;
    return n;
}

// A fresh character list: the end-of-text cell alone.
int newCharList(LAYOUT_REC* p) {
    const int c = LayoutAllocCells(p, 8);
    if (c >= 0) *LayoutRec<TX_CHAR>(p, c) = TX_CHAR{0, 0, 0, 0, -1};
    return c;
}

// Frees a text element's characters and attribute runs (not the element).
void freeText(LAYOUT_REC* p, TE_RECORD* te) {
    if (inPool(te->txFirst)) LayoutFreeCells(p, te->txFirst, 8);
    if ((te->txFlags & TX_XLINK) && inPool(te->txTEExt)) LayoutFreeCells(p, te->txTEExt, 32);
    te->txFirst = te->txTEExt = -1;
    te->txFlags &= uint16_t(~TX_XLINK);
    te->txIndex = 0;
}

// Makes the element's layer, the element and its first attached line current
// (the attached lines standing in the layer's list), and puts everything back
// at the end.
class InsideClockText {
public:
    InsideClockText(LAYOUT_REC* p, GE_RECORD* ge, int layer)
        : p_(p), layer_(p->xLayer), geIndex_(p->GEIndex[layer]), te_(p->curTE), ge_(p->curGE), target_(layer) {
        p->xLayer = int16_t(layer);
        LayoutSetCurGE(p, ge);
        box_ = ge;
        swapLists();
        p->TEIndex[layer] = 0;
        LayoutSetCurTE(p, LayoutGetTEByIndex(p, 0));
    }
    ~InsideClockText() {
        swapLists();
        p_->xLayer = layer_;
        p_->GEIndex[target_] = geIndex_;
        p_->curTE = te_;
        p_->curGE = ge_;
    }
    InsideClockText(const InsideClockText&) = delete;
    InsideClockText& operator=(const InsideClockText&) = delete;

private:
    // The record fields are packed: swapped by value.
    void swapLists() {
        const int16_t first = p_->TEFirst[target_], index = p_->TEIndex[target_];
        p_->TEFirst[target_] = box_->TEFirst;
        p_->TEIndex[target_] = box_->TEIndex;
        box_->TEFirst = first;
        box_->TEIndex = index;
    }
    LAYOUT_REC* p_;
    int16_t layer_, geIndex_;
    uint32_t te_, ge_;
    int target_;
    GE_RECORD* box_ = nullptr;
};

int typeInto(LAYOUT_REC* p, GE_RECORD* ge, int layer, const uint16_t* text) {
    InsideClockText inside(p, ge, layer);
    if (!LayoutCurTE(p)) return 0;
    const uint16_t* at = text;
    return TextEntryInput(p, &at, nullptr, kEntryReplace, nullptr);
}

// One attached line for a new box, in the style of the layer's current line.
int newBoxLine(LAYOUT_REC* p, GE_RECORD* ge) {
    const int c = LayoutAllocCells(p, 32);
    if (c < 0) return -1;
    auto* te = LayoutRec<TE_RECORD>(p, c);
    if (TE_RECORD* style = LayoutGetCurrentTE(p)) std::memcpy(te, style, sizeof *te);
    else std::memset(te, 0, sizeof *te);
    te->txTENext = te->txTEExt = -1;
    te->txIndex = 0;
    te->txFlags = uint16_t((te->txFlags & ~(TX_XLINK | 0xFF80u)) | TX_GOTEXT | TX_DIRTY);
    te->txTLXPos = 0;
    te->txBase = int16_t(ge->gCrsr[1] + te->txHeight);
    te->txFirst = int16_t(newCharList(p));
    if (te->txFirst < 0) {
        LayoutFreeCells(p, c, 32);
        return -1;
    }
    return c;
}

}  // namespace

GE_RECORD* ClockFindOrCreateElement(LAYOUT_REC* p, int* layer, int* index) {
    if (!p) return nullptr;
    if (GE_RECORD* ge = ClockFindElement(p, layer, index)) return ge;
    // The text the clock shows at its start, in 16-bit characters.
    ClockSettings s;
    ClockLoadSettingsFromPage(p, &s);
    char start[80];
    ClockComposeText(&s, s.mode <= CLOCK_MODE_24H ? 0 : s.startValue, start, sizeof start);
    uint16_t wide[80];
    size_t n = 0;
    for (; start[n] && n < 79; ++n) wide[n] = uint8_t(start[n]);
    wide[n] = 0;

    const int L = currentLayer(p);
    const int count = layerCount(p, L);
    if (!LayoutAllocGEAfter(p, count - 1)) return nullptr;
    GE_RECORD* ge = LayoutGetGEByIndex(p, count);
    if (!ge) return nullptr;
    GESetPrimitive(p, GE_TEXTBOX, nullptr, ge, 1);
    ge->gPrimitive = GE_TEXTBOX;
    ge->gFlags = GE_CLOCK;
    ge->gCrsr[0] = int16_t(p->pXPIXELS * 0.25);
    ge->gCrsr[1] = int16_t(p->pYLINES * 0.85);
    ge->gSize[0] = int16_t(p->pXPIXELS * 0.7);
    ge->gSize[1] = int16_t(p->pYLINES * 0.1);
    ge->TEIndex = 0;
    ge->TEFirst = int16_t(newBoxLine(p, ge));
    if (ge->TEFirst < 0) {
        LayoutDeleteGEAt(p, count);
        return nullptr;
    }
    typeInto(p, ge, L, wide);
    if (layer) *layer = L;
    if (index) *index = count;
    return ge;
}

int ClockSetElementText(LAYOUT_REC* p, const uint16_t* text) {
    int layer = 0;
    GE_RECORD* ge = p && text ? ClockFindElement(p, &layer, nullptr) : nullptr;
    if (!ge || !inPool(ge->TEFirst)) return 0;
    return typeInto(p, ge, layer, text) ? 1 : 0;
}

int ClockRemoveElements(LAYOUT_REC* p) {
    if (!p) return 0;
    int removed = 0;
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        int16_t* link = &p->GEFirst[L];
        int index = 0, steps = 0;
        while (inPool(*link) && steps++ < LAYOUT_CELLS) {
            const int cell = *link;
            auto* ge = LayoutRec<GE_RECORD>(p, cell);
            if (!(GeHasText(ge) && GePrimitive(ge) == GE_TEXTBOX && (ge->gFlags & GE_CLOCK))) {
                link = &ge->gGENext;
                ++index;
                continue;
            }
            // The attached lines with their characters, then the element.
            for (int t = ge->TEFirst, k = 0; inPool(t) && k < LAYOUT_CELLS; ++k) {
                auto* te = LayoutRec<TE_RECORD>(p, t);
                const int next = te->txTENext;
                if (p->curTE == uint32_t(t + 1)) p->curTE = 0;
                freeText(p, te);
                LayoutFreeCells(p, t, 32);
                t = next;
            }
            if (p->curGE == uint32_t(cell + 1)) p->curGE = 0;
            *link = ge->gGENext;
            LayoutFreeCells(p, cell, 32);
            if (p->GEIndex[L] > index) --p->GEIndex[L];
            else if (p->GEIndex[L] == index && index > 0 && !inPool(*link)) --p->GEIndex[L];
            ++removed;
        }
    }
    if (removed && !LayoutCurGE(p)) p->pInputMode = EDIT_INPUT_OBJECT;
    return removed;
}

int ClockTakeElement(LAYOUT_REC* p) {
    GE_RECORD* ge = p ? ClockFindElement(p, nullptr, nullptr) : nullptr;
    if (!ge || !inPool(ge->TEFirst)) return 0;
    TE_RECORD* te = LayoutRec<TE_RECORD>(p, ge->TEFirst);
    freeText(p, te);
    te->txFirst = int16_t(newCharList(p));
    return te->txFirst >= 0;
}
