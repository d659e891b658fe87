// Pop-up menus from menu resources, with a scripted answer for tests.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "toolkit_log.h"
#include "tundra32_menus.h"

namespace {

// Shows a pop-up menu from a menu resource and returns the chosen command, or 0 when nothing is
// chosen. A choice set through TundraScriptPopupMenu wins over the one in TD_TUNDRA_MENU, and
// either takes the place of the display. A positive choice is also sent to the window as
// WM_COMMAND before the call returns.
std::atomic<int32_t> gScripted{-1};

// The scripted choice, or -1 to show the menu.
int32_t scriptedChoice() {
    const int32_t s = gScripted.load();
    if (s >= 0) return s;
    char buf[16];
    const DWORD n = GetEnvironmentVariableA("TD_TUNDRA_MENU", buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) return -1;
    const int v = std::atoi(buf);
    return v >= 0 ? v : -1;
}

}  // namespace

extern "C" int32_t TundraPopupMenu(void* module, const char* menuName, void* window, int32_t x, int32_t y) {
    HWND w = static_cast<HWND>(window);
    if (!menuName || !w || !IsWindow(w)) return 0;
    HMENU menu = LoadMenuA(static_cast<HINSTANCE>(module), menuName);
    if (!menu) return 0;
    HMENU popup = GetSubMenu(menu, 0);
    if (!popup) popup = menu;
    int32_t chosen = scriptedChoice();
    if (chosen < 0) {
        // Without the foreground here and the WM_NULL posted afterwards, the menu may not close
        // properly when the user clicks elsewhere.
        SetForegroundWindow(w);
        chosen = int32_t(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, x, y, 0, w, nullptr));
        PostMessageA(w, WM_NULL, 0, 0);
    }
    DestroyMenu(menu);
    tundra::LogBox(std::string("Menu ") + menuName, std::to_string(chosen));
    if (chosen > 0) SendMessageA(w, WM_COMMAND, WPARAM(LOWORD(chosen)), 0);
    return chosen;
}

extern "C" void TundraScriptPopupMenu(int32_t command) { gScripted.store(command >= 0 ? command : -1); }
