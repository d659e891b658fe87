/*
 * Starts and ends the program. InitInstance runs a fixed sequence: checks that can refuse the
 * start, the count of running instances, clean-up after a crash, registrations, the video
 * processor and then the main frame, whose window handle is published near the end. A second start
 * passes its command line to that window and quits. ExitInstance decides by m_stage how much to
 * undo, since a start can be refused at several points. The steps share theAppState, so the
 * instance handle and program path must be filled in before the instance count and the crash
 * clean-up use them.
 */
#include "app/win32/titler_app.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/command_line.h"
#include "app/core/host_types.h"
#include "app/core/shell_keys.h"
#include "app/win32/app_services.h"
#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/shell_links.h"
#include "classlib/afxole.h"
#include "datakeep.h"
#include "hwb32.h"
#include "jrx32.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"

int (*g_pfnScreenColourBits)() = nullptr;
HKEY g_hShellKeyRoot = HKEY_CLASSES_ROOT;

namespace {

// Work files that RecoverFromCrash deletes from the program's folder when the last run left
// BOOT.DAT behind.
const char* const kStaleFiles[] = {"QCGUNDO.DAT",   "QCGFONT.DAT",   "QCGCACHE.DAT",  "QCGCIRC.DAT",
                                   "UNTITLED.VLQ",  "SCRAPBOOK.DAT", "SCRAPBOOK.PRV", "SCRAPBOOK.TMP"};

enum {
    kIdsPalette = 22339,
    kIdsOleFailed = 22009,
    kIdsTempFiles = 22013,
};

// Text longer than 511 characters is cut to fit the buffer; an id without a string gives an empty
// text, because the buffer starts zeroed.
std::string resourceText(UINT id) {
    char buf[512] = {};
    ::LoadStringA(theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle(), id, buf, sizeof buf);
    return buf;
}

// The box has no owner window, because the start-up checks that use it run before the main frame
// exists.
int startupBox(const std::string& text, UINT style) {
    return TundraAskBox(nullptr, text.c_str(), GetProductString(), style);
}

bool fileExists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// A missing file is no failure.
bool deleteIfThere(const char* path) { return ::DeleteFileA(path) || ::GetLastError() == ERROR_FILE_NOT_FOUND; }

// Bits per pixel times colour planes, so 32 bits in one plane give 32, and 8 bits in one plane
// give 8, which InitInstance refuses.
int screenColourBits() {
    if (g_pfnScreenColourBits) return g_pfnScreenColourBits();
    HDC dc = ::GetDC(nullptr);
    int bits = ::GetDeviceCaps(dc, BITSPIXEL) * ::GetDeviceCaps(dc, PLANES);
    ::ReleaseDC(nullptr, dc);
    return bits;
}

// The trace flag: the low byte of "trace" under HKCU\software\Velmora\rv; a key that
// already existed without the value gets it as 0.
int32_t readTraceFlag() {
    HKEY key;
    DWORD disposition = 0;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, "software\\Velmora\\rv", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                          &key, &disposition) != ERROR_SUCCESS)
        return 0;
    // size goes in as the room available and comes back as the bytes stored, so the test below
    // accepts only a full four-byte REG_DWORD.
    DWORD type = 0, value = 0, size = sizeof value;
    int32_t flag = 0;
    LONG r = ::RegQueryValueExA(key, "trace", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value) {
        // The byte is taken as signed: a stored 0xFF gives -1, and 0x100 gives 0 because its low
        // byte is empty.
        flag = int8_t(value & 0xFF);
    } else if (r == ERROR_FILE_NOT_FOUND && disposition == REG_OPENED_EXISTING_KEY) {
        DWORD zero = 0;
        ::RegSetValueExA(key, "trace", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    }
    ::RegCloseKey(key);
    return flag;
}

// The processor keeps the selectors only; on x64 they are what the segment registers hold.
struct Selectors {
    uint16_t data = 0, code = 0;
};
// Reads DS and CS for StartVideoProcessor; on a processor other than x86 or x64 both stay 0.
Selectors segmentSelectors() {
    Selectors s;
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("mov %%ds, %0\n\tmov %%cs, %1" : "=r"(s.data), "=r"(s.code));
#endif
    return s;
}

