// The text-mode handlers handed to the page view, the key dispatch, the mode
// switch and the window layer's undo store and type panel.
#include "edit/attribute_commands.h"
#include "edit/command_support.h"
#include "edit_mode_switch.h"
#include "edit_text.h"
#include "window/commands/commands.h"
#include "window/commands/edit_utilities.h"
#include "window/view/view_input.h"

namespace {
const bool g_installed = [] {
    ViewEditHandlers& view = ViewEditHandlersGet();
    view.textMouseDown = EditTextMouseDown;
    view.textMouseSelect = EditTextMouseSelect;
    view.textMouseUp = EditTextMouseUp;
    view.textDragStart = EditTextDragStart;
    view.textDragMove = EditTextDragMove;
    view.textDragEnd = EditTextDragEnd;
    view.rubberBandStart = EditRubberBandStart;
    view.textRubberBandEnd = EditTextRubberBandEnd;
    EditKeyHandlersGet().textKey = EditTextKey;
    EditTextHooks& hooks = EditTextHooksGet();
    hooks.undoPop = UndoPopSnapshot;
    hooks.proportionalChecked = [] {
        auto f = EditCommandHooksGet().proportionalChecked;
        return f ? f() : 0;
    };
    EditModeSwitchHooks& mode = EditModeSwitchHooksGet();
    if (!mode.selectFirstLayer) mode.selectFirstLayer = [](LAYOUT_REC* page) { EditSelectFirstLayer(page); };
    return true;
}();
}  // namespace
