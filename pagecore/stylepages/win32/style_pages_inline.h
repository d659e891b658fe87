// The templates of the page protocol.
#pragma once

#include "stylepages/style_page_ids.h"
#include "window/engine_state.h"

// A drag runs from code 9 through live codes to 4 or 8. The snapshot comes before the first write,
// so undo brings back the values from before the drag.
template <class F> void StylePagePositioner(HWND w, int code, bool undo, F&& write) {
    if (StylePageRefreshing(w)) return;
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return;
    const bool start = code == 9, final = code == 4 || code == 8;
    if (start) {
        if (undo) StylePagePushUndo(page);
        StylePageDragFlag(0);
    }
    // Code 9 only redraws, 8 only stores the slot, 4 does both, and live codes pass 0.
    const int flags = (start || code == 4 ? STYLE_WRITE_REDRAW : 0) | (final ? STYLE_WRITE_APPLY_SLOT : 0);
    StyleWritePickedWith(page, flags, write);
    if (final) StylePageDragFlag(1);
}

template <class F> void StylePageApply(HWND w, bool undo, bool quiet, F&& write) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return;
    if (quiet) {
        StyleWritePickedWith(page, 0, write);
        return;
    }
    if (undo) StylePagePushUndo(page);
    StyleWritePickedWith(page, STYLE_WRITE_REDRAW | STYLE_WRITE_APPLY_SLOT, write);
    // Refreshed last, so the controls read the values just written.
    StylePageRefresh(w);
}
