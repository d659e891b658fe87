// classlib internals: per-thread state, handle maps and shared helpers.
#pragma once
#include "classlib.h"

#include <unordered_map>
#include <vector>

// Loads a string through the resource chain; the length, 0 when missing.
int AfxLoadString(UINT nID, LPSTR lpszBuf, int nMaxBuf);
// The one end of every message box: logs, then answers a scripted reply or shows the box.
int AfxShowMessageBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType);
// The application's default procedure for a window without a library object.
LRESULT AfxDefaultWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// Permanent objects per handle. A window may be lent to further objects: the
// last one attached gets its messages, and each detach gives it back.
template <class H, class T>
struct CHandleMap {
    std::unordered_map<H, std::vector<T*>> permanent;
    std::unordered_map<H, T*> temporary;

    T* LookupPermanent(H h) const {
        auto it = permanent.find(h);
        return it == permanent.end() || it->second.empty() ? nullptr : it->second.back();
    }
    T* LookupTemporary(H h) const {
        auto it = temporary.find(h);
        return it == temporary.end() ? nullptr : it->second;
    }
    void SetPermanent(H h, T* p) { permanent[h].push_back(p); }
    // Removes the object from the handle's list; true when it was there.
    bool RemovePermanent(H h, T* p) {
        auto it = permanent.find(h);
        if (it == permanent.end()) return false;
        auto& v = it->second;
        for (size_t i = v.size(); i-- > 0;) {
            if (v[i] == p) {
                v.erase(v.begin() + (long)i);
                if (v.empty()) permanent.erase(it);
                return true;
            }
        }
        return false;
    }
    // True when another object holds the handle below this one.
    bool IsLent(H h, T* p) const {
        auto it = permanent.find(h);
        if (it == permanent.end()) return false;
        for (size_t i = 1; i < it->second.size(); ++i)
            if (it->second[i] == p) return true;
        return false;
    }
    bool Holds(H h, const T* p) const {
        auto it = permanent.find(h);
        if (it == permanent.end()) return false;
        for (T* q : it->second)
            if (q == p) return true;
        return false;
    }
};

struct AFX_THREAD_STATE {
    AFX_MODULE_STATE* m_pModuleState = nullptr;  // null: the program's
    CWinThread* m_pCurrentWinThread = nullptr;
    CHandleMap<HWND, CWnd> wnds;
    CHandleMap<HMENU, CMenu> menus;
    CHandleMap<HDC, CDC> dcs;
    CHandleMap<HGDIOBJ, CGdiObject> gdis;
    MSG m_msgCur = {};       // retrieved by the loop
    MSG m_lastSentMsg = {};  // being handled by a window procedure
    CWnd* m_pWndInit = nullptr;  // bound at its creation by the hook
    HHOOK m_hHookOldCbtFilter = nullptr;
    CPoint m_ptCursorLast;
    UINT m_nMsgLast = 0;
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;
};

AFX_THREAD_STATE* AfxGetThreadState();
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();
// Loads a dialog template by name through the resource chain; null when missing.
LPCDLGTEMPLATE AfxLoadDialogTemplate(LPCSTR lpszTemplateName, HINSTANCE* phInst);
void AfxDoWaitCursor(int nCode);
// Lets go of every object still bound to a destroyed window.
void AfxUnmapDestroyedWindow(HWND hWnd);
// Writes a default value under the root of the class keys (HKEY_CLASSES_ROOT unless a test moved it).
bool AfxSetClassesKey(LPCSTR lpszKey, LPCSTR lpszValue);
// Revokes the class factories and ends OLE when AfxOleInit started it (after ExitInstance).
void AfxOleTerm();
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
