// The editor's mode switch: the engine's windows and the editing state brought
// into line with the page's input mode after a mode or selection change (2), or
// after a new page was made current (3); 1 refreshes the attribute windows.
// Platform-free: the windows of the engine that take part are reached through
// EditModeSwitchHooks (an entry left NULL is skipped).
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int { SWITCH_ATTRIBUTES = 1, SWITCH_RESET = 2, SWITCH_NEW_PAGE = 3 };

struct EditModeSwitchHooks {
    void (*attributeWindowsRefresh)();
    // The size and attributes page: its graphic form shown (1) or its text form (0).
    void (*showSizeForm)(int graphic);
    void (*drawSpecsCommand)(int command);  // WM_COMMAND to the draw specs page when it exists
    void (*refreshStyleButtons)(int slot, int repaint);
    void (*effectTabsShowCurrent)();
    void (*selectFirstLayer)(LAYOUT_REC* page);
    void (*newsEditShowTable)(int index, int flag);
    void (*layoutListSelectCurrent)(int refill);
    void (*eventSetType)(LAYOUT_REC* page, int type, int refresh);
    void (*logoButtonsRefresh)();
    void (*refreshLayerWindows)();
    void (*quickEditFillText)();
    void (*tabStopOverlayBySetting)();  // TabStopOverlay(the settings' tab-stop flag, 0)
};
EditModeSwitchHooks& EditModeSwitchHooksGet();

// The panel's pending key value (cleared by the mode switch and the key dispatch).
int32_t& CgPanelPendingKey();

void EditSwitchMode(int operation);
