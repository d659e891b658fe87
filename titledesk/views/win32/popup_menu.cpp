/*
 * Builds popup menus from a resource, from text or from a given handle, and shows them at the
 * position of the last message. PopupMenuLoad puts the menu into the object; TrackPopupMenuObject
 * tidies and tracks it, for the caller's owner window or for a temporary one. While the temporary
 * window is subclassed, PopupMenuObjectProc finds the object through a window property and offers
 * it each message before the saved procedure.
 */
#include "views/win32/popup_menu.h"

#include <new>
#include <string>

#include "views/view_rules.h"

namespace {
const char kObjectProperty[] = "TMENU_WNDPROP - Quillmarsh";

HINSTANCE programModule() { return ::GetModuleHandleA(nullptr); }

// The menu calls TidyMenuWith works through. Items go by position, and DeleteMenu destroys an
// item's submenu along with it.
struct MenuOps {
    int count(HMENU m) { return ::GetMenuItemCount(m); }
    bool isSeparator(HMENU m, int i) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        return ::GetMenuItemInfoA(m, UINT(i), TRUE, &info) && (info.fType & MFT_SEPARATOR);
    }
    HMENU submenu(HMENU m, int i) { return ::GetSubMenu(m, i); }
    void remove(HMENU m, int i) { ::DeleteMenu(m, UINT(i), MF_BYPOSITION); }
};
}  // namespace

// The object owns its menu, an adopted one included, so nobody else may destroy that handle.
CPopupMenu::~CPopupMenu() {
    if (m_hMenu) ::DestroyMenu(m_hMenu);
}

LRESULT CPopupMenu::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    return m_pfnHook ? m_pfnHook(this, message, wParam, lParam, handled) : 0;
}
LRESULT CPopupMenu::OnInitMenuPopup(WPARAM, LPARAM, BOOL*) { return 0; }
LRESULT CPopupMenu::OnReserved(WPARAM, LPARAM, BOOL*) { return 0; }
LRESULT CPopupMenu::OnMenuSelect(WPARAM, LPARAM, BOOL*) { return 0; }

int TidyPopupMenu(HMENU menu) {
    if (!menu) return 0;
    MenuOps ops;
    return TidyMenuWith(menu, ops);
}

HMENU CopyPopupMenu(HMENU menu) {
    HMENU copy = ::CreatePopupMenu();
    if (!copy) return nullptr;
    for (UINT i = 0;; ++i) {
        char text[256] = {};
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_DATA | MIIM_BITMAP |
                     MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text - 1;
        // The first position without an item ends the copy.
        if (!::GetMenuItemInfoA(menu, i, TRUE, &info)) break;
        if (info.fType & MFT_SEPARATOR) {
            info.fMask &= ~UINT(MIIM_STRING);
            info.dwTypeData = nullptr;
        } else {
            info.dwTypeData = text;
        }
        // Submenus are copied rather than shared, because destroying a menu destroys its submenus
        // and would break the other one.
        if (info.hSubMenu) info.hSubMenu = CopyPopupMenu(info.hSubMenu);
        ::InsertMenuItemA(copy, i, TRUE, &info);
    }
    return copy;
}

HMENU MenuFromString(LPCSTR text, char delim) {
    // Declared out here because text may point into it until the split is done.
    char loaded[256];
    if (reinterpret_cast<UINT_PTR>(text) < 0x10000) {
        if (!text) return nullptr;
        if (::LoadStringA(programModule(), UINT(reinterpret_cast<UINT_PTR>(text)), loaded, sizeof loaded) <= 0)
            return nullptr;
        text = loaded;
    }
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return nullptr;
    UINT id = 1;
    // Separators take no id: the pieces "Open", "" and "Close" give id 1, a separator and id 2.
    for (const std::string& piece : SplitMenuText(text, delim)) {
        if (piece.empty()) ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else ::AppendMenuA(menu, MF_STRING, id++, piece.c_str());
    }
    return menu;
}

