#include "frame/win32/sequencer_pages.h"

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/program_job_host.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/main_frame.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_run_dlg.h"
#include "playout/playout.h"
#include "playout/win32/run_panel_dlg.h"
#include "sequencer/roll_event_bar.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "tundra32_tabs.h"

namespace {

enum : UINT {
    kTabAccelerators = 0x479,
    kTabFocusMove = 0x47A,
    kPageEntered = 0x47B,
    kPageLeft = 0x47C,
    kTabQuery = 0x478,
    kTabSelect = 0x464,
    kTabEnable = 0x465,
};
enum { kRunAccelerators = 133, kEventAccelerators = 130, kEventRefresh = 15000, kFocusModeView = 5803 };

CJobRunPanelDlg* s_runPanel = nullptr;
CRollEventBar* s_eventBars[2] = {};
void* s_container = nullptr;

HINSTANCE programModule() { return theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle(); }

void sendAccelerators(HWND page, UINT id) {
    if (HACCEL table = ::LoadAcceleratorsA(programModule(), MAKEINTRESOURCEA(id)))
        ::SendMessageA(page, kTabAccelerators, WPARAM(table), 0);
}

HWND mainWindow() { return g_pMainFrame ? g_pMainFrame->GetSafeHwnd() : nullptr; }

// The container while its window lives (it goes with the bar that holds it).
void* liveContainer() {
    if (s_container && !::IsWindow(static_cast<HWND>(TundraTabWindow(s_container)))) s_container = nullptr;
    return s_container;
}

// Painting and control colours come from the frame.
bool passToFrame(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    if (message != WM_ERASEBKGND && !(message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) return false;
    HWND frame = mainWindow();
    *result = frame ? ::SendMessageA(frame, message, wParam, lParam) : 0;
    return frame != nullptr && *result != 0;
}

// The page commands the "Run" page answers itself.
bool answeredRunCommand(int id) {
    return id == kRunPreview || id == kRunTake || id == kRunStop || id == kRunJobButton || id == kRunTakeAdvance ||
           id == kPanelPreviewMonitor;
}

// The event bar's field controls the page commits on focus moves; the label only
// while a single line is selected.
int s_editedField = 0;
bool isEditorField(int id) {
    switch (id) {
    case 5748: case 5760: case 5790: case 5770: case 5721: case 5732: case 5780: case 5727: return true;
    case 5728: return JobCountSelectedActions() == 1;
    default: return false;
    }
}

// Leaving the page: the field being edited goes into the single selected line, which
// is then selected exactly, scrolled to and refreshed.
void commitEditedField(CRollEventBar* bar, HWND page) {
    if (JobCountSelectedActions() != 1) return;
    switch (s_editedField) {
    case 5728: case 5760: case 5790: case 5770: case 5721: case 5732:
        if (HWND field = ::GetDlgItem(page, s_editedField)) {
            bar->m_pageCommit = 1;
            bar->CommitField(field, VK_RETURN, false);
            bar->m_pageCommit = 0;
        }
        break;
    default:
        break;
    }
    if (CJobAction* line = SelectedJobAction(); line && line->m_event) {
        JobSelectAction(line->m_event->m_id, line->m_lineNumber);
        if (JobPane* pane = Job().Pane()) pane->ScrollToLine(line);
        line->ShowInEditor(0);
    }
}

CControlBar* makeSequencerTabBar(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId) {
    auto* bar = new CRollEditBar(FrameEventBar(0));
    if (!bar->Create(frame, MAKEINTRESOURCEA(templateId), alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    CreateSequencerTabPages(bar->GetSafeHwnd());
    return bar;
}

}  // namespace

// A panel whose page is gone is deleted here, outside its own window's messages.
CJobRunPanelDlg* ProgramRunPanel() {
    if (s_runPanel && !::IsWindow(s_runPanel->GetSafeHwnd())) {
        if (s_runPanel->GetSafeHwnd()) s_runPanel->Detach();
        delete s_runPanel;
        s_runPanel = nullptr;
    }
    return s_runPanel;
}

CRollEventBar* FrameEventBar(int which) { return which == 0 || which == 1 ? s_eventBars[which] : nullptr; }

void MakeFrameEventBars() {
    if (!JobHostInstalled()) return;  // the bars read the job model's host when they are made
    for (CRollEventBar*& bar : s_eventBars)
        if (!bar) bar = new CRollEventBar;
    SetRollEventBar(s_eventBars[0]);
}

void DeleteFrameEventBars() {
    for (CRollEventBar*& bar : s_eventBars) {
        delete bar;
        bar = nullptr;
    }
    SetRollEventBar(nullptr);
}

INT_PTR CALLBACK RunPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (passToFrame(message, wParam, lParam, &result)) return result;
    if (message == WM_DESTROY || message == WM_NCDESTROY) {
        // The panel goes with its page (the object once its messages are over); the
        // next page gets a new one.
        if (s_runPanel && g_jobRunPanel == static_cast<CJobRunPanel*>(s_runPanel)) g_jobRunPanel = nullptr;
        return FALSE;
    }
    if (!ProgramRunPanel() && JobHostInstalled()) {
        // The first message binds the page to the frame's run panel; the panel then
        // sees the page's messages (commands and timer ticks) before this procedure.
        s_runPanel = new CJobRunPanelDlg;
        s_runPanel->SubclassWindow(page);
        s_runPanel->OnInitDialog();
        s_runPanel->EnableControls();
        sendAccelerators(page, kRunAccelerators);
    }
    CJobRunPanelDlg* panel = s_runPanel && s_runPanel->GetSafeHwnd() == page ? s_runPanel : nullptr;
    switch (message) {
    case WM_INITDIALOG:
        return FALSE;  // the panel set the focus
    case kPageEntered:
        if (HWND frame = mainWindow())
            if (IsInputMethodOpen(frame)) {
                CloseInputMethod(frame);
                theAppState.m_bInputMethodWasOpen = 1;
            }
        if (panel) {
            panel->Reload();
            ::PostMessageA(page, WM_COMMAND, panel->entryMode ? kRunLabelButton : kRunNumberButton, 0);
        }
        return TRUE;
    case kPageLeft:
        if (HWND frame = mainWindow())
            if (theAppState.m_bInputMethodWasOpen && !IsInputMethodOpen(frame)) OpenInputMethod(frame);
        theAppState.m_bInputMethodWasOpen = 0;
        if (panel) {
            panel->stopRequest = 1;
            ::SendMessageA(page, WM_COMMAND, kRunStop, 0);
        }
        return TRUE;
    case kTabQuery:
        ::SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kRunJobButton && lParam == 0) ::SetFocus(page);
        if (lParam == 0 && answeredRunCommand(LOWORD(wParam))) return TRUE;
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK EventEditorPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (passToFrame(message, wParam, lParam, &result)) return result;
    CRollEventBar* bar = FrameEventBar(0);
    if (message == WM_NCDESTROY) return FALSE;  // not bound again on the way out
    if (message == WM_DESTROY) {
        if (bar && bar->GetSafeHwnd() == page) bar->UnsubclassWindow();
        return FALSE;
    }
    if (bar && !bar->GetSafeHwnd()) {
        // The first message binds the page to the sequencer event bar.
        bar->AttachPage(page);
        sendAccelerators(page, kEventAccelerators);
        TheProgramJobHost().SetEventEditorReady(true);
    }
    const bool bound = bar && bar->GetSafeHwnd() == page;
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case kTabFocusMove:
        // A move from one field to another commits the first into the selected lines.
        if (bound && isEditorField(::GetDlgCtrlID(HWND(lParam)))) {
            const HWND old = HWND(wParam);
            s_editedField = ::GetDlgCtrlID(HWND(lParam));
            if (old && ::GetParent(old) == page && isEditorField(::GetDlgCtrlID(old))) bar->CommitField(old, VK_RETURN, false);
        }
        return TRUE;
    case kPageEntered:
        ::PostMessageA(page, WM_COMMAND, kEventRefresh, 0);
        if (bound) JobSetOwnerBar(bar);  // the job's events, lines and cells edit in this bar
        return TRUE;
    case kPageLeft:
        if (bound) commitEditedField(bar, page);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kFocusModeView && lParam == 0) {
            if (bound)
                if (HWND focus = ::GetFocus(); focus && ::GetParent(focus) == page) {
                    bar->m_focusCommit = 1;
                    bar->CommitField(focus, VK_RETURN, false);
                    bar->m_focusCommit = 0;
                }
            if (g_pMainFrame) g_pMainFrame->FocusModeView();
            return TRUE;
        }
        if (LOWORD(wParam) == kEventRefresh && lParam == 0 && bound) {
            if (CJobAction* line = SelectedJobAction()) line->ShowInEditor(0);
            bar->Invalidate();
        }
        return lParam == 0 ? TRUE : FALSE;
    }
    return FALSE;
}

