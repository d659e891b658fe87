// The toolkit's modal tab dialog: a captioned popup over a tab container, run with
// its owner disabled until the container's OK or Cancel ends it; its font; and the
// fitting of a text into a control's width.
#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "tundra32_tab_dialog.h"
#include "tundra32_tabs.h"

namespace {

// Runs a tab container as a modal dialog inside a popup of its own. The container pointer is the
// handle callers hold, and g_dialogs leads from it back to the Dialog. The container posts its OK
// or Cancel to the popup, popupProc turns that into result, and the loop in TundraTabDialogRun
// ends once result is no longer negative. A run only hides the popup, so the pages remain until
// TundraTabDialogDestroy.
const char kClass[] = "TundraTabDialog";
constexpr int kWidth = 440, kHeight = 360;

struct Dialog {
    HWND popup = nullptr;
    HWND owner = nullptr;
    void* container = nullptr;
    HFONT font = nullptr;
    // Becomes 1 for OK and 0 for Cancel, the close box or a message loop that ends.
    int result = -1;  // -1 while running
};

std::mutex g_lock;
std::map<void*, Dialog*> g_dialogs;  // by container
int g_scripted = 0;
int g_lastPages = 0;

// The lock covers only the lookup, so the dialog must not be destroyed elsewhere while the result
// is in use.
Dialog* dialogOf(void* container) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_dialogs.find(container);
    return it == g_dialogs.end() ? nullptr : it->second;
}

LRESULT CALLBACK popupProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
        break;
    case WM_SIZE:
        if (d && d->container)
            if (HWND c = static_cast<HWND>(TundraTabWindow(d->container))) {
                RECT r;
                GetClientRect(w, &r);
                MoveWindow(c, 0, 0, r.right, r.bottom, TRUE);
            }
        return 0;
    case WM_COMMAND:
        // The container hands its OK and Cancel on to its parent.
        if (d && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) && d->result < 0) {
            d->result = LOWORD(wp) == IDOK ? 1 : 0;
            return 0;
        }
        break;
    case WM_CLOSE:
        if (d && d->result < 0) d->result = 0;
        // Not passed to DefWindowProcA, which would destroy the popup while the run still needs
        // it.
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

HINSTANCE self() {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&popupProc), &m);
    return m;
}

bool registerClass() {
    static ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = popupProc;
        wc.hInstance = self();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClass;
        return RegisterClassA(&wc);
    }();
    return atom != 0;
}

// EnumChildWindows also visits the children of children, so the controls on the pages get the font
// too. Pages added later do not.
BOOL CALLBACK setFont(HWND child, LPARAM font) {
    SendMessageA(child, WM_SETFONT, WPARAM(font), TRUE);
    return TRUE;
}

int textWidth(HDC dc, const std::string& s) {
    SIZE size{};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
    return size.cx;
}

}  // namespace

extern "C" {

void* TundraTabDialogCreate(void* owner, void* instance, const char* caption, int32_t, int32_t, int32_t, uint32_t,
                            const char* okText, const char* cancelText, int32_t) {
    if (!registerClass()) return nullptr;
    auto* d = new Dialog;
    HWND o = static_cast<HWND>(owner);
    d->owner = o && IsWindow(o) ? o : nullptr;
    d->popup = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClass, caption ? caption : "",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                               kWidth, kHeight, d->owner, nullptr, self(), d);
    // The flags must not be 0 here, or the container would be embedded and have no buttons to end
    // the run.
    d->container = d->popup ? TundraTabCreate(d->popup, instance, caption, 0, 0, 0, 0x30, 0) : nullptr;
    if (!d->container) {
        if (d->popup) DestroyWindow(d->popup);
        delete d;
        return nullptr;
    }
    HWND c = static_cast<HWND>(TundraTabWindow(d->container));
    if (okText) SetDlgItemTextA(c, IDOK, okText);
    if (cancelText) SetDlgItemTextA(c, IDCANCEL, cancelText);
    std::lock_guard<std::mutex> g(g_lock);
    g_dialogs[d->container] = d;
    return d->container;
}

int32_t TundraTabSetFont(void* dialog, const char* face, int32_t points) {
    Dialog* d = dialogOf(dialog);
    HWND c = d ? static_cast<HWND>(TundraTabWindow(dialog)) : static_cast<HWND>(TundraTabWindow(dialog));
    if (!c || !face || points <= 0) return 0;
    HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without internal leading: 9 points at 96
    // dots per inch give -12.
    const int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
    if (!font) return 0;
    EnumChildWindows(c, setFont, LPARAM(font));
    if (d) {
        // The old font is deleted only now, when the controls have been given the new one.
        if (d->font) DeleteObject(d->font);
        d->font = font;
    }
    return 1;
}