BOOL PopupMenuLoad(CPopupMenu* object, int kind, LPCSTR nameOrText, UINT_PTR third) {
    if (!object) return FALSE;
    HMENU menu = nullptr;
    switch (kind) {
    case 0: {
        HINSTANCE module = third ? reinterpret_cast<HINSTANCE>(third) : programModule();
        HMENU resource = ::LoadMenuA(module, nameOrText);
        if (resource) {
            // The popup is copied out so that it outlives the resource menu destroyed below.
            HMENU first = ::GetSubMenu(resource, 0);
            menu = first ? CopyPopupMenu(first) : nullptr;
            ::DestroyMenu(resource);
        }
        break;
    }
    case 1:
        menu = MenuFromString(nameOrText, char(third & 0xFF));
        break;
    case 2:
        menu = reinterpret_cast<HMENU>(third);
        break;
    default:
        return FALSE;
    }
    if (!menu) return FALSE;
    // The old menu goes only once a new one is in hand, so a failed load keeps it. Loading the
    // same handle again must not destroy it.
    if (object->m_hMenu && object->m_hMenu != menu) ::DestroyMenu(object->m_hMenu);
    object->m_hMenu = menu;
    return TRUE;
}

CPopupMenu* CreatePopupMenuObject(int kind, LPCSTR nameOrText, UINT_PTR third, HWND owner) {
    auto* object = new (std::nothrow) CPopupMenu;
    if (!object) return nullptr;
    object->m_hOwner = owner;
    // A failed load still yields an object; its m_hMenu stays null and tracking it returns 0.
    PopupMenuLoad(object, kind, nameOrText, third);
    return object;
}

LRESULT CALLBACK PopupMenuObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = static_cast<CPopupMenu*>(::GetPropA(window, kObjectProperty));
    if (!object) return ::DefWindowProcA(window, message, wParam, lParam);
    BOOL handled = FALSE;
    // The general handler comes first; the two special ones run only while handled is still FALSE.
    // An unhandled result is dropped in favour of the saved procedure's.
    LRESULT r = object->OnMessage(message, wParam, lParam, &handled);
    if (!handled && message == WM_INITMENUPOPUP) r = object->OnInitMenuPopup(wParam, lParam, &handled);
    if (!handled && message == WM_MENUSELECT) r = object->OnMenuSelect(wParam, lParam, &handled);
    if (handled) return r;
    if (object->m_pfnSavedProc) return ::CallWindowProcA(object->m_pfnSavedProc, window, message, wParam, lParam);
    return ::DefWindowProcA(window, message, wParam, lParam);
}

DWORD TrackPopupMenuObject(CPopupMenu* object, UINT flags, const RECT* exclude) {
    if (!object) return flags & 0xFFFF0000u;
    if (!object->m_hMenu) return 0;
    if (flags == 0) flags = TPM_RIGHTBUTTON;
    TidyPopupMenu(object->m_hMenu);
    DWORD pos = ::GetMessagePos();
    // The coordinates are signed 16-bit values, negative left of or above the primary monitor:
    // 0xFF9C must read as -100, not 65436.
    int x = short(LOWORD(pos)) + object->m_xOffset;
    int y = short(HIWORD(pos)) + object->m_yOffset;
    TPMPARAMS params{};
    params.cbSize = sizeof params;
    if (exclude) params.rcExclude = *exclude;
    TPMPARAMS* p = exclude ? &params : nullptr;

    if (object->m_hOwner) {
        // Here the result of TrackPopupMenuEx is passed on: the chosen id with TPM_RETURNCMD,
        // otherwise only success or failure.
        DWORD r = DWORD(::TrackPopupMenuEx(object->m_hMenu, flags, x, y, object->m_hOwner, p));
        if (LOWORD(r) == 0) object->m_dwLastError = ::GetLastError();
        return r;
    }

    HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, programModule(), nullptr);
    if (!owner) {
        object->m_dwLastError = 1;
        return 0;
    }
    ::SetPropA(owner, kObjectProperty, object);
    object->m_pfnSavedProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PopupMenuObjectProc)));
    object->m_hOwner = owner;
    WORD command = 0;
    BOOL tracked = ::TrackPopupMenuEx(object->m_hMenu, flags, x, y, owner, p);
    if (flags & TPM_RETURNCMD) {
        command = LOWORD(tracked);
    } else if (!tracked) {
        object->m_dwLastError = ::GetLastError();
    } else {
        // The choice arrives as WM_COMMAND posted to the owner: the last one counts.
        MSG msg;
        while (::PeekMessageA(&msg, owner, 0, 0, PM_REMOVE))
            if (msg.message == WM_COMMAND) command = LOWORD(msg.wParam);
    }
    ::RemovePropA(owner, kObjectProperty);
    ::SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object->m_pfnSavedProc));
    // The property and procedure are already taken back, so the window's destroy messages do not
    // reach the object.
    object->m_pfnSavedProc = nullptr;
    ::DestroyWindow(owner);
    // Left set, the dead window would pass for a caller's owner on the next call.
    object->m_hOwner = nullptr;
    return command;
}