// Made on first use by dialogClassProc and kept for the class's later colour messages;
// UnregisterDialogClass deletes it, so a dialog must not delete the brush it gets.
HBRUSH g_dialogClassBrush = nullptr;

// The program's dialog class: controls and message boxes over the button face.
LRESULT CALLBACK dialogClassProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CTLCOLORMSGBOX || m == WM_CTLCOLORBTN || m == WM_CTLCOLORDLG || m == WM_CTLCOLORSTATIC) {
        if (!g_dialogClassBrush) g_dialogClassBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
        // If the brush could not be made, the message falls through to the default dialog
        // procedure and its colours.
        if (g_dialogClassBrush) {
            ::SetBkColor(reinterpret_cast<HDC>(wp), ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(g_dialogClassBrush);
        }
    }
    return ::DefDlgProcA(w, m, wp, lp);
}

}  // namespace

// Builds the name under which instances find each other. Equal keys must give equal names, so a
// change to the key or the hash stops old and new builds from seeing each other's block. The Local
// prefix keeps the block within one logon session.
CString InstanceShareBlockName(LPCSTR programFile) {
    // One installation: the program's path, and the work folder tests give.
    std::string key = programFile ? programFile : "";
    char work[MAX_PATH] = {};
    DWORD n = ::GetEnvironmentVariableA("TD_WORK_DIR", work, sizeof work);
    // A result of sizeof work or more means that the value did not fit, and then the folder is
    // left out of the key.
    if (n > 0 && n < sizeof work) key += std::string("|") + work;
    uint64_t h = 1469598103934665603ull;
    for (char c : key) {
        // Letters a to z count as capitals, so a path typed as c:\td or C:\TD names the same
        // block.
        h ^= uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c);
        h *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Local\\TitledeskInstance_%016llx", static_cast<unsigned long long>(h));
    return CString(name);
}

// Sets the default value of each key, the command being the same for all keys of the host type. A
// key that cannot be created, for instance without the rights to write there, is passed over
// silently and the others are still tried.
void WriteShellKeys(HKEY root, int hostType, LPCSTR programFile) {
    auto put = [root](const char* key, const std::string& value) {
        HKEY k;
        if (::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
        ::RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
        ::RegCloseKey(k);
    };
    put(".VLM", "VelmorFileType");
    put("QCG.DOCUMENT", "VelmorFileType");
    std::string command = ShellOpenCommand(programFile);
    for (const std::string& key : ShellCommandKeys(hostType)) put(key.c_str(), command);
}

// A failed registration is only reported; start-up goes on.
void RegisterDialogClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = dialogClassProc;
    wc.cbWndExtra = 30;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "Q4:DLG";
    if (!::RegisterClassA(&wc))
        TundraAskBox(nullptr, "Unable To Register Class", GetProductString(), MB_OK | MB_ICONEXCLAMATION);
}

// Clearing the pointer lets dialogClassProc make a new brush if the class is registered again.
void UnregisterDialogClass(HINSTANCE instance) {
    if (g_dialogClassBrush) ::DeleteObject(g_dialogClassBrush);
    g_dialogClassBrush = nullptr;
    ::UnregisterClassA("Q4:DLG", instance);
}

