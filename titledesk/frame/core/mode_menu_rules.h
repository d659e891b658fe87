// Platform-free rules of the mode menus: the tools menu's items by mode, the host
// types that get it or lose the play list menu, and how the FX item follows the CG
// page's event type.
#pragma once
#include <stdint.h>

#include <vector>

// One item of the tools menu: a command with its caption (a string resource, or a
// fixed text where the program has no resource for it), or a separator.
struct ToolsMenuItem {
    uint32_t id;         // 0: a separator
    uint32_t stringId;   // 0: the text below
    const char* text;
};
// The tools menu's items for a mode: positions 0 to 7 (the mode commands, two
// separators, the main toolbar), then, after the popup's own separator at 8, the
// mode's bars and the play list, status bar and scrap book.
std::vector<ToolsMenuItem> ToolsMenuItemsBefore();  // positions 0 to 7
std::vector<ToolsMenuItem> ToolsMenuItemsAfter(int mode);  // from position 9

// Editing-host types whose tools menu gets the items: 5, 6, 8 and 19.
bool HostGetsToolsMenu(int hostType);
// Editing-host types without the top-level "&Playlist" menu.
bool HostDropsPlaylistMenu(int hostType);
// The texts the play list menu goes by, in the order they are looked for.
extern const char* const kPlaylistMenuTexts[3];

// What the FX command's update does for the CG page's event type.
struct FxFollow {
    bool ordinary = false;   // the type has no rule: the update of any other command
    bool backToCg = false;   // post the frame command 128
    bool hideFx = false;     // hide the FX view's frame (when its window is visible)
    bool showFx = false;     // show it and hand the page to the FX component
    bool enable = false;
};
// fxWindowVisible: the FX editor bar's component window is visible; fxView: the FX
// view exists.
FxFollow FxFollowFor(int eventType, int hostType, int mode, bool fxView, bool fxWindowVisible);
