// Popup menu objects: a popup menu shown at the mouse position whose chosen command
// comes back as the result, with no window of the caller's to receive WM_COMMAND.
#pragma once
#include <windows.h>

class CPopupMenu;
// Called first for every message of the temporary owner window.
typedef LRESULT (*PopupMenuHook)(CPopupMenu* object, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);

class CPopupMenu {
public:
    virtual ~CPopupMenu();
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual LRESULT OnReserved(WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam, BOOL* handled);

    HMENU m_hMenu = nullptr;
    HWND m_hOwner = nullptr;         // caller's owner window, or the temporary one while tracking
    WNDPROC m_pfnSavedProc = nullptr;
    PopupMenuHook m_pfnHook = nullptr;
    int m_xOffset = 0;
    int m_yOffset = 0;
    DWORD m_dwLastError = 0;
};

// Kinds of menu source: 0 a menu resource (its first popup; module null = the
// program's), 1 text split at the delimiter in the third argument's low byte, 2 a
// menu handle adopted.
CPopupMenu* CreatePopupMenuObject(int kind, LPCSTR nameOrText, UINT_PTR third, HWND owner);
BOOL PopupMenuLoad(CPopupMenu* object, int kind, LPCSTR nameOrText, UINT_PTR third);
// The chosen id in the low word for an object without owner (0 when dismissed);
// with no object the flags' high word.
DWORD TrackPopupMenuObject(CPopupMenu* object, UINT flags, const RECT* exclude);
LRESULT CALLBACK PopupMenuObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Removes stray separators and emptied submenus, recursively; the items left.
int TidyPopupMenu(HMENU menu);
// A new popup menu with a copy of every item (submenus copied too); null on failure.
HMENU CopyPopupMenu(HMENU menu);
// A popup menu from text (or a string resource id below 0x10000) split at delim:
// items with ids from 1, empty pieces as separators.
HMENU MenuFromString(LPCSTR text, char delim);
