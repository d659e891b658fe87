// Hook and command wiring of the maps, layers dialog, NewsEdit pages and frame grab.
#include "window/grab/grab_maps_hooks.h"

#include <windows.h>

#include "edit_mode_switch.h"
#include "window/engine_state.h"
#include "window/files/file_commands.h"
#include "window/grab/frame_grab.h"
#include "window/grab/grab_maps_ids.h"
#include "window/grab/layers_dialog.h"
#include "window/host/library_items.h"
#include "window/grab/maps.h"
#include "window/engine/neighbour_hooks.h"
#include "window/grab/newsedit_pages.h"

namespace {

// Ties the map dialogs, the layers dialog, the NewsEdit pages and the frame grab to the rest of
// the program. A static object's constructor puts function pointers into hook tables, so other
// modules can call in. The functions below it take command ids, a host request and an idle call
// and pass them on.
int showTexture(void* control, LAYOUT_REC*, const char* name) { return LibraryButtonShowImage(control, name); }

void focusNewsEditText() {
    if (HWND p = static_cast<HWND>(NewsEditPage())) SetFocus(GetDlgItem(p, IDC_NE_LIST));
}

struct HooksIn {
    HooksIn() {
        CgNeighbourHooks().showTextureImage = showTexture;
        CgFileCommandHooks().newsEditShowTable = NewsEditShowTable;
        CgFileCommandHooks().focusNewsEditText = focusNewsEditText;
        EditModeSwitchHooksGet().newsEditShowTable = NewsEditShowTable;
    }
};
HooksIn g_in;

}  // namespace

// An id outside the switch returns 0 and leaves *result untouched.
int CgMapsLayersCommand(LAYOUT_REC*, void* window, uint32_t id, intptr_t* result) {
    void* owner = window ? window : CgEngine().hostMainWindow;
    switch (id) {
    case MAP_CHARACTERS: *result = MapsRunDialog(owner, MAP_CHARACTERS, 2); return 1;
    case MAP_LOGOS:
        *result = MapsRunDialog(owner, MAP_LOGOS, 0);
        // The hook may be unset, so it is tested; it runs once the logo map call has returned.
        if (auto refresh = CgNeighbourHooks().refreshStyleButtons) refresh(0xFFFFFFFFu, 0);
        return 1;
    case MAP_TEXTURES: *result = MapsRunDialog(owner, MAP_TEXTURES, 1); return 1;
    case 370: LayersDialogOpen(owner); *result = 1; return 1;
    case 393: LayersDialogClose(); *result = 1; return 1;
    default: return 0;
    }
}

intptr_t CgHostFrameGrab(intptr_t request) {
    return FrameGrabHostGrab(reinterpret_cast<const FrameGrabRequest*>(request));
}

void CgIdleLayersPreview(LAYOUT_REC* page) {
    if (!page) return;
    // With cycle 0 and a layer number, the preview returns early while the page checksum and that
    // layer's thumbnail are current, so repeated idle calls render nothing new.
    if (void* d = LayersDialogVisible()) LayersDialogDrawPreview(d, page->xLayer, 0);
}
