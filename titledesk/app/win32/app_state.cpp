/*
 * Holds the shell's program-wide state in one static object and releases what that object and the
 * global tables own. The constructor only sets starting values; LoadCursors must run later, with
 * the instance handle, before the cursors and the program path can be used. Jobs hang their events
 * on m_pFirstEvent as a linked list, which DeleteAllEvents empties and the destructor empties once
 * more. Ownership decides the release call: raw blocks go through free, objects through delete,
 * and pens and cursors through their system calls.
 */
#include "app/win32/app_state.h"

#include <cstdlib>
#include <cstring>

#include "app/core/command_line.h"
#include "job/job_event.h"
#include "jobfile/win32/image_mgr.h"

CObject* g_modeBars[kModeSlots] = {};
CMenu* g_modeMenus[kModeSlots] = {};
HPEN g_eventListPens[5] = {};

// Built before the application object's start-up, destroyed after its end.
CAppState theAppState;

CAppState::CAppState()
    : m_nOutputChannels(1), m_pFirstEvent(nullptr), m_pJobEffects(nullptr), m_szOnlineFolder(),
      m_szOnlineOutputFolder(), m_bNT(1), m_bAutomationStart(0), m_bAutomationCall(0), m_hWaitCursor(nullptr),
      m_hCursor400(nullptr), m_hArrowCursor(nullptr), m_hCursor403(nullptr), m_hCursor404(nullptr),
      m_hInstance(nullptr), m_szProgramFile(), m_szCommandLineJob(), m_pHostLinkBlocks(), m_pRunLog(nullptr),
      m_bTrace(0), m_nVideoProcessorVersion(0), m_nOemFlags(0), m_nHostType(0), m_bShowMaximized(1),
      m_nOemDisplay(0), m_szProduct(), m_bUntitled(1), m_hJobDatabase(-1), m_pCGView(nullptr),
      m_pStoreView(nullptr), m_pFxView(nullptr), m_pFrameGrabView(nullptr),
      m_pLogoView(nullptr), m_nChildShowCommand(SC_RESTORE), m_nMode(0), m_bCrashRecovery(0), m_nBootCount(0),
      m_bInputMethodWasOpen(0), m_nJobOptions(0), m_pImageMgr(nullptr) {}

void CAppState::LoadCursors(HINSTANCE instance) {
    m_hInstance = instance;
    m_hCursor400 = ::LoadCursorA(instance, MAKEINTRESOURCEA(400));
    m_hCursor403 = ::LoadCursorA(instance, MAKEINTRESOURCEA(403));
    m_hCursor404 = ::LoadCursorA(instance, MAKEINTRESOURCEA(404));
    m_hWaitCursor = ::LoadCursorA(nullptr, IDC_WAIT);
    m_hArrowCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    DWORD n = ::GetModuleFileNameA(instance, m_szProgramFile, sizeof m_szProgramFile);
    // A path that does not fit makes the call return the full buffer size, so n is 512 for a cut
    // path and at most 511 for a whole one.
    if (n >= sizeof m_szProgramFile) m_szProgramFile[0] = 0;  // cut paths name no file
}

void CAppState::DeleteAllEvents() {
    if (!m_pFirstEvent) return;
    ::SetCursor(m_hWaitCursor);
    for (CJobEvent* e = m_pFirstEvent; e;) {
        // The link is read before the delete, because the event's memory is gone afterwards.
        CJobEvent* next = e->m_next;
        delete e;
        e = next;
    }
    ::SetCursor(m_hArrowCursor);
    // The head must be cleared: the destructor calls this again and would otherwise walk deleted
    // events.
    m_pFirstEvent = nullptr;
}

CAppState::~CAppState() {
    if (m_pRunLog) {
        if (m_pRunLog->m_hFile != CFile::hFileNull) m_pRunLog->Close();
        delete m_pRunLog;
        m_pRunLog = nullptr;
    }
    for (void*& block : m_pHostLinkBlocks) {
        std::free(block);
        block = nullptr;
    }
    // Shared system cursors are not destroyed; the program's own are.
    for (HCURSOR* c : {&m_hCursor400, &m_hCursor403, &m_hCursor404}) {
        if (*c) ::DestroyCursor(*c);
        *c = nullptr;
    }
    m_hWaitCursor = m_hArrowCursor = nullptr;
    for (int i = kModeSlots - 1; i >= 0; --i) {
        delete g_modeBars[i];
        // The tables are globals that outlive this object, so each slot is emptied as its object
        // goes.
        g_modeBars[i] = nullptr;
    }
    for (int i = kModeSlots - 1; i >= 0; --i) {
        delete g_modeMenus[i];
        g_modeMenus[i] = nullptr;
    }
    DeleteAllEvents();
    std::free(m_pJobEffects);
    m_pJobEffects = nullptr;
    for (HPEN& pen : g_eventListPens) {
        if (pen) ::DeleteObject(pen);
        pen = nullptr;
    }
    delete m_pImageMgr;
    m_pImageMgr = nullptr;
}

void CenterWindowOnScreen(HWND window) {
    RECT r;
    // A window that cannot be measured, such as one already destroyed, is left alone.
    if (!::GetWindowRect(window, &r)) return;
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = CenteredWindowX(::GetSystemMetrics(SM_CXSCREEN), w);
    int y = CenteredWindowY(::GetSystemMetrics(SM_CYSCREEN), h);
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}
