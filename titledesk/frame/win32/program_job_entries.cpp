#include "frame/win32/program_job_entries.h"
#include "frame/win32/command_switch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/program_job_host.h"
#include "cg_engine.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/online_switch.h"
#include "frame/win32/scrapbook_notify.h"
#include "frame/win32/sequencer_pages.h"
#include "job/job_action.h"
#include "tundra32_tabs.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/engine_services.h"

namespace {

LAYOUT_REC* layout(const void* page) { return static_cast<LAYOUT_REC*>(const_cast<void*>(page)); }

CMainFrame* liveFrame() { return g_pMainFrame && g_pMainFrame->GetSafeHwnd() ? g_pMainFrame : nullptr; }

void setPageEventType(CJobAction* line, const void* page, int type) {
    if (line || !page) SetPageEventType(line, type);
    else CgSetEventType(layout(page), type);
}

void effectsDialogCommand(bool mainWindow, int command, uintptr_t argument) {
    HWND window = nullptr;
    if (mainWindow) {
        if (CMainFrame* f = liveFrame()) window = f->GetSafeHwnd();
    } else {
        window = EffectsWindow();
    }
    EffectsDialogCommand(window, WM_COMMAND, WPARAM(command), LPARAM(argument));
}

// A toolbar's button of a command enabled (when the bar has it).
void enableButton(CToolBar& bar, UINT id) {
    if (!bar.GetSafeHwnd()) return;
    const int index = bar.CommandToIndex(id);
    if (index >= 0) bar.SetButtonStyle(index, bar.GetButtonStyle(index) & ~UINT(TBBS_DISABLED));
}

// The frame's part of the event bar's reset: its control 192, and 1218 and 1239 of
// the sequencer's toolbar when that bar exists.
void eventBarReset() {
    CMainFrame* f = liveFrame();
    if (!f) return;
    enableButton(f->m_wndToolBar, 192);
    if (HMENU menu = ::GetMenu(f->GetSafeHwnd())) ::EnableMenuItem(menu, 192, MF_BYCOMMAND | MF_ENABLED);
    enableButton(f->m_wndSequencerToolBar, 1218);
    enableButton(f->m_wndSequencerToolBar, 1239);
}

void* tabBarWindow() {
    void* container = SequencerTabContainer();
    return container ? TundraTabWindow(container) : nullptr;
}

// The sequencer's editor bar holds the host window. It borrows no bar's window: the
// sequencer's bars (its tab bar 11049, the event bar) paint and handle clicks
// themselves, which a lent window would give to the editor bar.
void setSequencerEditorBar(HWND host) {
    CObject*& entry = g_modeBars[1];
    if (!host) {
        CObject* old = entry;
        entry = nullptr;
        delete old;
        return;
    }
    auto* bar = dynamic_cast<CCGEditorBar*>(entry);
    if (!bar) {
        delete entry;
        entry = bar = new CCGEditorBar;
        bar->m_nIndex = 1;
    }
    bar->m_hEngineView = host;
}

}  // namespace

void InstallProgramJobEntries(ProgramJobHost& host) {
    ProgramFrameEntries& e = host.frame;
    e.engineCommand = [](int id, intptr_t argument) {
        return intptr_t(SendPageEngineCommand(UINT(id), LPARAM(argument)));
    };
    e.runPanelRunning = RunPanelIsRunning;
    e.pageEventType = [](const void* page) { return int(CgGetEventType(layout(page))); };
    e.setPageEventType = setPageEventType;
    e.pageEventSpeed = [](const void* page) { return CgGetEventSpeed(layout(page)); };
    e.setPageEventSpeed = [](const void* page, double speed) { CgSetEventSpeed(layout(page), speed); };
    e.pageBackgroundClipName = [](const void* page) { return CgGetBackgroundClipName(layout(page)); };
    e.editSpeedDialog = [](void* owner) { return CgEditSpeedDialog(owner); };
    e.libraryRequest = MainFrameLibraryRequest;
    e.effectsDialogCommand = effectsDialogCommand;
    e.focusModeView = [] {
        if (CMainFrame* f = liveFrame()) f->FocusModeView();
    };
    e.eventBarReset = eventBarReset;
    e.tabBarWindow = tabBarWindow;
    e.setSequencerEditorBar = setSequencerEditorBar;
    e.sequencerEditorBarExists = [] { return EditorBarOfMode(1) != nullptr; };
    e.onlineDialogRunning = [] { return g_bOnlineDialogRunning != 0; };
    e.onlineAutoUpdate = [] { return g_bOnlineRefreshFlag != 0; };
    e.shotBoxWindow = ShotBoxWindow;
    ReportProgramJobEntries(host);
}

// An entry left unset is a part of the program that does nothing: the start names
// it in the debugger's output, and in the work folder's file that TD_WIRING_REPORT
// names when a test asks.
void ReportProgramJobEntries(const ProgramJobHost& host) {
    const std::string missing = host.FrameEntriesMissing();
    const std::string line = missing.empty() ? "job host entries: complete\n" : "job host entries unset: " + missing + "\n";
    if (!missing.empty()) ::OutputDebugStringA(line.c_str());
    char name[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableA("TD_WIRING_REPORT", name, sizeof name);
    if (n == 0 || n >= sizeof name || std::strpbrk(name, "\\/:")) return;  // a plain file name only
    if (FILE* f = std::fopen(ProgramFolderPath(name), "ab")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}
