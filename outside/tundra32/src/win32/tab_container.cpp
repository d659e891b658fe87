// The toolkit's tab container: a tab control over modeless child pages and an
// OK/Cancel pair. OK stores every bound page and sends the pages IDOK; Cancel
// sends IDCANCEL and stores nothing. Both are then passed on to the parent. Made
// with flags 0 it is embedded: no buttons, and it follows its parent's size.
// The container translates the accelerators given to it and to its pages for the
// current page, tells a page when the focus moves between its controls (0x47A)
// and asks it before treating Enter as OK (0x478).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bound_dialog.h"
#include "tundra32_tabs.h"

using namespace tundra;

namespace {

// Runs a tab control whose pages are modeless dialogs, all children of one container window. Each
// container is a heap object: its window finds it through GWLP_USERDATA, the subclasses through
// their reference data, and callers hold the raw pointer as a handle. Tab clicks and select
// requests meet in select; button presses and Enter meet in finish. Two thread hooks, shared by
// the containers in g_containers, watch keys and focus changes that go straight to controls inside
// a page. TundraTabDestroy frees the object, so the handle is dead after it.
const char kClass[] = "TundraTabContainer";
constexpr int kTabId = 100;
constexpr int kGap = 6, kButtonW = 75, kButtonH = 23;

struct Container {
    HWND window = nullptr;
    HWND parent = nullptr;
    HWND tabs = nullptr;
    HWND ok = nullptr, cancel = nullptr;  // none when embedded
    bool embedded = false;
    std::vector<HWND> pages;
    // Runs parallel to pages and to the tab control's items: the same index means the same page in
    // all three.
    std::vector<bool> enabled;
    std::map<HWND, HACCEL> pageAccelerators;
    HACCEL accelerators = nullptr;
    int current = -1;
};

// The protocol's messages.
constexpr UINT kQueryEnter = 0x478, kSetAccelerators = 0x479, kFocusMove = 0x47A, kEnable = 0x465;

// The thread's containers, for the keyboard and focus hooks.
std::vector<Container*> g_containers;
HHOOK g_keyHook = nullptr, g_focusHook = nullptr;
void hookContainer(Container* c);
void unhookContainer(Container* c);

Container* containerOf(HWND w) { return reinterpret_cast<Container*>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

void layout(Container* c) {
    RECT r;
    GetClientRect(c->window, &r);
    if (c->embedded) {
        SetWindowPos(c->tabs, HWND_BOTTOM, 0, 0, r.right, r.bottom, 0);
        RECT inner = r;
        // AdjustRect turns the tab control's rectangle into the area below its tabs. Pages are
        // siblings of the tab control, not its children, so they go to the top of the z-order and
        // the tab control to the bottom; otherwise it could cover them.
        TabCtrl_AdjustRect(c->tabs, FALSE, &inner);
        for (HWND p : c->pages)
            SetWindowPos(p, HWND_TOP, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top,
                         SWP_NOACTIVATE);
        return;
    }
    // In a client area of 400 by 300 the buttons start at y 271, Cancel at x 319 and OK at x 238,
    // which leaves 6 pixels between them. The tab control then spans 6,6 to 394,265.
    int buttonsTop = r.bottom - kGap - kButtonH;
    SetWindowPos(c->cancel, nullptr, r.right - kGap - kButtonW, buttonsTop, kButtonW, kButtonH, SWP_NOZORDER);
    SetWindowPos(c->ok, nullptr, r.right - 2 * (kGap + kButtonW), buttonsTop, kButtonW, kButtonH, SWP_NOZORDER);
    RECT t{kGap, kGap, r.right - kGap, buttonsTop - kGap};
    // A client area less than 41 pixels high would give the tab control a negative height.
    if (t.bottom < t.top) t.bottom = t.top;
    SetWindowPos(c->tabs, HWND_BOTTOM, t.left, t.top, t.right - t.left, t.bottom - t.top, 0);
    RECT inner = t;
    TabCtrl_AdjustRect(c->tabs, FALSE, &inner);
    for (HWND p : c->pages)
        SetWindowPos(p, HWND_TOP, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top,
                     SWP_NOACTIVATE);
}

// The pages' notices of the protocol: 0x47C to the page that stops being current,
// 0x47B to the page that becomes current.
constexpr UINT kPageLeft = 0x47C, kPageEntered = 0x47B;

// Makes a page current. The old page hears 0x47C while it is still visible, and the new one hears
// 0x47B once it is shown and current is already updated. Choosing the current page again succeeds
// without notices. A bad index changes nothing and returns false.
bool select(Container* c, int index) {
    if (index < 0 || index >= int(c->pages.size())) return false;
    const bool change = c->current != index;
    if (c->current >= 0 && change) {
        SendMessageA(c->pages[size_t(c->current)], kPageLeft, 0, 0);
        ShowWindow(c->pages[size_t(c->current)], SW_HIDE);
    }
    c->current = index;
    TabCtrl_SetCurSel(c->tabs, index);
    ShowWindow(c->pages[size_t(index)], SW_SHOW);
    if (change) SendMessageA(c->pages[size_t(index)], kPageEntered, 0, 0);
    return true;
}

void finish(Container* c, int code) {
    // Works on a copy, because a page's handler may add pages while the loop runs; the IsWindow
    // test skips pages that an earlier handler destroyed.
    std::vector<HWND> pages = c->pages;
    for (HWND p : pages) {
        if (!IsWindow(p)) continue;
        // Stored before the page gets IDOK, so its handler already finds the new values in place.
        if (code == IDOK)
            if (BoundDialog* b = BoundDialogOf(p)) StoreBinding(p, b->binding);
        SendMessageA(p, WM_COMMAND, MAKEWPARAM(code, BN_CLICKED), 0);
    }
    // Posted rather than sent, so the parent reacts after finish has returned and not in the
    // middle of it.
    if (HWND parent = GetParent(c->window))
        PostMessageA(parent, WM_COMMAND, MAKEWPARAM(code, BN_CLICKED), LPARAM(c->window));
}

LRESULT CALLBACK containerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    Container* c = containerOf(w);
    switch (msg) {
    case WM_NCCREATE:
        // Until this has run containerOf gives null, which is why the other cases test c first.
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
        break;
    case WM_SIZE:
        // WM_SIZE first arrives inside CreateWindowExA, before the tab control exists;
        // TundraTabCreate calls layout itself once the children are made.
        if (c && c->tabs) layout(c);
        return 0;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<NMHDR*>(lp);
        if (c && n->hwndFrom == c->tabs && n->code == TCN_SELCHANGE) {
            const int chosen = TabCtrl_GetCurSel(c->tabs);
            // The tab control has already moved its selection when TCN_SELCHANGE arrives, so
            // refusing a disabled page means setting it back. TabCtrl_SetCurSel sends no
            // TCN_SELCHANGE, so this does not come round again.
            if (chosen >= 0 && chosen < int(c->enabled.size()) && !c->enabled[size_t(chosen)])
                TabCtrl_SetCurSel(c->tabs, c->current);  // a disabled page stays behind its tab
            else
                select(c, chosen);
        }
        return 0;
    }
    case WM_COMMAND:
        // The button's handle is compared as well as its id, so TundraTabDialogRun has to pass
        // that handle when it imitates a press.
        if (c && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) && HIWORD(wp) == BN_CLICKED &&
            (HWND(lp) == c->ok || HWND(lp) == c->cancel)) {
            finish(c, LOWORD(wp));
            return 0;
        }
        break;
    case TUNDRA_TAB_SELECT:
        return c && select(c, int(wp)) ? 1 : 0;
    case kEnable:
        // wp is unsigned, so a negative index arrives as a huge one and fails this single test.
        if (!c || wp >= c->pages.size()) return 0;
        c->enabled[wp] = lp != 0;
        EnableWindow(c->pages[wp], lp != 0);
        return 1;
    case kSetAccelerators:
        if (c) c->accelerators = reinterpret_cast<HACCEL>(wp);
        return 1;
    case WM_NCDESTROY:
        if (c) {
            unhookContainer(c);
            // Only marks the container as dead, so that valid refuses it from now on. The object
            // itself stays until TundraTabDestroy, as the caller still holds its pointer.
            c->window = nullptr;
        }
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// A page's own accelerators arrive as 0x479 to the page: the container keeps them
// and the page's procedure sees the message too.
LRESULT CALLBACK pageSubclass(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* c = reinterpret_cast<Container*>(data);
    if (msg == kSetAccelerators) c->pageAccelerators[w] = reinterpret_cast<HACCEL>(wp);
    if (msg == WM_NCDESTROY) {
        c->pageAccelerators.erase(w);
        RemoveWindowSubclass(w, pageSubclass, 1);
    }
    return DefSubclassProc(w, msg, wp, lp);
}

// An embedded container follows its parent's size.
LRESULT CALLBACK parentSubclass(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
    auto* c = reinterpret_cast<Container*>(data);
    // The pointer is looked up in g_containers before it is followed, so a container already taken
    // off the list is not touched.
    if (msg == WM_SIZE && std::find(g_containers.begin(), g_containers.end(), c) != g_containers.end() && c->window)
        SetWindowPos(c->window, nullptr, 0, 0, LOWORD(lp), HIWORD(lp), SWP_NOZORDER | SWP_NOACTIVATE);
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(w, parentSubclass, id);
    return DefSubclassProc(w, msg, wp, lp);
}

// The container whose current page holds the window, or null.
Container* currentPageOf(HWND w, HWND* page) {
    for (Container* c : g_containers) {
        if (!c->window || c->current < 0 || c->current >= int(c->pages.size())) continue;
        HWND p = c->pages[size_t(c->current)];
        if (w && (w == p || IsChild(p, w))) {
            *page = p;
            return c;
        }
    }
    return nullptr;
}

// Keys for the current page: Enter asks the page first (1 keeps it; otherwise a
// container with buttons takes it as OK), then the page's and the container's
// accelerators.
LRESULT CALLBACK keyHook(int code, WPARAM wp, LPARAM lp) {
    auto* m = reinterpret_cast<MSG*>(lp);
    // Only messages being removed from the queue count; a peek that leaves the message there would
    // otherwise run the same key twice.
    if (code == HC_ACTION && wp == PM_REMOVE && m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) {
        HWND page = nullptr;
        if (Container* c = currentPageOf(m->hwnd, &page)) {
            if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) {
                if (SendMessageA(page, kQueryEnter, 0, 0) != 1 && !c->embedded) {
                    // The message loop still receives the message after the hook, so a key used up
                    // here is turned into WM_NULL to keep it from acting again. When the page
                    // answers 1, or the container is embedded, Enter goes on unchanged.
                    m->message = WM_NULL;
                    finish(c, IDOK);
                }
            } else {
                auto it = c->pageAccelerators.find(page);
                HACCEL own = it != c->pageAccelerators.end() ? it->second : nullptr;
                // The page's table is tried first, so it wins where both define the same key. Both
                // tables send their commands to the page, not to the container.
                if ((own && TranslateAcceleratorA(page, own, m)) ||
                    (c->accelerators && TranslateAcceleratorA(page, c->accelerators, m)))
                    m->message = WM_NULL;
            }
        }
    }
    return CallNextHookEx(g_keyHook, code, wp, lp);
}