BEGIN_MESSAGE_MAP(CTitlerApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

CTitlerApp::CTitlerApp()
    : m_nPreviousSwitchMode(-1), m_bServerStart(0), m_bSplashOff(0), m_szHelpFile(), m_stage(kNotCounted), m_hShareMapping(nullptr),
      m_pShare(nullptr), m_hDialogBrush(nullptr) {
    // Every modal run finds its template among the program's own resources.
    m_bDialogResourcesFromApp = TRUE;
}

void CTitlerApp::OnFileNew() { SwitchMode(0, 1); }

void (*g_pfnSwitchMode)(CTitlerApp& app, int mode, int open) = nullptr;

// InitInstance reaches this through OnFileNew as soon as the frame is created, so a frame that
// wants the first switch must have installed its hook by then.
void CTitlerApp::SwitchMode(int mode, int open) {
    if (g_pfnSwitchMode) g_pfnSwitchMode(*this, mode, open);
    else theAppState.m_nMode = mode;
}

// Shows the child frame if it is hidden, and otherwise the view itself if that is hidden. A null
// view is passed on to the main frame, which then has no active view.
void CTitlerApp::ActivateModeView(CView* view) {
    if (view) {
        CWnd* parent = view->GetParent();
        if (parent && !parent->IsWindowVisible()) parent->ShowWindow(SW_SHOWNORMAL);
        else if (!view->IsWindowVisible()) view->ShowWindow(SW_SHOWNORMAL);
    }
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) frame->SetActiveView(view, TRUE);
}

// Drawing is held back in the view and its child frame while the size changes, so the steps in
// between do not flicker. Each WM_SETREDRAW FALSE needs its TRUE, or the window stays undrawn.
void CTitlerApp::MaximizeModeFrame(CView* view) {
    if (!view) return;
    CWnd* parent = view->GetParent();
    CWnd* shown = parent ? parent : view;
    view->SendMessage(WM_SETREDRAW, FALSE);
    if (parent) parent->SendMessage(WM_SETREDRAW, FALSE);
    shown->ShowWindow(SW_SHOWMAXIMIZED);
    if (parent) {
        parent->SendMessage(WM_SETREDRAW, TRUE);
        // Turning redraw on again paints nothing by itself, so the child frame is marked for
        // painting.
        parent->Invalidate();
    }
    view->SendMessage(WM_SETREDRAW, TRUE);
}

// Returns true when this start may go on. The first start raises counterPlusOne from 0 to 1 and
// gets counter 0; the next one gets 2 - 1 = 1 and is refused. The program path must already be
// known, since it names the block.
bool CTitlerApp::TakeInstanceCount() {
    CString name = InstanceShareBlockName(theAppState.m_szProgramFile[0] ? theAppState.m_szProgramFile : nullptr);
    // Without a file behind it the block lives in the paging file: Windows fills a new one with
    // zeros and drops it when the last instance lets go. If the name exists, the same block is
    // opened.
    m_hShareMapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           sizeof(InstanceShareBlock), name);
    if (m_hShareMapping)
        m_pShare = static_cast<InstanceShareBlock*>(
            ::MapViewOfFile(m_hShareMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(InstanceShareBlock)));
    if (!m_pShare) return true;  // without a block every start counts as the first
    LONG counter = ::InterlockedIncrement(&m_pShare->counterPlusOne) - 1;
    // Set right after the increment, so that ExitInstance gives back the count taken here.
    m_stage = kCounted;
    if (counter == 0) return true;

    m_stage = kSecondInstance;
    // Exchanging 0 for 0 changes nothing and serves as an atomic read. The window is still 0 while
    // the first instance is starting; this start then ends without handing anything over.
    HWND first = reinterpret_cast<HWND>(static_cast<intptr_t>(::InterlockedCompareExchange(&m_pShare->firstWindow, 0, 0)));
    if (first && ::IsWindow(first)) {
        ::SetForegroundWindow(first);
        const char* args = m_lpCmdLine ? m_lpCmdLine : "";
        // An argument too long for an atom is not handed over (atom 0 would start a new job).
        if (*args && CanHandOverArgument(args)) {
            ATOM atom = ::GlobalAddAtomA(args);
            // Once the message is posted, the atom belongs to the receiving window; it is deleted
            // here only if posting failed, as global atoms outlive the process that added them.
            if (atom && !::PostMessageA(first, g_uTamselLoadNotify, atom, 0)) ::GlobalDeleteAtom(atom);
        }
    }
    return false;
}

