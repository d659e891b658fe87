#include "frame/win32/program_parts.h"

#include <cstdio>

#include "app/win32/app_state.h"
#include "app/win32/control_libraries.h"
#include "app/win32/preferences.h"
#include "app/win32/program_job_host.h"
#include "app/win32/shell_links.h"
#include "job/job_operations.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/online_switch.h"
#include "frame/win32/program_job_entries.h"
#include "frame/win32/sequencer_pages.h"
#include "frame/win32/store_pages.h"
#include "joblist/win32/job_list.h"
#include "online/online_files.h"
#include "bars/win32/program_channel_bar.h"
#include "playout/win32/playout_win32.h"
#include "views/win32/frame/engine_services.h"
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

}  // namespace

void RegisterProgramBarMakers() {
    RegisterFrameBarMaker(502, makeJobListStrip);
    RegisterSequencerTabBarMaker();
    RegisterStoreTabBarMaker();
}

void InstallProgramFrameHooks() {
    g_frameHooks.saveOnlineFiles = SwitchOnlineFiles;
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
    RegisterProgramBarMakers();
    InstallProgramFrameHooks();
    InstallTitleExport();
    InstallExportCommands();
    InstallTextExports();
    InstallFrameDialogs();
}
