// The editing engine's text key handler in its least form, until the editing
// engine's own lands: Undo and Redo (code 7 of the command-code table), the
// caret one character left and right and one line up and down, backspace and
// the space. Every other code does nothing yet.
#include <algorithm>

#include "edit/text_delete.h"
#include "edit_mode_switch.h"
#include "edit_update.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "window/commands.h"
#include "window/edit_utilities.h"
#include "window/engine_state.h"

int EditTextKey(LAYOUT_REC* page, int code) {
    if (!page) return 0;
    const int c = EditTranslateCommandCode(code);
    TE_RECORD* te = LayoutCurTE(page);
    switch (c) {
    case 7: UndoPopSnapshot(page); return 1;
    case 1203:
        if (te && te->txIndex > 0) --te->txIndex;
        return 1;
    case 1205:
        if (te && LayoutGetTECharAt(page, te->txIndex)) ++te->txIndex;
        return 1;
    case 1200:
    case 1208: {
        // One line up or down in the layer, the caret kept within the line.
        const int layer = std::clamp<int>(page->xLayer, 0, LAYOUT_LAYERS - 1);
        const int to = page->TEIndex[layer] + (c == 1208 ? 1 : -1);
        if (!te || to < 0 || to > LayoutLastTEIndex(page)) return 1;
        const int at = te->txIndex;
        page->TEIndex[layer] = int16_t(to);
        LayoutSetCurTE(page, LayoutGetCurrentTE(page));
        if (TE_RECORD* now = LayoutCurTE(page)) now->txIndex = int16_t(std::min(at, LayoutCountChars(page)));
        return 1;
    }
    case 8:
        if (te && te->txIndex > 0) EditDeleteChar(page, 0, 1);
        return 1;
    case 32: EditTypeChar(page, 32); return 1;
    default: return 0;
    }
}

// The view's key dispatch and the mode switch reach these until the editing
// engine's own text key handler lands.
namespace {
const bool g_installed = [] {
    EditKeyHandlers& keys = EditKeyHandlersGet();
    if (!keys.textKey) keys.textKey = EditTextKey;
    EditModeSwitchHooks& mode = EditModeSwitchHooksGet();
    if (!mode.selectFirstLayer) mode.selectFirstLayer = [](LAYOUT_REC* page) { EditSelectFirstLayer(page); };
    return true;
}();
}  // namespace