// BOOT.DAT is written here and deleted by ExitInstance, so finding it means that the last run did
// not end normally. This must run after TakeInstanceCount has turned away second instances,
// because a running first instance keeps its own BOOT.DAT and work files in this folder.
void CTitlerApp::RecoverFromCrash() {
    theAppState.m_nBootCount = 1;
    CString boot = ProgramFolderPath("BOOT.DAT");
    if (fileExists(boot)) {
        HANDLE f = ::CreateFileA(boot, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            char bytes[24];
            DWORD got = 0;
            // At most 24 bytes are read; if the file cannot be opened or read, the count stays 1.
            if (::ReadFile(f, bytes, sizeof bytes, &got, nullptr)) theAppState.m_nBootCount = BootCountFromFile(bytes, got);
            ::CloseHandle(f);
        }
        // Failures are collected, so the user sees one message however many files could not be
        // deleted.
        bool failed = !deleteIfThere(boot);
        for (const char* stale : kStaleFiles) {
            CString path = ProgramFolderPath(stale);
            if (fileExists(path) && !deleteIfThere(path)) failed = true;
        }
        if (failed) TundraAskBox(nullptr, resourceText(kIdsTempFiles).c_str(), "Velmora", MB_OK | MB_ICONEXCLAMATION);
        theAppState.m_bCrashRecovery = 1;
    }
    // Done after a normal end too, and without a message if it fails.
    deleteIfThere(ProgramFolderPath("UNTITLED.VLQ"));
    // Host type 6 writes no marker, so a crash of such a run goes unnoticed by the next start.
    if (theAppState.m_nHostType != 6) {
        HANDLE f = ::CreateFileA(boot, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            std::string text = BootCountText(theAppState.m_nBootCount);
            DWORD put = 0;
            ::WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr);
            ::CloseHandle(f);
        }
    }
}

