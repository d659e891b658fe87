// The editor's mode switch.
#include "edit_mode_switch.h"

#include "colour_access.h"
#include "edit_pick.h"
#include "edit_update.h"
#include "editor_host.h"
#include "editor_state.h"
#include "engine_services.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

// Resets the editor's input state on the current page, or refreshes the attribute windows.
// EditSwitchMode chooses the path: a reset ends the pending edit, clears the picks and marks the
// current graphic where pInputMode calls for it; a new page runs the same reset between selecting
// the first layer and refreshing the lists and windows. The windows are reached through a shared
// table of hooks, and each hook is tested before its call, so an unfilled one is skipped.
constexpr int kDrawSpecsRefresh = 2050;

EditModeSwitchHooks& hooks() { return EditModeSwitchHooksGet(); }

void setPicked(GE_RECORD* ge) {
    if (ge) ge->gImgWord |= 0x8000u;
}

// The current graphic element, when it has a kind (a layer's empty list head does not count).
GE_RECORD* currentGraphic(LAYOUT_REC* p) {
    GE_RECORD* ge = LayoutCurGE(p);
    return ge && GePrimitive(ge) != 0 ? ge : nullptr;
}

void showSizeForm(int graphic) {
    if (hooks().showSizeForm) hooks().showSizeForm(graphic);
}

void resetForMode(LAYOUT_REC* p) {
    EditorState& s = CgEditorState();
    CgClearValue(&CgPanelPendingKey());
    s.currentStyleButton = 0;
    s.clickCount = 0;
    LayoutEndPendingEditKeepHeld(p, 1);
    EditUnpickAllGraphics(p);
    EditPickAtPoint(p, 1, 0);
    switch (p->pInputMode) {
    case EDIT_INPUT_FREE_TEXT: showSizeForm(0); break;
    case EDIT_INPUT_ATTACHED:
        // The pick bit is set after EditUnpickAllGraphics above, which would clear it again. The
        // graphic's text is then swapped in, since in this mode the caret works in that text.
        setPicked(currentGraphic(p));
        LayoutSwapGEText(p, 1);
        showSizeForm(0);
        break;
    case EDIT_INPUT_OBJECT:
        // Without a current graphic the forms stay as they are.
        if (GE_RECORD* ge = currentGraphic(p)) {
            setPicked(ge);
            showSizeForm(1);
        }
        break;
    default: break;
    }
    EditModeSwitchHooks& h = hooks();
    if (h.drawSpecsCommand) h.drawSpecsCommand(kDrawSpecsRefresh);
    if (h.refreshStyleButtons) h.refreshStyleButtons(-1, 1);
    if (h.effectTabsShowCurrent) h.effectTabsShowCurrent();
    EditSelectDefaultTool(1);
    EditSetViewCursor(EDIT_CURSOR_ARROW);
    s.markerState = 0;
}

void newPage(LAYOUT_REC* p) {
    EditModeSwitchHooks& h = hooks();
    // The layer comes first because the reset unpicks and picks on whatever layer is current.
    if (h.selectFirstLayer) h.selectFirstLayer(p);
    resetForMode(p);
    EditSetMode(p->pInputMode);
    if (h.newsEditShowTable) h.newsEditShowTable(LayoutGetNewseditIndex(p, LayoutCurTE(p)), 0);
    if (h.layoutListSelectCurrent) h.layoutListSelectCurrent(0);
    if (h.eventSetType) h.eventSetType(p, -1, 1);
    if (h.logoButtonsRefresh) h.logoButtonsRefresh();
    if (h.refreshLayerWindows) h.refreshLayerWindows();
    LayoutWorkBlockResetCount(p);
    EditScrollToTop(p);
    EditClearMarkers();
    if (h.quickEditFillText) h.quickEditFillText();
    if (h.tabStopOverlayBySetting) h.tabStopOverlayBySetting();
}

}  // namespace

EditModeSwitchHooks& EditModeSwitchHooksGet() {
    // One table serves all callers and starts zeroed; returning a reference lets other code fill
    // in its hooks.
    static EditModeSwitchHooks h{};
    return h;
}

int32_t& CgPanelPendingKey() {
    static int32_t value = 0;
    return value;
}

void EditSwitchMode(int operation) {
    // Answered before the page is looked up, so it also works when there is no current page.
    if (operation == SWITCH_ATTRIBUTES) {
        if (hooks().attributeWindowsRefresh) hooks().attributeWindowsRefresh();
        return;
    }
    if (operation != SWITCH_RESET && operation != SWITCH_NEW_PAGE) return;
    LAYOUT_REC* p = EditHost().currentPage();
    if (!p) return;
    if (operation == SWITCH_RESET) resetForMode(p);
    else newPage(p);
}
