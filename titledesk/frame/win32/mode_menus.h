// The main frame's mode menus and command updates: the entries of its message map
// that the mode menus add (one macro, so that the map names them in one line).
#pragma once
#include "classlib.h"

// The bar commands that go to the framework's bar check first.
#define MODE_MENU_BAR_CHECK(id) ON_COMMAND_EX(id, OnModeBarCheck) ON_UPDATE_COMMAND_UI(id, OnUpdateModeCommand)
#define MODE_MENU_BAR_CHECK_RANGE(first, last)                                                                \
    ON_COMMAND_EX_RANGE(first, last, OnModeBarCheck) ON_UPDATE_COMMAND_UI_RANGE(first, last, OnUpdateModeCommand)

#define MODE_MENU_MESSAGE_ENTRIES()                                                                          \
    ON_WM_INITMENUPOPUP()                                                                                    \
    ON_COMMAND_RANGE(162, 164, OnEditCommand)                                                                \
    ON_UPDATE_COMMAND_UI_RANGE(128, 135, OnUpdateModeCommand)                                                \
    ON_UPDATE_COMMAND_UI_RANGE(162, 164, OnUpdateModeCommand)                                                \
    MODE_MENU_BAR_CHECK(501) MODE_MENU_BAR_CHECK(502) MODE_MENU_BAR_CHECK(506) MODE_MENU_BAR_CHECK(509)      \
    MODE_MENU_BAR_CHECK_RANGE(11007, 11009) MODE_MENU_BAR_CHECK(11037) MODE_MENU_BAR_CHECK_RANGE(11040, 11041) \
    MODE_MENU_BAR_CHECK(11043) MODE_MENU_BAR_CHECK(11046) MODE_MENU_BAR_CHECK(11049)                         \
    MODE_MENU_BAR_CHECK_RANGE(11051, 11055) MODE_MENU_BAR_CHECK_RANGE(11058, 11060)                          \
    MODE_MENU_BAR_CHECK_RANGE(11064, 11066) MODE_MENU_BAR_CHECK_RANGE(11103, 11104) MODE_MENU_BAR_CHECK(11106) \
    MODE_MENU_BAR_CHECK(11113) MODE_MENU_BAR_CHECK(21026) MODE_MENU_BAR_CHECK_RANGE(21039, 21041)            \
    MODE_MENU_BAR_CHECK(29000)

// Test support: the per-mode accelerator tables are loaded again.
void ResetModeAcceleratorCache();