// At 4096000 or less the start is refused; from 4096001 to 8096000 it goes on after a warning, so
// 5000000 warns and continues.
bool CTitlerApp::CheckDiskSpace() {
    const int32_t kNeeded = 4096000, kWarnBelow = 8096000;
    int32_t free = DkFreeSpace(theAppState.m_szProgramFile, kNeeded);
    if (free <= kNeeded) {
        startupBox("Error - not enough disk space (4MB required)!", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (free <= kWarnBelow)
        startupBox("Warning - you are running low on disk space (less than 8MB)!", MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// Plug-in host types skip the processor altogether. For the others a version below 100 counts as
// no access and ends the start.
bool CTitlerApp::StartVideoProcessor() {
    if (IsPluginHostType(theAppState.m_nHostType)) return true;
    theAppState.m_nVideoProcessorVersion = JRX(0, 0, 0);
    if (theAppState.m_nVideoProcessorVersion < 100) {
        startupBox("Board Access Failure !", MB_OK);
        return false;
    }
    Selectors selectors = segmentSelectors();
    JRX(1, 18, selectors.data);
    JRX(1, 23, selectors.code);
    int32_t channels = 0;
    JRX(1, 21, reinterpret_cast<intptr_t>(&channels));
    // A reported 0 keeps the channel count already in theAppState.
    if (channels) theAppState.m_nOutputChannels = channels;
    return true;
}

// InitInstance walks this table until id 0, so the closing row must stay last.
const ModeTemplateClasses* ModeTemplateTable() {
    static const ModeTemplateClasses kTemplates[] = {
        {128, "CHalden2Doc", "CChildFrame", "CGView"},      {130, "RollDoc", "CChildRollFrame", "RollView"},
        {132, "DVEDoc", "CDveChildFrame", "DVEView"},       {131, "StoreDoc", "CStoreChildFrame", "StoreView"},
        {134, "FrameDoc", "CFrameChildFrame", "FrameView"}, {135, "LogoDoc", "CLogoChildFrame", "LogoView"},
        {0, nullptr, nullptr, nullptr},
    };
    return kTemplates;
}

// Returning FALSE ends the program, and the framework still calls ExitInstance. The order matters:
// the steps before the instance count must leave the shared work files alone, and those after it
// may rely on being the only counted start.
BOOL CTitlerApp::InitInstance() {
    // 1. A palette display cannot show the program's colours.
    if (screenColourBits() <= 8) {
        startupBox(resourceText(kIdsPalette), MB_OKCANCEL | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // 2. Platform and remote access.
    OSVERSIONINFOA version{};
    // GetVersionExA fails unless the structure's size is set first.
    version.dwOSVersionInfoSize = sizeof version;
    theAppState.m_bNT = ::GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    bool remoteAccess = false;
    if (theAppState.m_bNT) {
        char remote[40] = {};
        ::GetPrivateProfileStringA("Preferences", "RemoteAccess", "FALSE", remote, sizeof remote, SettingsFilePath());
        // Remote access needs both the setting and the absence of ctlhook.dll from the program's
        // folder; without it OLE is not initialised in step 6.
        remoteAccess = SwitchIsOn(remote) && !fileExists(ProgramFolderPath("ctlhook.dll"));
    }
    m_bSplashOff = 0;  // 3
    theAppState.m_hInstance = m_hInstance;
    ::GetModuleFileNameA(m_hInstance, theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile);
    LoadPreferences(0);  // 4
    theAppState.m_bTrace = readTraceFlag();  // 5
    if (remoteAccess && !AfxOleInit()) {  // 6
        AfxMessageBox(resourceText(kIdsOleFailed).c_str());
        return FALSE;
    }
    if (!TakeInstanceCount()) return FALSE;  // 7

    theAppState.LoadCursors(m_hInstance);  // 8
    std::snprintf(m_szHelpFile, sizeof m_szHelpFile, "%s", HelpFileName(theAppState.m_nHostType));  // 9
    m_pszHelpFilePath = m_szHelpFile;
    RecoverFromCrash();  // 10-12
    if (!CheckDiskSpace()) return FALSE;  // 13

    AfxSetResourceHandle(m_hInstance);  // 14
    RegisterDialogClass(m_hInstance);

    Enable3dControls();  // 15
    LoadStdProfileSettings(5);
    if (const HostTypeInfo* h = FindHostType(theAppState.m_nHostType))
        if (h->registryKey) SetRegistryKey(h->registryKey);

    // 16. The mode templates whose classes the program holds.
    for (const ModeTemplateClasses* t = ModeTemplateTable(); t->id; ++t) {
        // FromName gives null for a class that is not linked in, and the row is then skipped.
        CRuntimeClass* doc = CRuntimeClass::FromName(t->doc);
        CRuntimeClass* frame = CRuntimeClass::FromName(t->frame);
        CRuntimeClass* view = CRuntimeClass::FromName(t->view);
        if (doc && frame && view) AddDocTemplate(new CMultiDocTemplate(t->id, doc, frame, view));
    }
    COleObjectFactory::RegisterAll();  // 17
    RegisterShellFileTypes(FALSE);
    WriteShellKeys(g_hShellKeyRoot, theAppState.m_nHostType, theAppState.m_szProgramFile);  // 18

    CommandLineSwitches sw = ScanCommandLine(m_lpCmdLine, theAppState.m_nHostType);  // 19
    HWND hostWindow = nullptr;
    if (sw.hostWindowGiven) {
        HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(sw.hostWindow));
        // Window handles carry only 32 significant bits, so a larger number is rejected, as is one
        // that names no existing window.
        if (sw.hostWindow <= UINT32_MAX && ::IsWindow(w)) hostWindow = w;
    }
    if (sw.silent) {
        m_nCmdShow = SW_HIDE;
        m_bServerStart = 1;
        m_bSplashOff = 1;
    }
    if (sw.embedding) theAppState.m_bAutomationStart = 1;
    LoadPreferences(0);
    LoadDirectories();

    if (!StartVideoProcessor()) return FALSE;  // 20

    if (m_lpCmdLine && *m_lpCmdLine) {  // 21
        std::snprintf(theAppState.m_szCommandLineJob, sizeof theAppState.m_szCommandLineJob, "%s",
                      CommandLineJobName(m_lpCmdLine).c_str());
        theAppState.m_bUntitled = 0;
    }

    // 22. The main frame, by its class name.
    CObject* made = CRuntimeClass::CreateObject("CMainFrame");
    CFrameWnd* frame = made ? dynamic_cast<CFrameWnd*>(made) : nullptr;
    if (!frame) {
        // An object of another type than a frame window is still owned here and must be freed.
        delete made;
        return FALSE;
    }
    // Host type 5 runs as a popup owned by the host's window: the one given on the command line,
    // or else one found by its title. Without either the frame has no parent.
    CWnd parent;
    CWnd* pParent = nullptr;
    if (theAppState.m_nHostType == 5) {
        HWND host = hostWindow ? hostWindow : FindWindowByTitlePrefix("Main");
        if (host) {
            parent.Attach(host);
            pParent = &parent;
        }
    }
    DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE | (pParent ? WS_POPUP : 0);
    BOOL created = frame->LoadFrame(128, style, pParent);
    // The host's window belongs to another program; it must be detached before parent goes out of
    // scope, since CWnd's destructor destroys a window still attached.
    if (pParent) parent.Detach();
    if (!created) {
        delete frame;
        return FALSE;
    }
    // Must come before OnFileNew and ProgramJobStrip, which look for the frame through the main
    // window.
    m_pMainWnd = frame;  // 23
    OnFileNew();
    if (theAppState.m_bNT) COleObjectFactory::UpdateRegistryAll();  // 24
    if (JobListStrip* strip = ProgramJobStrip()) strip->Rebuild(1, 0, 1);  // 25
    int show = m_nCmdShow;  // 26
    if (!IsPluginHostType(theAppState.m_nHostType) && theAppState.m_bShowMaximized) show = SW_SHOWMAXIMIZED;
    frame->ShowWindow(show);
    frame->UpdateWindow();
    // Published only now, so a second start never passes a job to a frame that is not yet set up.
    if (m_pShare)  // 27
        ::InterlockedExchange(&m_pShare->firstWindow, LONG(reinterpret_cast<intptr_t>(frame->GetSafeHwnd())));
    StartHostWatcher();
    return TRUE;
}

void (*g_pfnCloseEffectsLibraries)() = nullptr;

// Also runs after a start refused past the count, for lack of disk space or of the processor, so a
// step here may meet things that were never set up.
int CTitlerApp::ExitInstance() {
    // A start refused before it took a count (display, OLE) has read nothing and owns
    // nothing: saving would write defaults over the settings, and the work files may be
    // a running instance's. A second instance only gives its count back.
    if (m_stage == kCounted) {
        ReleaseRunClock();  // 1
        // The watcher is stopped and waited for before anything it may read goes.
        StopHostWatcher();  // 2 and 12
        if (g_pfnCloseEffectsLibraries) g_pfnCloseEffectsLibraries();  // 3
        UnregisterDialogClass(m_hInstance);  // 4
        SavePreferences();  // 5
        SB_Close();  // 6
        // The loop goes over addresses, so that the settings' own handles are cleared and not
        // copies.
        for (HBRUSH* b : {&g_settings.selectedBrush, &g_settings.unselectedBrush}) {  // 7
            if (*b) ::DeleteObject(*b);
            *b = nullptr;
        }
        if (SwitchesProcessorOff(theAppState.m_nHostType)) JRX(-1, 0, 0);  // 8
        deleteIfThere(ProgramFolderPath("UNTITLED.VLQ"));  // 9
        deleteIfThere(ProgramFolderPath("UNTITLED.VLM"));
        CString boot = ProgramFolderPath("BOOT.DAT");  // 10
        if (fileExists(boot)) ::DeleteFileA(boot);
    }
    // The count is given back only after the work files are gone; otherwise a new start could
    // count as the first and create its BOOT.DAT just before this one deletes it.
    if (m_pShare && m_stage != kNotCounted) ::InterlockedDecrement(&m_pShare->counterPlusOne);  // 11
    if (m_pShare) ::UnmapViewOfFile(m_pShare);
    if (m_hShareMapping) ::CloseHandle(m_hShareMapping);
    m_pShare = nullptr;
    m_hShareMapping = nullptr;
    return 0;  // 13
}
