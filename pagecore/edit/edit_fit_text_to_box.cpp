// Box text fitting: the caret's field is shrunk until it fits the box width.
#include "edit/edit_fit_text_to_box.h"

#include "edit/edit_apply_text_style_change.h"
#include "edit/selection_redraw.h"
#include "edit/text_enter_char.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

int fieldWidth(LAYOUT_REC* p, TE_RECORD* te) {
    int start = 0, end = 0;
    TEFindTabField(p, te, te->txIndex, &start, &end);
    if (end < start) end = LayoutCountChars(p) - 1;
    return TEMeasureCharRange(p, te, start, end, nullptr);
}

// txWidth divided by ratio, one less when that changes nothing; false when it can shrink no more.
bool narrower(TE_RECORD* te, double ratio) {
    int w = int(te->txWidth / ratio);
    if (w == te->txWidth && w > 1) --w;
    if (w < 1) w = 1;
    if (w == te->txWidth) return false;
    te->txWidth = int16_t(w);
    return true;
}

}  // namespace

int EditFitTextToBox(LAYOUT_REC* p, int) {
    if (!p || ((p->layerTextDirBits >> (p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0)) & 1)) return 0;
    GE_RECORD* box = LayoutCurGE(p);
    TE_RECORD* te = LayoutCurTE(p);
    if (!box || !te) return 0;
    const int mode = (box->gFlags >> 3) & 7;
    const int boxWidth = box->gSize[0];
    if (mode < 1 || mode > 3 || boxWidth <= 0) return 0;
    bool changed = false;
    // Each step shrinks an attribute of the record holding the caret; a step
    // that changes nothing ends the loop, so text that can shrink no further
    // is left as it is (txWidth and txHeight stay at 1 or more).
    for (int width = fieldWidth(p, te), guard = 0; width > boxWidth && guard < 10000; ++guard) {
        const double ratio = double(width) / boxWidth;
        bool step = false;
        TE_RECORD* line = te;
        te = EditGetCaretTE(p);
        if (!te) te = line;
        if (mode == 1) {
            const int h = int(te->txHeight / ratio);
            if (h >= 1 && h != te->txHeight) {
                te->txHeight = int16_t(h);
                step = true;
            }
            step = narrower(te, ratio) || step;
        } else if (mode == 3 && te->txKern > -10) {
            const int drop = int(ratio) < 1 ? 1 : int(ratio);
            te->txKern = int8_t(te->txKern - drop < -128 ? -128 : te->txKern - drop);
            step = true;
        } else {
            step = narrower(te, ratio);
        }
        if (!step) break;
        changed = true;
        TESetDirty(te);
        TESetDirty(line);
        LayoutUpdateCharWidths(p);
        te = LayoutCurTE(p);
        width = fieldWidth(p, te);
    }
    if (changed && CgPageInterfaceMode()) {
        EditApplyTextStyleChange(p, TxCGroup(LayoutCurTE(p)));
        EditRedrawTextSelection(p, REDRAW_FLUSH);
    }
    return changed ? 1 : 0;
}
