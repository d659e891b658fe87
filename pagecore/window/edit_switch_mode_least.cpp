// The mode switch in its least form, for the undo store and the command
// handler until the engine's own lands: after a page became current the first
// layer is made current and the page's input mode taken over.
#include "editor_state.h"
#include "window/commands.h"
#include "window/engine_state.h"

void EditSwitchMode(int operation) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (operation != 3 || !page) return;
    EditSelectFirstLayer(page);
    EditSetMode(page->pInputMode);
}