int32_t TundraTabDialogRun(void* dialog) {
    Dialog* d = dialogOf(dialog);
    if (!d || !IsWindow(d->popup)) return 0;
    g_lastPages = TundraTabPageCount(dialog);
    d->result = -1;
    HWND c = static_cast<HWND>(TundraTabWindow(dialog));
    int scripted;
    {
        std::lock_guard<std::mutex> g(g_lock);
        scripted = g_scripted;
    }
    // A scripted run neither shows the popup nor disables the owner.
    if (scripted) {
        // As if the button were pressed: the container stores the pages on OK.
        const int id = scripted == 1 ? IDOK : IDCANCEL;
        SendMessageA(c, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(c, id)));
    } else {
        if (d->owner) EnableWindow(d->owner, FALSE);
        ShowWindow(d->popup, SW_SHOW);
    }
    MSG m;
    while (d->result < 0) {
        if (scripted) {
            // The container's posted command normally sets result while the queue is drained. If
            // the queue runs empty first, the script's answer is used, so the run cannot wait
            // forever.
            if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (d->result < 0) d->result = scripted == 1 ? 1 : 0;
                break;
            }
        } else {
            const BOOL got = GetMessageA(&m, nullptr, 0, 0);
            if (got <= 0) {
                // WM_QUIT is posted again so that the program's outer message loop sees it too;
                // this run counts as cancelled.
                if (got == 0) PostQuitMessage(int(m.wParam));
                d->result = 0;
                break;
            }
        }
        if (!IsDialogMessageA(d->popup, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    if (!scripted) {
        // The owner is enabled before the popup goes, since Windows would otherwise activate some
        // other window.
        if (d->owner) EnableWindow(d->owner, TRUE);
        ShowWindow(d->popup, SW_HIDE);
    }
    return d->result == 1 ? 1 : 0;
}

void TundraTabDialogDestroy(void* dialog) {
    Dialog* d = nullptr;
    {
        // The lock is released before any window is destroyed: a handler running then may call
        // back into dialogOf, and the mutex is not recursive.
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_dialogs.find(dialog);
        if (it != g_dialogs.end()) {
            d = it->second;
            g_dialogs.erase(it);
        }
    }
    // Also done for a handle with no Dialog, so a plain container can be passed.
    TundraTabDestroy(dialog);
    if (!d) return;
    if (d->popup && IsWindow(d->popup)) DestroyWindow(d->popup);
    if (d->font) DeleteObject(d->font);
    delete d;
}

// 1 answers OK and 2 answers Cancel; anything else returns to real runs.
void TundraScriptTabDialog(int32_t answer) {
    std::lock_guard<std::mutex> g(g_lock);
    g_scripted = answer == 1 || answer == 2 ? answer : 0;
}

int32_t TundraLastTabDialogPages(void) { return g_lastPages; }

// Copies the text to out, shortened in the middle to fit the control's width. Without a valid
// control only the buffer limits it. The result is cut to size - 1 characters, ends in a zero, and
// its length is returned.
int32_t TundraFitText(void* control, const char* text, char fill, char* out, int32_t size) {
    if (!out || size <= 0) return 0;
    std::string s = text ? text : "";
    HWND w = static_cast<HWND>(control);
    RECT r{};
    if (w && IsWindow(w)) {
        GetClientRect(w, &r);
        HDC dc = GetDC(w);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0)));
        // A control without a font of its own answers WM_GETFONT with null, and selecting that
        // fails.
        if (!old) old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        if (textWidth(dc, s) > r.right) {
            const std::string dots(3, fill);
            // Take characters out of the middle until it fits, the start going first
            // once only a little of it is left.
            std::string head = s.substr(0, s.size() / 2), tail = s.substr(s.size() / 2);
            while (!head.empty() || !tail.empty()) {
                if (textWidth(dc, head + dots + tail) <= r.right) break;
                // With 20 characters the halves are 10 and 10. The head shrinks to 1, then the
                // tail loses its first characters down to 7 before the head's last one goes.
                if (!head.empty() && (head.size() >= tail.size() / 4 || tail.empty())) head.pop_back();
                else tail.erase(0, 1);
            }
            s = head + dots + tail;
            // When even the three fill characters are too wide, the result is empty.
            if (textWidth(dc, s) > r.right) s.clear();
        }
        SelectObject(dc, old);
        ReleaseDC(w, dc);
    }
    const size_t n = s.size() < size_t(size) - 1 ? s.size() : size_t(size) - 1;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return int32_t(n);
}

}  // extern "C"
