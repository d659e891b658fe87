// The digital store's start with the frame.
#include <string>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "frame/win32/main_frame.h"
#include "store.h"

void CMainFrame::StartStore() {
    const int host = theAppState.m_nHostType;
    if (!HostHasStore(host)) return;  // 1
    std::string folder = theAppState.m_szProgramFile;  // 2: "STORE" in the program's folder
    size_t slash = folder.find_last_of('\\');
    // The cut keeps the backslash: C:\App\prog.exe gives C:\App\STORE. A path without one gives
    // plain STORE, which is relative to the current directory.
    folder = (slash == std::string::npos ? std::string() : folder.substr(0, slash + 1)) + "STORE";
    ::CreateDirectoryA(folder.c_str(), nullptr);  // an existing folder is kept
    int recovery = StoreRecoveryFlag(theAppState.m_bAutomationStart != 0, theAppState.m_nBootCount);  // 3
    // Only -2 ends the program. The quit is merely posted, so the settings below are still sent
    // before a message loop sees it.
    if (OpenStore(folder.c_str(), m_hWnd, 1, recovery) == -2) ::PostQuitMessage(0);  // 4
    StoreSetProg(StoreProgramCode(host), 0);  // 5
    StoreSetAni(theAppState.m_nVideoProcessorVersion == 5200 ? 1 : 0);  // 6
    StoreSetVideoParam(g_settings.hwHorzResolution, g_settings.hwVertResolution, 32);  // 7
}
