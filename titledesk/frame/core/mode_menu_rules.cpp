/*
 * Supplies the items of the tools menu and the rules by which host types and the FX command shape
 * the menus. The items come in two lists: a constant one, and one that starts with the given
 * mode's bars and ends with the same three items. The FX rule only sets flags; acting on them is
 * left to the caller.
 */
#include "frame/core/mode_menu_rules.h"

std::vector<ToolsMenuItem> ToolsMenuItemsBefore()
{
    // The order is the menu position; the two zero entries are the separators at 5 and 6.
    return {{128, 413, nullptr},  {132, 22149, nullptr}, {134, 22150, nullptr}, {135, 22175, nullptr},
            {130, 22153, nullptr}, {0, 0, nullptr},      {0, 0, nullptr},       {29000, 22154, nullptr}};
}

std::vector<ToolsMenuItem> ToolsMenuItemsAfter(int mode)
{
    std::vector<ToolsMenuItem> items;
    switch (mode) {
    case 0: items = {{501, 415, nullptr}, {506, 416, nullptr}, {21026, 417, nullptr}}; break;
    case 1: items = {{11049, 0, "Sequencer Attributes"}, {11046, 0, "Sequencer Toolbar"}}; break;
    case 2: items = {{11065, 428, nullptr}, {11066, 429, nullptr}}; break;
    case 5: items = {{11043, 0, "Frame Grab Attributes"}}; break;
    case 6: items = {{11040, 426, nullptr}, {11041, 427, nullptr}}; break;
    default: break;  // the store mode has no bars of its own here
    }
    items.push_back({502, 420, nullptr});
    items.push_back({59393, 422, nullptr});
    items.push_back({11055, 423, nullptr});
    return items;
}

bool HostGetsToolsMenu(int hostType) { return hostType == 5 || hostType == 6 || hostType == 8 || hostType == 19; }

bool HostDropsPlaylistMenu(int hostType)
{
    switch (hostType) {
    case 5: case 9: case 10: case 11: case 12: case 14: case 15: case 18: case 19: case 20: case 21: case 22:
        return true;
    default:
        return false;
    }
}

const char* const kPlaylistMenuTexts[3] = {"&Playlist", "Playlist", "&Joblist"};

FxFollow FxFollowFor(int eventType, int hostType, int mode, bool fxView, bool fxWindowVisible)
{
    FxFollow f;
    switch (eventType) {
    case 0: case 1: case 2: case 3: case 5: case 10:
        f.backToCg = mode == 2;
        // Does not depend on the mode: an FX window visible outside mode 2 is hidden without a
        // return to CG.
        f.hideFx = fxView && fxWindowVisible;
        f.enable = hostType != 2 && hostType != 3;
        break;
    case 4:
        if (hostType == 2 || hostType == 3 || hostType == 20)
            break;  // disabled
        // Asks for the FX view only from the CG mode, and not again once its window is visible.
        f.showFx = fxView && !fxWindowVisible && mode == 0;
        f.enable = true;
        break;
    default:
        f.ordinary = true;
        break;
    }
    return f;
}
