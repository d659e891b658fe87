// The window layer's services for the attribute commands: the key dispatch,
// the undo count, the style-button menu, the type panel's proportional box and
// the texts of the names menu.
#include "edit/win32/edit_commands_win32.h"

#include <windows.h>

#include <cstddef>

#include "edit/attribute_commands.h"
#include "edit/spell_check.h"
#include "window/commands/commands.h"
#include "window/commands/edit_utilities.h"
#include "window/engine_state.h"
#include "window/engine/neighbour_hooks.h"
#include "window/view/view_markers.h"

static_assert(offsetof(PanelKeyMessage, window) == offsetof(MSG, hwnd) &&
              offsetof(PanelKeyMessage, message) == offsetof(MSG, message) &&
              offsetof(PanelKeyMessage, wParam) == offsetof(MSG, wParam) &&
              offsetof(PanelKeyMessage, lParam) == offsetof(MSG, lParam));

namespace {

HMENU g_namesMenu = nullptr;
HWND g_typePanel = nullptr;

int undoSteps() { return CgEngine().undoCount; }

void styleMenu(void* dialog, int buttonId) {
    CgStyleMenuSlot() = buttonId - CMD_STYLE_BUTTON_FIRST;
    CgCommandState().styleSlot = buttonId - CMD_STYLE_BUTTON_FIRST;
    HWND button = dialog ? GetDlgItem(static_cast<HWND>(dialog), buttonId) : nullptr;
    EditStyleButtonMenu(button);
}

int proportional() {
    return g_typePanel && IsDlgButtonChecked(g_typePanel, TYPE_PANEL_PROPORTIONAL) == BST_CHECKED ? 1 : 0;
}

int nameText(int index, char* buffer, int size) {
    if (!g_namesMenu || !buffer || size < 1) return 0;
    buffer[0] = 0;
    const int n = GetMenuStringA(g_namesMenu, UINT(index), buffer, size, MF_BYPOSITION);
    buffer[size - 1] = 0;
    return n > 0 ? n : 0;
}

const bool g_installed = [] {
    EditCommandHooks& h = EditCommandHooksGet();
    h.dispatchKey = EditDispatchKey;
    h.undoStepCount = undoSteps;
    h.styleButtonMenu = styleMenu;
    h.proportionalChecked = proportional;
    h.nameItemText = nameText;
    // The host's page walk spell-checks every page through the editor's check.
    EngineNeighbourHooks& n = CgNeighbourHooks();
    if (!n.spellCheckLayout) n.spellCheckLayout = SpellCheckLayout;
    return true;
}();

}  // namespace

void EditSetNamesMenu(void* menu) { g_namesMenu = static_cast<HMENU>(menu); }
void EditSetTypePanel(void* dialog) { g_typePanel = static_cast<HWND>(dialog); }