// The focus arriving at a control of a current page: the page hears from where.
LRESULT CALLBACK focusHook(int code, WPARAM wp, LPARAM lp) {
    // WM_SETFOCUS is sent and not posted, so the WH_GETMESSAGE hook would not see it. Its wParam
    // is the window losing the focus, so the page gets the old window in wParam and the new one in
    // lParam.
    auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
    if (code == HC_ACTION && m->message == WM_SETFOCUS) {
        HWND page = nullptr;
        if (currentPageOf(m->hwnd, &page) && m->hwnd != page)
            SendMessageA(page, kFocusMove, m->wParam, LPARAM(m->hwnd));
    }
    return CallNextHookEx(g_focusHook, code, wp, lp);
}

// The hooks go in with the first container and cover only the thread that makes it. The list has
// no lock, so containers have to be made, used and destroyed on that one thread.
void hookContainer(Container* c) {
    g_containers.push_back(c);
    if (!g_keyHook) g_keyHook = SetWindowsHookExA(WH_GETMESSAGE, keyHook, nullptr, GetCurrentThreadId());
    if (!g_focusHook) g_focusHook = SetWindowsHookExA(WH_CALLWNDPROC, focusHook, nullptr, GetCurrentThreadId());
}

// Runs from WM_NCDESTROY and again from TundraTabDestroy; the second call finds nothing in the
// list and returns. The hooks go with the last container.
void unhookContainer(Container* c) {
    auto it = std::find(g_containers.begin(), g_containers.end(), c);
    if (it == g_containers.end()) return;
    g_containers.erase(it);
    if (c->embedded && c->parent && IsWindow(c->parent)) RemoveWindowSubclass(c->parent, parentSubclass, UINT_PTR(c));
    if (g_containers.empty()) {
        if (g_keyHook) UnhookWindowsHookEx(g_keyHook);
        if (g_focusHook) UnhookWindowsHookEx(g_focusHook);
        g_keyHook = g_focusHook = nullptr;
    }
}

