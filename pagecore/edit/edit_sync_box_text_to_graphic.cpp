// Box text takes the text size kept in its box record and is refitted.
#include "edit/edit_sync_box_text_to_graphic.h"

#include <cstring>

#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_fit_text_to_box.h"
#include "edit/selection_redraw.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

// Copies height, width and kerning from the current box into the current text element, then
// measures and fits it. Height and width are taken when above 0, kerning in any case. Without a
// box or a line nothing happens.
void EditSyncBoxTextToGraphic(LAYOUT_REC* p, int redraw) {
    GE_RECORD* box = p ? LayoutCurGE(p) : nullptr;
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!box || !te) return;
    int16_t height, width;
    std::memcpy(&height, reinterpret_cast<const uint8_t*>(box) + 2, 2);
    std::memcpy(&width, reinterpret_cast<const uint8_t*>(box) + 4, 2);
    const bool differed = te->txHeight != height || te->txWidth != width || te->txKern != box->gShdwDir;
    if (height > 0) te->txHeight = height;
    if (width > 0) te->txWidth = width;
    te->txKern = box->gShdwDir;
    TESetDirty(te);
    LayoutUpdateCharWidths(p);
    // A fit that shrank the text returns 1 and does its own store and redraw in interface mode, so
    // this branch serves a fit that changed nothing.
    if (!EditFitTextToBox(p, 0) && differed && redraw) {
        EditApplyTextStyleChange(p, TxCGroup(LayoutCurTE(p)));
        EditRedrawTextSelection(p, REDRAW_AREA);
    }
}