void* CreateSequencerTabPages(HWND parent) {
    if (liveContainer()) return s_container;
    void* instance = programModule();
    void* container = TundraTabCreate(parent, instance, "", 0, 0, 0, 0, 0);  // embedded: no buttons
    if (!container) return nullptr;
    TundraTabAddPage(container, "Event Editor", instance, MAKEINTRESOURCEA(IDD_EVENT_EDITOR),
                     reinterpret_cast<void*>(&EventEditorPageProc), 0, 0, 0);
    TundraTabAddPage(container, "Run", instance, MAKEINTRESOURCEA(11048), reinterpret_cast<void*>(&RunPageProc), 0,
                     0, 0);
    HWND window = static_cast<HWND>(TundraTabWindow(container));
    if (HACCEL global = ::LoadAcceleratorsA(programModule(), "IDR_GLOBAL_TAB"))
        ::SendMessageA(window, kTabAccelerators, WPARAM(global), 0);
    ::SendMessageA(window, kTabEnable, 1, g_onlineMode);
    ::SendMessageA(window, kTabSelect, 0, 1);
    s_container = container;
    return container;
}

void* SequencerTabContainer() { return liveContainer(); }

void RegisterSequencerTabBarMaker() {
    // The bar's template is the program's dialog bar form 11092; without it there is
    // no attributes bar.
    if (::FindResourceA(programModule(), MAKEINTRESOURCEA(11092), MAKEINTRESOURCEA(5)))
        RegisterFrameBarMaker(11049, makeSequencerTabBar);
}
