// Centring the text of a page: the visible lines of the current layer as a
// group on the screen page, and every free line across the page width.
#include "edit/centre_text.h"

#include <algorithm>

#include "editor_host.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"

namespace {

// xLayer is clamped before it indexes TEIndex, so a page with an out-of-range layer cannot reach
// past the array.
int layerOf(const LAYOUT_REC* p) { return std::clamp<int>(p->xLayer, 0, LAYOUT_LAYERS - 1); }

// The index is stored first, because the lookup that follows takes the current element from it.
void makeCurrent(LAYOUT_REC* p, int index) {
    p->TEIndex[layerOf(p)] = int16_t(index);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}

}  // namespace

void EditCenterTextVertically() {
    LAYOUT_REC* p = EditHost().currentPage();
    if (!p) return;
    const int layer = layerOf(p);
    // The scan below changes the layer's current index, so it is kept here and put back before the
    // refresh.
    const int16_t kept = p->TEIndex[layer];
    int32_t originY = 0;
    EditGetRenderOrigin(p, nullptr, &originY);
    int first = -1, last = -1, top = 0, bottom = 0;
    const int lastIndex = LayoutLastTEIndex(p);
    for (int i = 0; i <= lastIndex; ++i) {
        makeCurrent(p, i);
        if (!LayoutCurTE(p)) break;
        int32_t r[4] = {};
        if (LayoutTEVisibility(p, r) != 0) continue;
        // Subtracting the render origin gives screen rows. The top comes from the first visible
        // element and the bottom from the last one in list order.
        if (first < 0) first = i, top = r[1] - originY;
        last = i;
        bottom = r[3] - originY;
    }
    if (first >= 0) {
        // With 480 lines, top 100 and bottom 200, the shift is (480 - 200 + 100) / 2 - 100 = 90:
        // the group then spans 190 to 290, with 190 rows free on either side.
        const int shift = (p->pYLINES - bottom + top) / 2 - top;
        const bool vertical = EditIsVerticalLayer(p);
        for (int i = first; i <= last; ++i) {
            TE_RECORD* te = LayoutGetTEByIndex(p, i);
            if (!te) break;
            int16_t& v = vertical ? te->txTLXPos : te->txBase;
            v = int16_t(v + shift);
            TESetDirty(te);
        }
        // Elements outside first..last did not move, so the shift can carry others past them and
        // the list has to be sorted again.
        LayoutSortTEsByBaseline(p);
    }
    makeCurrent(p, kept);
    EditRefreshPage(p, 0);
}

void EditCenterTextHorizontally(LAYOUT_REC* p) {
    if (!p || p->pTYPE == 2) return;
    const int16_t keptLayer = p->xLayer;
    for (int layer = 0; layer < LAYOUT_LAYERS; ++layer) {
        p->xLayer = int16_t(layer);
        // The guard ends the walk after LAYOUT_CELLS steps, even if the list links back on itself.
        int guard = 0;
        for (TE_RECORD* te = LayoutNextTE(p, nullptr); te && guard < LAYOUT_CELLS; te = LayoutNextTE(p, te), ++guard) {
            if (te->txFlags & TX_GOTEXT) break;
            // Leading tabs go before the measuring, since removing them moves the characters.
            TESetLeadingTabs(p, te, 0);
            int start = 0, end = 0;
            TEFindTabField(p, te, te->txIndex, &start, &end);
            int trailing = 0;
            const int width = TEMeasureCharRange(p, te, start, end, &trailing);
            int x = 0;
            TEGetCharPosition(p, te, start, &x, nullptr);
            // On a 720 pixel page, a field 200 wide with no trailing part and its first character
            // at 50 moves by 260 - 50 = 210.
            te->txTLXPos = int16_t(uint16_t(te->txTLXPos + (((p->pXPIXELS - trailing - width) >> 1) - x)));
            TESetDirty(te);
        }
    }
    p->xLayer = keptLayer;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    EditRefreshPage(p, 0);
}
