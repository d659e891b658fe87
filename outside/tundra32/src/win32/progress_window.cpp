// The toolkit's progress window: a small modeless window with a text line, a
// bar and a Cancel button. The caller keeps working and asks now and then
// whether Cancel was pressed.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tundra32_progress.h"

namespace {

enum { kTextId = 101, kBarId = 102 };
enum : UINT_PTR { kBarTimer = 1 };
// The bar is drawn anew at once with each move; moves closer together than this
// are gathered and shown when it has passed (a run may report thousands).
constexpr DWORD kBarInterval = 50;
// The Cancel query handles the waiting messages at most this often: a run may
// ask thousands of times, and a press is seen soon enough at this rate.
constexpr DWORD kPumpInterval = 20;

struct Progress {
    HWND window, text, bar, cancel;
    bool cancelled = false;
    int32_t position = 0;
    int32_t shown = 0;       // the position the bar shows
    DWORD shownAt = 0;       // when it was set
    bool pending = false;    // a later position waits for the timer
    DWORD pumpedAt = 0;      // when the Cancel query last handled the messages
    bool pumped = false;
};

void ShowPosition(Progress* p) {
    p->pending = false;
    p->shown = p->position;
    p->shownAt = GetTickCount();
    SendMessageA(p->bar, PBM_SETPOS, WPARAM(p->position), 0);
}

std::vector<HWND> gOpen;  // progress windows of this process, on their threads

Progress* Of(void* window) {
    HWND w = static_cast<HWND>(window);
    return w && IsWindow(w) ? reinterpret_cast<Progress*>(GetWindowLongPtrA(w, GWLP_USERDATA)) : nullptr;
}

LRESULT CALLBACK ProgressProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* p = reinterpret_cast<Progress*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    switch (msg) {
        case WM_COMMAND:
            if (p && LOWORD(wp) == IDCANCEL) {
                p->cancelled = true;
                EnableWindow(p->cancel, FALSE);
            }
            return 0;
        case WM_TIMER:
            if (wp == kBarTimer) {
                KillTimer(w, kBarTimer);
                if (p && p->pending) ShowPosition(p);
                return 0;
            }
            break;
        case WM_CLOSE:  // the close box counts as Cancel; the caller closes
            if (p) p->cancelled = true;
            return 0;
        case WM_NCDESTROY:
            gOpen.erase(std::remove(gOpen.begin(), gOpen.end(), w), gOpen.end());
            delete p;
            SetWindowLongPtrA(w, GWLP_USERDATA, 0);
            break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

const char* ClassName() {
    static const char* name = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ProgressProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "TundraProgress";
        RegisterClassA(&wc);
        return "TundraProgress";
    }();
    return name;
}

void Pump(HWND w) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (!IsDialogMessageA(w, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
}

}  // namespace

extern "C" {

void* TundraProgressOpen(void* parent, int32_t shown, int32_t) {
    HWND owner = static_cast<HWND>(parent);
    HWND w = CreateWindowExA(WS_EX_DLGMODALFRAME, ClassName(), "", WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                             CW_USEDEFAULT, 320, 130, owner && IsWindow(owner) ? owner : nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (!w) return nullptr;
    auto* p = new Progress{w, nullptr, nullptr, nullptr};
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
    HINSTANCE inst = GetModuleHandleA(nullptr);
    p->text = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_ENDELLIPSIS, 10, 8, 290, 18, w,
                              reinterpret_cast<HMENU>(kTextId), inst, nullptr);
    p->bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 30, 290, 18, w,
                             reinterpret_cast<HMENU>(kBarId), inst, nullptr);
    p->cancel = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 115, 58,
                                80, 24, w, reinterpret_cast<HMENU>(IDCANCEL), inst, nullptr);
    SendMessageA(p->bar, PBM_SETRANGE32, 0, 100);
    gOpen.push_back(w);
    if (shown) {
        ShowWindow(w, SW_SHOWNOACTIVATE);
        UpdateWindow(w);
    }
    return w;
}

void TundraProgressSetTitle(void* window, const char* title) {
    if (Progress* p = Of(window)) SetWindowTextA(p->window, title ? title : "");
}

void TundraProgressSetText(void* window, const char* text) {
    if (Progress* p = Of(window)) SetWindowTextA(p->text, text ? text : "");
}

int32_t TundraProgressCancelled(void* window) {
    Progress* p = Of(window);
    if (!p) return 0;
    const DWORD now = GetTickCount();
    if (!p->cancelled && (!p->pumped || now - p->pumpedAt >= kPumpInterval)) {
        p->pumped = true;
        p->pumpedAt = now;
        Pump(p->window);
        p = Of(window);
    }
    return p && p->cancelled ? 1 : 0;
}

void TundraProgressSetRange(void* window, int32_t maximum) {
    if (Progress* p = Of(window)) SendMessageA(p->bar, PBM_SETRANGE32, 0, maximum > 0 ? maximum : 1);
}

void TundraProgressSetPosition(void* window, int32_t position) {
    Progress* p = Of(window);
    if (!p) return;
    p->position = position;
    if (position == p->shown) {
        p->pending = false;
    } else if (GetTickCount() - p->shownAt >= kBarInterval) {
        ShowPosition(p);
    } else if (!p->pending) {
        p->pending = true;
        SetTimer(p->window, kBarTimer, kBarInterval, nullptr);
    }
}

void TundraProgressClose(void* window) {
    if (Of(window)) DestroyWindow(static_cast<HWND>(window));
}

void TundraProgressPressCancel(void* window) {
    std::vector<HWND> targets = window ? std::vector<HWND>{static_cast<HWND>(window)} : gOpen;
    for (HWND w : targets)
        if (Progress* p = Of(w)) SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(p->cancel));
}

int32_t TundraProgressGetText(void* window, char* text, int32_t size) {
    Progress* p = Of(window);
    if (!p || !text || size <= 0) return 0;
    return GetWindowTextA(p->text, text, size);
}

int32_t TundraProgressGetPosition(void* window) {
    Progress* p = Of(window);
    return p ? p->position : -1;
}

}  // extern "C"
