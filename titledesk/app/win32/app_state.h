// The program-wide state object, the tables of mode bars and mode menus it owns,
// and CenterWindowOnScreen.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "classlib.h"

class CJobEvent;
class CImageMgr;

enum { kModeSlots = 10 };
// One heap object per mode number (CG, sequencer, FX, store, -, frame grab, logo, -, -, -),
// set when a mode's bar or menu is made; CAppState's destructor deletes them.
extern CObject* g_modeBars[kModeSlots];
extern CMenu* g_modeMenus[kModeSlots];
// The five pens of the event list painting, made by the sequencer's painting and
// deleted with the state object.
extern HPEN g_eventListPens[5];

class CAppState : public CObject {
public:
    CAppState();
    ~CAppState() override;

    // Records the instance, loads cursors 400, 403, 404 and the system's wait and
    // arrow cursors, and keeps the program file's full path.
    void LoadCursors(HINSTANCE instance);
    // Deletes every event of the current job (wait cursor while it runs).
    void DeleteAllEvents();

    CPtrList m_hostMessageQueue;
    int32_t m_nOutputChannels;
    CJobEvent* m_pFirstEvent;
    void* m_pJobEffects;           // heap block of record 5
    char m_szOnlineFolder[512];
    char m_szOnlineOutputFolder[260];
    int32_t m_bNT;
    int32_t m_bAutomationStart;
    int32_t m_bAutomationCall;
    HCURSOR m_hWaitCursor;
    HCURSOR m_hCursor400;
    HCURSOR m_hArrowCursor;
    HCURSOR m_hCursor403;
    HCURSOR m_hCursor404;
    HINSTANCE m_hInstance;
    char m_szProgramFile[512];
    char m_szCommandLineJob[512];
    void* m_pHostLinkBlocks[2];    // heap blocks of the host link
    CFile* m_pRunLog;
    int32_t m_bTrace;
    int32_t m_nVideoProcessorVersion;
    uint32_t m_nOemFlags;
    int32_t m_nHostType;
    int32_t m_bShowMaximized;
    int32_t m_nOemDisplay;
    char m_szProduct[512];
    int32_t m_bUntitled;
    int32_t m_hJobDatabase;
    CView* m_pCGView;
    CView* m_pStoreView;
    CView* m_pFxView;
    CView* m_pFrameGrabView;
    CView* m_pLogoView;
    int32_t m_nChildShowCommand;   // SC_RESTORE (61728) or SC_MAXIMIZE (61488)
    int32_t m_nMode;
    int32_t m_bCrashRecovery;
    int32_t m_nBootCount;
    int32_t m_bInputMethodWasOpen;  // the run page closed the main window's input method
    uint32_t m_nJobOptions;         // bit 0x40: new images go to a new group header
    CImageMgr* m_pImageMgr;         // the job database's image manager
    int32_t m_nJobMenuFixedItems = 1;     // fixed items of the job popup above the recent jobs
    int32_t m_bAutoUpdateBackground = 0;  // the FX mode's background follows the host
    char m_szProductTitle[260] = {};      // the product string and " - "
    // Posts the first message the host link deferred to every top-level window with
    // EDITOR_NOTIFY, removing it (hostlink/win32/editor_notify.cpp); 1.
    int RepostDeferredHostMessage();
};

extern CAppState theAppState;

// Moves the window to the middle of the screen keeping its size, x snapped to 8.
void CenterWindowOnScreen(HWND window);