// The module that holds this code, which need not be the program's own. The reference count stays
// unchanged, so there is nothing to release.
HINSTANCE self() {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&containerProc), &m);
    return m;
}

// The lambda runs once, so a failed registration is remembered and later calls fail as well.
bool registerClass() {
    static ATOM atom = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSA wc{};
        wc.lpfnWndProc = containerProc;
        wc.hInstance = self();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClass;
        return RegisterClassA(&wc);
    }();
    return atom != 0;
}

HWND button(HWND parent, const char* text, int id, DWORD style) {
    HWND b = CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, kButtonW, kButtonH,
                             parent, reinterpret_cast<HMENU>(intptr_t(id)), self(), nullptr);
    SendMessageA(b, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return b;
}

// Turns a handle into a container, or null when its window is gone, for example because the parent
// was destroyed first. The handle is read to find out, so it must not have been through
// TundraTabDestroy.
Container* valid(void* container) {
    auto* c = static_cast<Container*>(container);
    return c && c->window && IsWindow(c->window) ? c : nullptr;
}

// The page of a template the module does not hold: an empty dialog, so the
// tab is still there.
HWND emptyPage(HWND parent) {
    struct {
        DLGTEMPLATE t;
        // Three zero words after the template mean no menu, the standard dialog class and no
        // caption. Without DS_SETFONT no font data has to follow.
        WORD menu, windowClass, caption;
    } empty{};
    empty.t.style = WS_CHILD | DS_CONTROL;
    return CreateDialogIndirectParamA(self(), &empty.t, parent, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
        return m == WM_INITDIALOG;
    }, 0);
}

