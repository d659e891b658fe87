/*
 * Takes a snapshot of the function pointers that are still null and reports them by name.
 * FrameUnsetEntries builds the list in a fixed order, and FrameCheckWiring passes it to the
 * debugger and, on request, to a file. Nothing is filled in or called, so an entry set after the
 * check is still listed as unset in that report.
 */
#include "frame/win32/frame_wiring.h"

#include <windows.h>

#include <cstdio>

#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "bars/win32/bar_dock_context.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_menu.h"
#include "frame/win32/frame_seams.h"
#include "online/frame_run_links.h"

std::vector<std::string> FrameUnsetEntries() {
    std::vector<std::string> unset;
    // The names are plain strings with no tie to the pointers, so a new or renamed entry has to be
    // changed here by hand. "Program" and "pageEngineRuns" give "Program.pageEngineRuns".
    auto check = [&unset](const char* table, const char* name, bool set) {
        if (!set) unset.push_back(std::string(table) + "." + name);
    };
    // The hooks whose absence would leave their step undone (takeEvent, publishToHost
    // and clearChangeMarks fall back to the frame's own handlers).
    const FrameHooks& h = g_frameHooks;
    check("FrameHooks", "runPanelRunning", h.runPanelRunning != nullptr);
    check("FrameHooks", "runPanelWindow", h.runPanelWindow != nullptr);
    check("FrameHooks", "abortRun", h.abortRun != nullptr);
    check("FrameHooks", "clearRunSetup", h.clearRunSetup != nullptr);
    check("FrameHooks", "saveOnlineFiles", h.saveOnlineFiles != nullptr);
    check("FrameHooks", "pageChanged", h.pageChanged != nullptr);
    check("FrameHooks", "startPageEngine", h.startPageEngine != nullptr);
    check("FrameHooks", "fitBarToFrame", h.fitBarToFrame != nullptr);
    check("Program", "arrangeModeBars", g_pfnArrangeModeBars != nullptr);
    check("Program", "frameGrabDialogCommand", g_pfnFrameGrabDialogCommand != nullptr);
    check("Program", "fillRecentJobsFileMenu", g_pfnFillRecentJobsFileMenu != nullptr);
    check("Program", "initEffectsLibraries", g_pfnInitEffectsLibraries != nullptr);
    check("Program", "closeEffectsLibraries", g_pfnCloseEffectsLibraries != nullptr);
    check("Program", "sendPageEngineCommand", g_pfnSendPageEngineCommand != nullptr);
    check("Program", "fxDialogCommand", g_pfnFxDialogCommand != nullptr);
    check("Program", "pageEngineRuns", g_pfnPageEngineRuns != nullptr);
    check("Program", "pageEngineHostWindow", g_pfnPageEngineHostWindow != nullptr);
    check("Program", "showSplashWindow", g_pfnShowSplashWindow != nullptr);
    check("Program", "startWithoutSplash", g_pfnStartWithoutSplash != nullptr);
    check("Program", "insertLineAfterCurrent", g_pfnInsertLineAfterCurrent != nullptr);
    return unset;
}

void FrameCheckWiring() {
    const std::vector<std::string> unset = FrameUnsetEntries();
    for (const std::string& name : unset) ::OutputDebugStringA(("titledesk: unset entry " + name + "\n").c_str());
    char wanted[8] = {};
    // Only the returned length counts, not the value: "0" turns the report on as "1" does. A value
    // too long for the buffer also counts, since the call then returns the size it needs; an unset
    // or empty variable returns 0.
    if (!::GetEnvironmentVariableA("TD_FRAME_WIRING_REPORT", wanted, sizeof wanted)) return;
    std::string path(static_cast<const char*>(SettingsFilePath()));
    // Either kind of slash ends the folder part, so C:/data/x.ini gives C:/data/frame_wiring.txt.
    const size_t slash = path.find_last_of("\\/");
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "frame_wiring.txt";
    // Opening with "wb" empties an earlier report, so an empty file means that no entry was unset
    // at this check. A file that cannot be opened is passed over silently.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        for (const std::string& name : unset) std::fprintf(f, "%s\n", name.c_str());
        std::fclose(f);
    }
}
