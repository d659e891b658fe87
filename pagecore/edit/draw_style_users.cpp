// Users of a draw style slot.
#include "edit/draw_style_users.h"

#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"

namespace {

// Renders again the graphics that use a draw slot. The shared walk goes through the layers, makes
// each element whose gCode is the slot current and calls back, because the bounds are taken from
// the current element; xLayer and curGE are put back afterwards. A slot with its free bit set
// skips the walk and renders just the current graphic.
template <class F> void forEachUser(LAYOUT_REC* p, int d, F&& fn) {
    const int16_t savedLayer = p->xLayer;
    const uint32_t savedGE = p->curGE;
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        p->xLayer = int16_t(L);
        int n = 0;
        for (GE_RECORD* ge = LayoutGetGEByIndex(p, 0); ge && n < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++n)
            if (ge->gCode == d) {
                LayoutSetCurGE(p, ge);
                fn(ge);
            }
    }
    p->xLayer = savedLayer;
    p->curGE = savedGE;
}

void renderCurrent(LAYOUT_REC* p) {
    EngineRect r{};
    LayoutGetCurrentGEBounds(p, &r, BOUNDS_EXTENTS);
    EditRenderRegion(p, &r, 0, 0, 0, 0, 3);
}

// A free-form slot governs no elements: its bit in the page's draw-style mask.
bool freeSlot(const LAYOUT_REC* p, int d) { return (p->_freeStylesGE >> (d - 1)) & 1u; }

}  // namespace

void EditRedrawDrawStyleUsers(LAYOUT_REC* p, int d) {
    if (!p || d < 1 || d > 32) return;
    if (freeSlot(p, d)) {
        if (LayoutCurGE(p)) renderCurrent(p);
        return;
    }
    forEachUser(p, d, [&](GE_RECORD*) { renderCurrent(p); });
}

void EditApplyDrawStyleChange(LAYOUT_REC* p, int d) {
    static bool active = false;  // the editor runs on one thread
    if (!p || d < 1 || d > 32 || active) return;
    if (freeSlot(p, d)) {
        if (LayoutCurGE(p)) renderCurrent(p);
        return;
    }
    active = true;
    // The store must come before the walk: the walk loads the slot into its users, the current
    // element among them, and would otherwise put the old style over the new one.
    if (GE_RECORD* cur = LayoutCurGE(p); cur && cur->gCode == d) LayoutStoreDrawStyle(p, cur, 0);
    forEachUser(p, d, [&](GE_RECORD* ge) {
        LayoutLoadDrawStyle(p, ge, 0);
        renderCurrent(p);
    });
    active = false;
}
