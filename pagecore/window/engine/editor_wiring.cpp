// The entries of the render, text model and editor tables whose owners are the
// engine window's parts: filled when the engine's library is loaded, before any
// page is edited or played.
#include "api/page_elements.h"
#include "edit/win32/editor_host_win32.h"
#include "page_render.h"
#include "text_model.h"
#include "window/playout/effect_tabs.h"
#include "window/playout/playout.h"

namespace {

const bool g_installed = [] {
    // A reveal stops on the operator's keys; a page that waits for a key waits for these.
    CgRenderHooks().pollAbortKeys = [] { return int(PlayoutPollAbortKeys()); };
    // Ending a text box or path edit drops the empty attached lines of the element
    // it held; their text, which the holding record may keep for a paste, stays
    // (the clearing of PageApiRemoveEmptyElements would empty it).
    CgTextHooks().removeEmptyElements = [](LAYOUT_REC* page, int) {
        PageApiRemoveEmptyLines(page);
        return 1;
    };
    // The automatic roll conversion gives the page the whole-page still window and speed 120.
    EditWindowLayer().resetWindowAndSpeed = EventResetWindowAndSpeed;
    return true;
}();

}  // namespace
