// The splash window shown over the main frame while it finishes its creation, and
// the end of the start-up that follows it: the store is told the program is ready
// and the automation module beside the program is started.
#pragma once
#include "classlib.h"

class CSplashWnd : public CWnd {
public:
    explicit CSplashWnd(int recoveryStart);
    ~CSplashWnd() override;
    // The pack's bitmap in a visible borderless pop-up owned by the parent; FALSE
    // (nothing shown) without the bitmap or the window.
    BOOL Create(CWnd* parent);
    // The one splash while its window exists.
    static CSplashWnd* Current();

    CBitmap m_bitmap;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    int m_recoveryStart;
};

// Puts the splash behind the frame's ShowSplash and links the automation object's
// factory into the program.
void InstallShellParts();
// The frame's ShowSplash: one splash at most. When none can be shown the start-up's
// end is posted, so it still follows the frame's creation.
void ShowSplashWindow(CWnd* parent, int recoveryStart);
// The bitmap of the given id from the resource pack, loaded by file name and freed
// again; 0 when the pack or the bitmap is missing.
HBITMAP LoadSplashBitmap(UINT id);
// The splash's timer: the window closes, the main window repaints and the start-up
// ends (CompleteStartup).
void FinishSplash();
// The store is told the program is ready and the automation module is started from
// the program's folder when it is there; a failed start is reported in a box.
void CompleteStartup();

// The pack's file name ("artpack.dll"); tests name a missing one.
extern const char* g_splashPackName;
// The store's readiness call (StoreAppReady unless replaced).
extern void (*g_pfnStoreAppReady)();
// The failure box (MessageBoxA without owner unless replaced).
extern int (*g_pfnStartupBox)(const char* text, const char* caption, UINT style);
