#include "frame/win32/program_parts.h"

#include <cstdio>

#include "app/win32/app_state.h"
#include "app/win32/control_libraries.h"
#include "app/win32/preferences.h"
#include "app/win32/program_job_host.h"
#include "app/win32/shell_links.h"
#include "job/job_operations.h"
#include "frame/win32/command_switch.h"
#include "bars/win32/bar_dock_context.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_menu.h"
#include "job/job_action.h"
#include "views/win32/frame/component_entries.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/online_switch.h"
#include "frame/win32/program_job_entries.h"
#include "frame/win32/sequencer_pages.h"
#include "frame/win32/store_pages.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "online/online_files.h"
#include "bars/win32/palette_strip_bar.h"
#include "bars/win32/program_channel_bar.h"
#include "shotbox/win32/shot_box_bar.h"
#include "playout/win32/playout_win32.h"
#include "views/win32/frame/engine_services.h"
#include "views/win32/frame/page_image_import.h"
#include "playout/run_panel.h"
#include "playout/win32/run_panel_dlg.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/cg_view.h"
#include "frame/win32/frame_dialogs.h"
#include "frame/win32/subtitle_text_export.h"
#include "frame/win32/title_export.h"

namespace {

// The playout's host with the windows it reaches taken from the program as they are
// when it asks: the main frame, the run panel's window, the program channel bar and
// its current channel, the FX bar's effects window and the page engine's host
// window; the trace flag, the current job's on-line files folder, and the main
// frame's hand-over to the editing host.
class ProgramPlayoutHost : public Win32PlayoutHost {
public:
    HWND ChannelBarWindow() override {
        CProgramChannelBar* bar = CProgramChannelBar::Current();
        return bar ? bar->GetSafeHwnd() : nullptr;
    }
    int CurrentChannel() override {
        CProgramChannelBar* bar = CProgramChannelBar::Current();
        return bar && bar->GetSafeHwnd() ? bar->Channel() : 0;
    }
    HWND RunPanelWindow() override { return ::RunPanelWindow(); }
    HWND EffectsWindow() override { return ::EffectsWindow(); }
    HWND MainWindow() override { return g_pMainFrame ? g_pMainFrame->GetSafeHwnd() : nullptr; }
    void* EngineWindow() override { return g_pfnPageEngineHostWindow ? g_pfnPageEngineHostWindow() : nullptr; }
    // The Parts' calls (1, 1) and (0, 0): the first is the publish mode.
    void PublishToHost(int mode) override {
        if (g_pMainFrame && g_pMainFrame->GetSafeHwnd()) g_pMainFrame->PublishToHost(mode);
    }
    bool TraceOn() override { return theAppState.m_bTrace != 0; }
    uint32_t OemFlags() override { return theAppState.m_nOemFlags; }
    // The job list strip's and the sequencer pane's redrawing during a run.
    void SetRedraw(bool on) override {
        if (CJobList* strip = ProgramJobList(); strip && strip->GetSafeHwnd()) {
            strip->SendMessage(WM_SETREDRAW, on ? TRUE : FALSE);
            if (on) strip->Invalidate();
        }
        if (on)
            if (JobPane* pane = Job().Pane()) pane->Repaint();
    }
    void RefreshStripStates() override {
        if (CJobList* strip = ProgramJobList(); strip && strip->GetSafeHwnd()) strip->RefreshItemStates();
    }
    bool PaneOpen() override { return Job().Pane() != nullptr; }
    void ScrollPaneToCurrent() override {
        if (JobPane* pane = Job().Pane())
            if (CJobAction* line = CurrentTakePage()) pane->ScrollToLine(line);
    }
    void OnlineFilesDir(char* path) override { JobGetOnlineFilesDir(path, 260); }
};

CControlBar* makeJobListStrip(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId) {
    UseControlLibraries();  // the strip's items are the button control
    auto* strip = new CJobList;
    if (!strip->Create(frame, templateId, alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete strip;
        return nullptr;
    }
    strip->SetPreferences(theAppState.m_nOemFlags, g_settings.stripColour20, g_settings.stripColour10);
    return strip;
}

// The shot box (bar 11054 of the frame, from template 11078, titled with string 22174
// when it floats): made with the frame, hidden until its Tools menu command.
CControlBar* makeShotBox(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId) {
    UseControlLibraries();  // its keys are the button control
    auto* box = new CShotBoxBar;
    if (!box->Create(frame, templateId, alignment | WS_CHILD, barId)) {
        delete box;
        return nullptr;
    }
    char title[64] = "Shot Box";
    ::LoadStringA(AfxGetResourceHandle(), kShotBoxTitle, title, sizeof title);
    box->SetWindowText(title);
    box->SendMessage(WM_INITDIALOG, 0, 0);
    return box;
}

// The palette strips of the store tools (the program's template), the FX component
// and the paint tools (their modules' templates).
CControlBar* makePaletteStrip(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId) {
    auto* bar = new CPaletteStripBar;
    if (!bar->Create(frame, templateId, alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    return bar;
}

// The job list strip's links to the frame: the CG view and its editor bar, the
// scrap book's window, the FX bar and its dialog (told with the mode reading FX for
// the call), the Live View and Live Preview switches, the frame's title, its on-line
// save and its File New, the run panel's window and Preview, the store view, and the
// scrap-book drop to the frame's handler.
class ProgramStripLinks : public JobListLinks {
public:
    HWND CgViewWindow() override { return theAppState.m_pCGView ? theAppState.m_pCGView->GetSafeHwnd() : nullptr; }
    void FocusCgEditorBar() override {
        if (CCGEditorBar* bar = CGEditorBar())
            if (bar->GetSafeHwnd()) bar->SetFocus();
    }
    HWND ScrapBookWindow() override {
        const HWND book = static_cast<HWND>(g_hScrapbook);
        return book && ::IsWindow(book) ? book : nullptr;
    }
    bool FxBarVisible() override {
        const HWND fx = EffectsWindow();
        return fx && ::IsWindowVisible(fx);
    }
    LRESULT FxDialogCommand(UINT id, LPARAM argument) override {
        const int32_t mode = theAppState.m_nMode;
        theAppState.m_nMode = 2;
        const LRESULT answer = ::FxDialogCommand(EffectsWindow(), WM_COMMAND, id, argument);
        theAppState.m_nMode = mode;
        return answer;
    }
    bool LiveView() override { return g_bLiveView != 0; }
    bool LivePreview() override { return g_bLivePreview != 0; }
    void SetFrameTitle() override {
        if (g_pMainFrame) g_pMainFrame->SetFrameTitle(0);
    }
    void SaveOnlineFiles() override {
        if (g_pMainFrame) ::SaveOnlineFiles(g_pMainFrame);
    }
    void ScrapbookNotify(int code, void* record) override {
        if (g_pMainFrame) g_pMainFrame->OnScrapbookNotify(UINT(code), static_cast<ScrapbookItem*>(record));
    }
    bool NewJob() override { return g_pMainFrame && g_pMainFrame->GetSafeHwnd() && g_pMainFrame->NewJob(); }
    HWND RunPanelWindow() override { return ::RunPanelWindow(); }
    bool StoreViewExists() override {
        return theAppState.m_pStoreView && theAppState.m_pStoreView->GetSafeHwnd();
    }
    void RunPanelPreview() override {
        if (const HWND panel = ::RunPanelWindow()) ::SendMessageA(panel, WM_COMMAND, kRunPreview, 0);
    }
};

}  // namespace

void RegisterProgramBarMakers() {
    RegisterFrameBarMaker(502, makeJobListStrip);
    RegisterFrameBarMaker(kShotBoxBar, makeShotBox);
    RegisterFrameBarMaker(kStoreToolsBar, makePaletteStrip);
    // The FX component's palette only where its module has the template: without
    // it the frame goes on without that bar. The paint tools' bar is made from the
    // paint plug-in's template; when it cannot be made the frame's start fails.
    RegisterFrameBarMaker(11066, makePaletteStrip, true);
    RegisterFrameBarMaker(11041, makePaletteStrip);
    RegisterSequencerTabBarMaker();
    RegisterStoreTabBarMaker();
}

void InstallProgramFrameHooks() {
    g_frameHooks.saveOnlineFiles = SwitchOnlineFiles;
    // Exit: a running job is stopped (the panel's stop flag, then its abort).
    g_frameHooks.abortRun = [] {
        if (CJobRunPanelDlg* panel = ProgramRunPanel(); panel && panel->GetSafeHwnd()) {
            panel->stopRequest = 1;
            panel->AbortRun();
        }
    };
    // The take page is committed as changed when it has no page or is marked changed.
    g_frameHooks.pageChanged = [](CJobAction* page) { return !page || !page->PageForEngine() || page->m_changed != 0; };
    g_frameHooks.fitBarToFrame = [](CMainFrame* frame) {
        if (frame) frame->m_wndFitBar.FitToFrame();
    };
    g_pfnArrangeModeBars = [](CFrameWnd* frame) {
        if (auto* main = dynamic_cast<CMainFrame*>(frame)) main->ArrangeModeBars();
    };
    g_pfnFillRecentJobsFileMenu = [](CMainFrame* frame, HMENU) {
        if (frame) frame->FillRecentJobsFileMenu();
    };
    // The frame-grab dialog of the page engine, told through the frame-grab bar.
    g_pfnFrameGrabDialogCommand = [](UINT id) -> LRESULT {
        auto proc = ComponentEntryTable().frameGrabDialogProc;
        CControlBar* bar = g_pMainFrame ? g_pMainFrame->Bar(11043) : nullptr;
        return proc ? proc(bar ? bar->GetSafeHwnd() : nullptr, WM_COMMAND, id, 0) : 0;
    };
    g_frameHooks.runPanelRunning = [] {
        CJobRunPanelDlg* panel = ProgramRunPanel();
        return panel && panel->GetSafeHwnd() && panel->running != 0;
    };
    g_frameHooks.runPanelWindow = [] {
        CJobRunPanelDlg* panel = ProgramRunPanel();
        return panel ? panel->GetSafeHwnd() : HWND(nullptr);
    };
    g_frameHooks.clearRunSetup = [] { CJobRunPanel::Setup(nullptr, 0); };
    g_pfnPageEngineHostWindow = [] {
        CCGEditorBar* bar = CGEditorBar();
        CPageEngineHostDlg* host = PageEngineHostDialog();
        return bar && bar->m_hEngineView && ::IsWindow(bar->m_hEngineView) && host ? host->GetSafeHwnd()
                                                                                 : HWND(nullptr);
    };
}

void InstallProgramParts() {
    static ProgramPlayoutHost* playout = new ProgramPlayoutHost;  // kept to the very end
    ProgramJobHost& host = TheProgramJobHost();
    InstallProgramJobEntries(host);
    JobInstallHost(&host);
    PlayoutInstallHost(playout);
    static ProgramStripLinks strip;
    JobListInstallLinks(&strip);
    RegisterProgramBarMakers();
    InstallProgramFrameHooks();
    InstallTitleExport();
    InstallExportCommands();
    InstallTextExports();
    InstallPageImageImport();
    InstallFrameDialogs();
}