// Creates the page, makes a hidden child of it, then adds its tab and list entries. A failure
// before that point returns null and leaves the container's tabs and lists unchanged.
void* addPage(void* container, const char* title, void* instance, const char* templateName, void* procedure,
              intptr_t value) {
    Container* c = valid(container);
    if (!c || !templateName) return nullptr;
    HINSTANCE inst = static_cast<HINSTANCE>(instance);
    auto* b = new BoundDialog;
    b->procedure = reinterpret_cast<DLGPROC>(procedure);
    b->parameter = value;
    b->storeOnOk = false;  // the container's OK stores its pages
    b->instance = inst;
    b->binding = LoadBinding(inst, templateName, &b->bind);  // bound only with an IDIALOGDATA
    bool taken = false;
    // Tells who owns b after the call: while taken is still false, b is deleted here.
    b->taken = &taken;
    HWND page = CreateDialogParamA(inst, templateName, c->window, BoundDialogProc, reinterpret_cast<LPARAM>(b));
    if (!taken) delete b;
    // An empty page stands in only when the module has no such dialog resource (type 5 is
    // RT_DIALOG). A template that exists but cannot be created makes the call fail.
    if (!page && !FindResourceA(inst, templateName, MAKEINTRESOURCEA(5))) page = emptyPage(c->window);
    if (!page) return nullptr;
    // A page is a hidden child of the container whatever its template says.
    LONG style = GetWindowLongA(page, GWL_STYLE);
    style = (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE)) | WS_CHILD;
    SetWindowLongA(page, GWL_STYLE, style);
    // Lets Tab and the arrow keys of the dialog keyboard handling reach the controls inside the
    // page.
    SetWindowLongA(page, GWL_EXSTYLE, GetWindowLongA(page, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    SetParent(page, c->window);
    std::string text = title ? title : "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    // Inserted at the old page count, so the tab's index equals the page's index in both lists.
    TabCtrl_InsertItem(c->tabs, int(c->pages.size()), &item);
    c->pages.push_back(page);
    c->enabled.push_back(true);
    SetWindowSubclass(page, pageSubclass, 1, DWORD_PTR(c));
    layout(c);
    // The first page becomes current at once and gets its 0x47B here; later pages stay hidden
    // until chosen.
    if (c->current < 0) select(c, 0);
    return page;
}

}  // namespace

