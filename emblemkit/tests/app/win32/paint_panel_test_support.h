// The tool palette and the tool-options panel under test: the custom controls
// loaded and registered, the plug-in's templates, and a watch that acts on the
// group pop-up while it runs its own modal loop.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "brush_page.h"
#include "paint_context_tessel.h"
#include "paint_driver_test_support.h"
#include "tool_palette.h"

namespace paint_panel_test {

// pushkit and ctlplacer loaded and their classes registered, as the program's
// engine does for its dialogs.
struct ControlLibraries {
    td_test::Module pushkit{"pushkit.dll"}, ctlplacer{"ctlplacer.dll"};
    ControlLibraries() {
        typedef int(WINAPI * Register)(uint32_t);
        if (auto r = pushkit.named<Register>("CCBtnRegister")) r(0x2410000);
        if (auto r = ctlplacer.named<Register>("ctlplacerRegister")) r(0x2410000);
    }
    ~ControlLibraries() {
        typedef int(WINAPI * Unregister)();
        if (auto u = pushkit.named<Unregister>("CCBtnUnregister")) u();
        if (auto u = ctlplacer.named<Unregister>("ctlplacerUnregister")) u();
    }
};

// A window that records the commands it is sent.
struct CommandLog {
    HWND window = nullptr;
    std::vector<WPARAM> commands;
    CommandLog() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "PaintPanelCommandLog";
            RegisterClassA(&wc);
            registered = true;
        }
        window = CreateWindowExA(0, "PaintPanelCommandLog", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CommandLog() { DestroyWindow(window); }
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_COMMAND)
            if (auto* log = reinterpret_cast<CommandLog*>(GetWindowLongPtrA(w, GWLP_USERDATA)))
                log->commands.push_back(wp);
        return DefWindowProcA(w, m, wp, lp);
    }
    int count(int id, int code = 0) const {
        int n = 0;
        for (WPARAM c : commands) n += LOWORD(c) == id && HIWORD(c) == code;
        return n;
    }
};

// Runs `act` on the first pop-up of this thread that appears while a modal loop
// runs (a thread timer polls for it); `seen` tells whether one came.
struct PopupWatch {
    static PopupWatch* current;
    std::function<void(HWND)> act;
    HWND owner = nullptr;
    bool seen = false;
    UINT_PTR timer = 0;
    explicit PopupWatch(HWND ownerWindow, std::function<void(HWND)> action) : act(std::move(action)), owner(ownerWindow) {
        current = this;
        timer = SetTimer(nullptr, 0, 30, tick);
    }
    ~PopupWatch() {
        KillTimer(nullptr, timer);
        current = nullptr;
    }
    static BOOL CALLBACK find(HWND w, LPARAM out) {
        if ((GetWindowLongA(w, GWL_STYLE) & WS_POPUP) && IsWindowVisible(w) && GetWindow(w, GW_OWNER) &&
            w != current->owner) {
            char cls[32] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (lstrcmpA(cls, "#32770") == 0) {
                *reinterpret_cast<HWND*>(out) = w;
                return FALSE;
            }
        }
        return TRUE;
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        PopupWatch* p = current;
        if (!p || p->seen) return;
        HWND popup = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), find, reinterpret_cast<LPARAM>(&popup));
        if (!popup) return;
        p->seen = true;
        p->act(popup);
    }
};
inline PopupWatch* PopupWatch::current = nullptr;

struct Clone {
    int id;
    RECT place;
};
// The pop-up's clones in their order on it (left to right, then top to bottom).
inline std::vector<Clone> clonesOf(HWND popup) {
    std::vector<Clone> v;
    for (HWND c = GetWindow(popup, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, popup, reinterpret_cast<POINT*>(&r), 2);
        v.push_back({GetDlgCtrlID(c), r});
    }
    std::sort(v.begin(), v.end(), [](const Clone& a, const Clone& b) {
        return a.place.top != b.place.top ? a.place.top < b.place.top : a.place.left < b.place.left;
    });
    return v;
}
inline std::vector<int> idsOf(const std::vector<Clone>& clones) {
    std::vector<int> ids;
    for (const Clone& c : clones) ids.push_back(c.id);
    return ids;
}

inline bool buttonPressed(HWND button) { return (SendMessageA(button, kButtonStateMessage, 0, 0) & 1) != 0; }

inline RECT rectIn(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The palette of the plug-in's template in a frame, its commands forwarded to a log.
struct PaletteFixture {
    paint_driver_test::DriverFixture base;
    ControlLibraries controls;
    CommandLog log;
    HWND palette = nullptr;
    PaletteFixture() {
        palette = CreateDialogParamA(base.plugin.handle(), MAKEINTRESOURCEA(30107), base.frame, ForwardingPaletteDlgProc,
                                     reinterpret_cast<LPARAM>(log.window));
        if (palette) {
            SetWindowPos(palette, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            ToolPaletteSubclass(palette);
        }
        paint_test::pump();
    }
    ~PaletteFixture() {
        if (palette) DestroyWindow(palette);
    }
    HWND button(int id) const { return GetDlgItem(palette, id); }
};

// A paint context with its panel under a window of the frame, on a hosted
// driver, with the Brush page as `page`.
struct PanelFixture : PaletteFixture {
    HWND panelParent = nullptr;
    PaintContext* context = nullptr;
    PaintContextTessel* tessel = nullptr;
    PaintDriverTessel* driver = nullptr;
    HWND page = nullptr;

    PanelFixture() {
        panelParent = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 80, 0, 380, 320, base.frame, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        context = NewPaintContext(&base.host, &base.record, panelParent);
        tessel = dynamic_cast<PaintContextTessel*>(context);
        driver = base.hosted(0, 0, context);
        PaintContextSetDriver(context, driver);
        page = tessel ? tessel->BrushPage() : nullptr;
        paint_test::pump();
    }
    ~PanelFixture() {
        PaintDriverSetContext(driver, nullptr);
        DeletePaintContext(&context);
        base.remove(driver);
    }
    BrushSpec* spec() { return BrushSlotSpec(GetDlgItem(page, kBrushFirstSlot + BrushPageCurrentSlot(page))); }
    void click(int id) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(page, id))); }
    void choose(int combo, int index) {
        SendDlgItemMessageA(page, combo, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), LPARAM(GetDlgItem(page, combo)));
    }
    void setField(int id, int32_t value) { SetPositionerWhole(page, id, value); }
    std::string option() {
        char text[128] = {};
        HWND combo = GetDlgItem(page, kBrushOptionsCombo);
        SendMessageA(combo, CB_GETLBTEXT, SendMessageA(combo, CB_GETCURSEL, 0, 0), LPARAM(text));
        return text;
    }
    bool shown(int id) { return (GetWindowLongA(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0; }
};

}  // namespace paint_panel_test
