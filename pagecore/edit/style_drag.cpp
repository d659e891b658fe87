// Style-button and swatch drags.
#include "edit/style_drag.h"

#include "edit/draw_style_users.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/selection_redraw.h"
#include "edit/style_transfer.h"
#include "edit_update.h"
#include "editor_host.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

// Follows a mouse drag from a style button or swatch and acts on the window where it ends. The
// host's trackDrag is given an acceptance callback, which leaves its latest target in
// g_dropTarget. EditEditStyleSlot then sorts the returned window into page view, swatch, style
// button or scrap book. A page drop leaves its slot in g_panelSlot for the tool panel command that
// follows.
int g_dropTarget = -1;
int g_panelSlot = -1;

bool isStyleButton(int id) { return id >= STYLE_BUTTON_FIRST && id <= STYLE_BUTTON_LAST; }

// The source slot's look on the selection, its slot membership kept.
void applyLookToSelection(LAYOUT_REC* p, int source) {
    EditBeginUpdate(1);
    if (p->pInputMode & 4) {
        if (GE_RECORD* ge = LayoutCurGE(p)) {
            // gCode counts from 1, so slot 8 is written as 9. It names the source only during the
            // load; putting the old value back keeps the element a user of its own slot.
            const uint8_t keep = ge->gCode;
            ge->gCode = uint8_t(source + 1);
            LayoutLoadDrawStyle(p, ge, 1);
            ge->gCode = keep;
            LayoutStoreDrawStyle(p, ge, 0);
            EditRedrawDrawStyleUsers(p, keep);
        }
    } else {
        for (int guard = 0; guard < 100000 && EditNextPickedTE(p, 0, 0); ++guard) {
            TE_RECORD* record = EditPickedRecord();
            TE_RECORD* run = record ? LayoutGetCharAttrRun(p, record, -1, 0) : nullptr;
            if (!run) continue;
            const int slot = TxCGroup(run);
            const bool local = TxLocalMod(run);
            TxSetCGroup(run, source);
            LayoutLoadTextStyle(p, run, 1, 7);
            TxSetCGroup(run, slot);
            TxSetLocalMod(run, local);
            TESetDirty(run);
        }
        if (TE_RECORD* te = LayoutCurTE(p)) EditApplyTextStyleChange(p, TxCGroup(te));
    }
    EditEndUpdate();
}

}  // namespace

int EditStyleDropTarget() { return g_dropTarget; }
int EditStylePanelSlot() { return g_panelSlot; }

int EditStyleDropAccept(void* window) {
    EditorHost& host = EditHost();
    const int id = host.controlId(window);
    // Set before any test, so a refused window changes it too. Control 1005 gives 4; ids outside
    // 1001-1032 give values that are not slots.
    g_dropTarget = id - STYLE_BUTTON_FIRST;
    if (host.isPageView(window) || id == STYLE_SWATCH_CONTROL || isStyleButton(id)) return 1;
    if (host.scrapBookQuery(window)) return 1;
    void* parent = host.parentWindow(window);
    return parent && host.scrapBookQuery(parent) ? 1 : 0;
}

int EditSwatchDropAccept(void* window) {
    const int id = EditHost().controlId(window);
    return isStyleButton(id) || (id >= 1252 && id <= 1254) || (id >= 2140 && id <= 2151) ? 1 : 0;
}

int StyleTrackSwatchDrag(LAYOUT_REC*, void*, int) {
    EditorHost& host = EditHost();
    void* window = host.trackDrag(EditSwatchDropAccept);
    return window ? host.controlId(window) : -1;
}

int EditEditStyleSlot(LAYOUT_REC* p, void*, int slot, int notification) {
    EditorHost& host = EditHost();
    EditSetStyleTransferSlot(slot);
    g_dropTarget = -1;
    void* window = host.trackDrag(EditStyleDropAccept);
    if (!window || !p) return -1;
    const int id = host.controlId(window);
    const int target = id - STYLE_BUTTON_FIRST;
    // The swatch's 39 fails this test, so a swatch dropped on the page hands the panel -1.
    const bool fromSlot = slot >= 0 && slot < 32;
    if (host.isPageView(window)) {
        // The snapshot must come before the panel command changes the page.
        if (auto push = EditUpdateHooksGet().undoPushSnapshot) push(p);
        g_panelSlot = fromSlot ? slot : -1;
        host.toolPanelCommand(STYLE_PANEL_APPLY_TO_PAGE);
    } else if (id == STYLE_SWATCH_CONTROL) {
        if (fromSlot) applyLookToSelection(p, slot);
    } else if (isStyleButton(id)) {
        if (slot == STYLE_SOURCE_SWATCH) {
            host.toolPanelCommand(STYLE_PANEL_SWATCH_TO_BUTTON);
        } else if (fromSlot) {
            // With Control held the mask is 7, which leaves the target's attributes alone;
            // otherwise it is 15.
            const int mask = (notification & STYLE_CONTROL_BIT) ? STYLE_PARTS_COLOURS : STYLE_PARTS_ALL;
            EditStyleFromSelection(p, target, &slot, mask);
            if (EditIsTextInBox(p)) EditRedrawTextArea(p, 1);
        }
    } else {
        host.sendStyleToScrapBook(p, window);
    }
    // Not limited to 0-31: a drop on the swatch returns 1040 - 1001 = 39.
    return target;
}