extern "C" {

// Flags 0 makes the embedded form and any other value the one with buttons. Only the embedded form
// follows its parent's size by itself; otherwise the parent has to resize the container, as
// popupProc does.
void* TundraTabCreate(void* parent, void*, const char* caption, int32_t, int32_t, int32_t, uint32_t flags,
                      int32_t) {
    HWND p = static_cast<HWND>(parent);
    if (!p || !IsWindow(p) || !registerClass()) return nullptr;
    auto* c = new Container;
    c->parent = p;
    c->embedded = flags == 0;
    RECT r;
    GetClientRect(p, &r);
    c->window = CreateWindowExA(WS_EX_CONTROLPARENT, kClass, caption ? caption : "",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom, p, nullptr, self(),
                                c);
    if (!c->window) {
        delete c;
        return nullptr;
    }
    c->tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, 10,
                              10, c->window, reinterpret_cast<HMENU>(intptr_t(kTabId)), self(), nullptr);
    SendMessageA(c->tabs, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    if (!c->embedded) {
        c->ok = button(c->window, "OK", IDOK, BS_DEFPUSHBUTTON);
        c->cancel = button(c->window, "Cancel", IDCANCEL, BS_PUSHBUTTON);
    } else {
        // The container's address serves as subclass id, so several embedded containers can share
        // one parent.
        SetWindowSubclass(p, parentSubclass, UINT_PTR(c), DWORD_PTR(c));
    }
    hookContainer(c);
    layout(c);
    return c;
}

void* TundraTabAddPageValue(void* container, const char* title, void* instance, const char* templateName,
                            void* procedure, intptr_t creationValue, uint32_t) {
    return addPage(container, title, instance, templateName, procedure, creationValue);
}

void* TundraTabAddPage(void* container, const char* title, void* instance, const char* templateName, void* procedure,
                       int32_t, int32_t, int32_t) {
    return addPage(container, title, instance, templateName, procedure, 0);
}

int32_t TundraTabSelect(void* container, int32_t index) {
    Container* c = valid(container);
    return c && select(c, index) ? 1 : 0;
}

void* TundraTabWindow(void* container) {
    Container* c = valid(container);
    return c ? c->window : nullptr;
}

void TundraTabDestroy(void* container) {
    auto* c = static_cast<Container*>(container);
    if (!c) return;
    // The object must outlive this call: while the window goes down, pageSubclass still erases
    // entries in pageAccelerators and containerProc still writes to the container.
    if (c->window && IsWindow(c->window)) DestroyWindow(c->window);
    unhookContainer(c);
    delete c;
}

int32_t TundraTabPageCount(void* container) {
    Container* c = valid(container);
    return c ? int32_t(c->pages.size()) : 0;
}

void* TundraTabPage(void* container, int32_t index) {
    Container* c = valid(container);
    return c && index >= 0 && index < int32_t(c->pages.size()) ? c->pages[size_t(index)] : nullptr;
}

int32_t TundraTabCurrentPage(void* container) {
    Container* c = valid(container);
    return c && c->current >= 0 && c->current < int32_t(c->pages.size()) ? c->current : -1;
}

}  // extern "C"
