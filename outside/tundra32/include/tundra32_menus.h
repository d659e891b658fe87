// tundra32: pop-up menus from a module's menu resources, logged and scripted
// like the toolkit's boxes and dialogs (TundraMessageLog).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Pops up the menu resource menuName of module (its first pop-up when the
// resource is a menu bar) for window at the screen point (x, y). The chosen
// command id is also sent to the window as WM_COMMAND; 0 when the menu is
// dismissed or cannot be loaded. Logged with the title "Menu <name>" and the
// chosen id as text.
int32_t TundraPopupMenu(void* module, const char* menuName, void* window, int32_t x, int32_t y);

// Test support: the next pop-up menus answer command (0: dismissed) without
// showing; a negative value clears the script. Without a script the variable
// TD_TUNDRA_MENU, when set, answers in the same way.
void TundraScriptPopupMenu(int32_t command);

#ifdef __cplusplus
}
#endif
