// The clock element of a page.
#include "clock_format.h"

GE_RECORD* ClockFindElement(LAYOUT_REC* p, int* layer, int* index) {
    if (!p) return nullptr;
    const int cells = int(sizeof p->cells / sizeof p->cells[0]);
    for (int l = 0; l < LAYOUT_LAYERS; ++l) {
        int n = 0;
        // The list is bounded by the pool: a damaged link cannot loop forever.
        for (int i = p->GEFirst[l]; i >= 0 && i < cells && n < cells; ++n) {
            GE_RECORD* ge = LayoutRec<GE_RECORD>(p, i);
            if ((ge->gPrimitive & 15) == GE_TEXTBOX && (ge->gFlags & GE_CLOCK)) {
                if (layer) *layer = l;
                if (index) *index = n;
                return ge;
            }
            i = ge->gGENext;
        }
    }
    return nullptr;
}
