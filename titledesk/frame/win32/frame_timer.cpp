// The main frame's one-second heartbeat and what it publishes for the host watcher;
// the application's entries into the frame.
#include <cstring>

#include "app/win32/app_services.h"
#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "frame/core/timer_rules.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "hostlink/core/host_protocol.h"
#include "hostlink/win32/host_link.h"
#include "playout/win32/run_panel_dlg.h"
#include "views/win32/frame/cg_editor_bar.h"

int32_t g_nTimerTicks = 0;
int32_t g_bHostProgramAnswered = 0;
int32_t g_bInitAnnounced = 0;

namespace {

namespace enp = EditorNotifyProtocol;

// A kept handle can outlive its window, so it is tested with IsWindow too; the "Known" answers
// below test only for null.
bool alive(HWND w) { return w && ::IsWindow(w); }

// Gives RunTimerPass its questions and actions on the live frame, so the rules themselves need no
// window calls. It is made on the stack for one pass and borrows the frame pointer.
class FrameTimerWorld : public TimerPassWorld {
public:
    explicit FrameTimerWorld(CMainFrame* frame) : f(frame) {}
    bool HostWindowKnown() override { return f->m_hHostWindow != nullptr; }
    bool HostWindowAlive() override { return alive(f->m_hHostWindow); }
    bool ParentWindowKnown() override { return f->m_hHostParentWindow != nullptr; }
    bool ParentWindowAlive() override { return alive(f->m_hHostParentWindow); }
    bool EditorBarExists() override { return CGEditorBar() != nullptr; }
    bool FrameVisibleAndEnabled() override { return f->IsWindowVisible() && f->IsWindowEnabled(); }
    bool FocusInsideFrame() override {
        HWND focus = ::GetFocus();
        return focus && ::IsChild(f->m_hWnd, focus);
    }
    bool TopWindowWithTitle(const char* prefix) override { return FindWindowByTitlePrefix(prefix) != nullptr; }
    // Only the mapping's existence counts. The handle is closed at once, because an open one would
    // keep the mapping alive and make later probes succeed after its owner had gone.
    bool ProbeMappingPresent() override {
        HANDLE probe = ::OpenFileMappingA(FILE_MAP_READ, FALSE, "UIVNOMYIO");
        if (!probe) return false;
        ::CloseHandle(probe);
        return true;
    }
    bool CommandLineJobExists() override {
        const char* path = theAppState.m_szCommandLineJob;
        return path[0] && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }
    void Trace(const char* line) override { TraceLine(line); }
    // Sent rather than posted, so the pass waits for the answer; a time-out gives 0, the same as a
    // host that answers 0.
    uint32_t SendCheckProgram() override {
        return uint32_t(SendHostMessage(f->m_hHostWindow, enp::QCG_CHECK_PROGRAM, 0, nullptr));
    }
    void PostInitialized() override { PostHostMessage(f->m_hHostWindow, enp::QCG_INITIALIZED, 0, nullptr); }
    // Sets the global flag directly, since OnTimer does not copy hostGone back from its state. The
    // closing message is posted, so it is handled after the timer pass and not in the middle of
    // it.
    void EndHostLink(const char* trace) override {
        g_bHostGone = 1;
        f->ShowWindow(SW_SHOWNORMAL);
        if (trace) TraceLine(trace);
        ::PostMessageA(f->m_hWnd, g_uHostMessage, enp::HNX_CLOSE_QCG, 1);
    }
    void OpenCommandLineJob() override { f->SendMessage(WM_COMMAND, 159, 0); }
    void RefreshTitle() override { f->SetFrameTitle(0); }

private:
    CMainFrame* f;
};

}  // namespace

// Works on a copy of the global flags: the pass reads and changes the copy, and the results are
// merged back afterwards. Nothing is published or run once the frame is being destroyed.
void CMainFrame::OnTimer(UINT_PTR id) {
    if (m_bDestroying) return;
    PublishWatchedFrame();
    TimerPassState state;
    state.ticks = g_nTimerTicks;
    state.startupDone = g_bStartupDone != 0;
    state.hostProgramAnswered = g_bHostProgramAnswered != 0;
    state.initAnnounced = g_bInitAnnounced != 0;
    state.hostGone = g_bHostGone != 0;
    FrameTimerWorld world(this);
    // An m_nTimerId of -1 never counts as the frame's own timer, even when the id passed in is -1
    // as well.
    const bool own = m_nTimerId != UINT_PTR(-1) && id == m_nTimerId;
    RunTimerPass(theAppState.m_nHostType, own, false, state, world);
    // The sends inside the pass may have run the host protocol: set flags stay set.
    g_nTimerTicks = state.ticks;
    // Flags are only raised here. If the copy says "not answered" while a message handled during
    // the pass sets the global to 1, a plain copy back would overwrite that 1 with 0.
    if (state.startupDone) g_bStartupDone = 1;
    if (state.hostProgramAnswered) g_bHostProgramAnswered = 1;
    if (state.initAnnounced) g_bInitAnnounced = 1;
}

// Without a usable window the record is cleared, so no handles of a former frame stay in it.
void CMainFrame::PublishWatchedFrame() {
    if (m_bDestroying || !m_hWnd) {
        ClearWatchedFrame();
        return;
    }
    g_watchedFrame.frame = m_hWnd;
    g_watchedFrame.hostWindow = m_hHostWindow;
    g_watchedFrame.hostParent = m_hHostParentWindow;
    g_watchedFrame.editorBar = CGEditorBar() != nullptr;
}

// The links look up g_pMainFrame at each call, so they can be installed before a frame exists;
// until then those that need the frame do nothing or answer 0.
void InstallAppFrameLinks() {
    g_appFrameLinks.takeEvent = [] {
        if (g_pMainFrame) TakeEvent(g_pMainFrame);
    };
    g_appFrameLinks.focusModeView = [] {
        if (g_pMainFrame && g_pMainFrame->m_hWnd) g_pMainFrame->FocusModeView();
    };
    // Passes the frame's own timer id, so the pass counts as a tick of that timer unless the id is
    // -1.
    g_appFrameLinks.timerPass = [] {
        if (g_pMainFrame && g_pMainFrame->m_hWnd) g_pMainFrame->OnTimer(g_pMainFrame->m_nTimerId);
    };
    g_appFrameLinks.editorBarShown = []() -> bool {
        CCGEditorBar* bar = CGEditorBar();
        return bar && CMainFrame::IsBarVisible(bar);
    };
    g_appFrameLinks.engineCommand = [](UINT id, LPARAM lParam) -> LRESULT { return SendPageEngineCommand(id, lParam); };
    g_appFrameLinks.trace = [](const char* line) { TraceLine(line); };
    g_appFrameLinks.helpCommandId = []() -> UINT { return g_pMainFrame ? g_pMainFrame->m_nHelpCommandId : 0; };
}
