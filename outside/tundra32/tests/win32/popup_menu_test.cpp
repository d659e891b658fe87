// Pop-up menus from menu resources: the scripted choice goes to the window as a
// command and is logged; a dismissed or missing menu answers 0.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tundra32.h"
#include "tundra32_menus.h"

namespace {

// Whole wParam values, so a command matches only if its high word is 0 as well, as for a menu
// choice.
std::vector<WPARAM> gCommands;

LRESULT CALLBACK commandProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) gCommands.push_back(wp);
    return DefWindowProcA(w, m, wp, lp);
}

// The window is never shown; it exists to receive the command.
HWND commandWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = commandProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TundraMenuTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
}

// Index -1 asks for the number of entries, so the newest one is at n - 1. Returns its text and
// puts its title in *title.
std::string lastLogged(std::string* title) {
    const int n = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
    char t[128] = {}, x[128] = {};
    TundraMessageLog(n - 1, t, sizeof t, x, sizeof x);
    *title = t;
    return x;
}

}  // namespace

TEST(TundraPopupMenu, ScriptedChoiceIsSentAsCommandAndLogged) {
    HWND w = commandWindow();
    HINSTANCE self = GetModuleHandleA(nullptr);
    // Both the list and the log outlast a test, so they are emptied before anything is counted.
    gCommands.clear();
    TundraClearMessageLog();
    // The answer is set before the menu is opened, and the chosen id is both returned and sent.
    TundraScriptPopupMenu(40002);
    EXPECT_EQ(TundraPopupMenu(self, "TESTPOPUP", w, 10, 10), 40002);
    EXPECT_EQ(gCommands, (std::vector<WPARAM>{40002}));
    std::string title;
    EXPECT_EQ(lastLogged(&title), "40002");
    EXPECT_EQ(title, "Menu TESTPOPUP");

    TundraScriptPopupMenu(0);  // dismissed
    EXPECT_EQ(TundraPopupMenu(self, "TESTPOPUP", w, 10, 10), 0);
    // Still the one command from before: a dismissal sends nothing, not even a command 0.
    EXPECT_EQ(gCommands.size(), 1u);
    EXPECT_EQ(TundraPopupMenu(self, "NOSUCHMENU", w, 10, 10), 0);
    // Without a window there is nobody to receive the command, and the answer is 0 though the menu
    // exists.
    EXPECT_EQ(TundraPopupMenu(self, "TESTPOPUP", nullptr, 10, 10), 0);
    EXPECT_EQ(gCommands.size(), 1u);
    TundraScriptPopupMenu(-1);
    DestroyWindow(w);
}
