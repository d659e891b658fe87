/*
 * Shows a bitmap in a timed pop-up and then ends the start-up. InstallShellParts sets the frame's
 * hooks; ShowSplashWindow creates the window, whose timer calls FinishSplash and so
 * CompleteStartup. Without a splash, a thread timer calls CompleteStartup from the message loop
 * instead. The window deletes itself, and g_splash, set by the constructor and cleared by the
 * destructor, tells whether one exists.
 */
#include "shell/splash_wnd.h"

#include <string>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "core/startup_rules.h"
#include "frame/win32/frame_seams.h"
#include "shell/remote_cg.h"
#include "store.h"

const char* g_splashPackName = "artpack.dll";
void (*g_pfnStoreAppReady)() = StoreAppReady;
int (*g_pfnStartupBox)(const char* text, const char* caption, UINT style) = nullptr;

namespace {

CSplashWnd* g_splash = nullptr;

const char kLaunchFailed[] = "Error launching automation module (remote.exe)";

// The start-up's end run from the message loop once the frame's creation is over,
// as the splash's timer would run it.
void CALLBACK completeLater(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    // The timer must already be gone here, because CompleteStartup may open a message box whose
    // own message loop would fire it again.
    CompleteStartup();
}

bool isFile(const std::string& path) {
    const DWORD a = ::GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd(int recoveryStart) : m_recoveryStart(recoveryStart) { g_splash = this; }

CSplashWnd::~CSplashWnd() {
    if (g_splash == this) g_splash = nullptr;
}

CSplashWnd* CSplashWnd::Current() { return g_splash; }

BOOL CSplashWnd::Create(CWnd* parent) {
    HBITMAP bitmap = LoadSplashBitmap(kSplashBitmapId);
    if (!bitmap) return FALSE;
    m_bitmap.Attach(bitmap);
    BITMAP info{};
    m_bitmap.GetBitmap(&info);
    // The class has no background brush, so nothing is erased before OnPaint covers the window
    // with the bitmap.
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, info.bmWidth, info.bmHeight,
                    parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

int CSplashWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    CenterWindow();
    SetTimer(kSplashTimerId, SplashMilliseconds(m_recoveryStart != 0), nullptr);
    return 0;
}

void CSplashWnd::OnPaint() {
    // CPaintDC comes first so that the update region is validated even when the memory context
    // fails; otherwise WM_PAINT would keep returning.
    CPaintDC dc(this);
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc)) return;
    BITMAP info{};
    m_bitmap.GetBitmap(&info);
    CBitmap* old = memory.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CSplashWnd::OnTimer(UINT_PTR id) {
    // FinishSplash destroys the window, which deletes this object, so no member may be used after
    // the call.
    if (id == kSplashTimerId) FinishSplash();
}

// The object must come from new, as it does in ShowSplashWindow.
void CSplashWnd::PostNcDestroy() { delete this; }

void InstallShellParts() {
    g_pfnShowSplashWindow = ShowSplashWindow;
    // No splash to end the start: its end is posted as the splash's timer would run it.
    g_pfnStartWithoutSplash = [] { ::SetTimer(nullptr, 0, 0, completeLater); };
    LinkRemoteObject();
}

void ShowSplashWindow(CWnd* parent, int recoveryStart) {
    if (g_splash) return;
    auto* splash = new CSplashWnd(recoveryStart);
    if (!splash->Create(parent)) {
        // The store and the automation module must not wait for a splash that never
        // shows.
        if (g_splash == splash) delete splash;  // else a window that failed its creation deleted it
        ::SetTimer(nullptr, 0, 0, completeLater);
        return;
    }
    // Paints at once, without waiting for the message loop to deliver WM_PAINT.
    splash->UpdateWindow();
}

HBITMAP LoadSplashBitmap(UINT id) {
    HMODULE pack = ::LoadLibraryA(g_splashPackName);
    if (!pack) return nullptr;
    // The loaded bitmap is a GDI object of its own and stays valid after the library is freed. The
    // caller owns it.
    HBITMAP bitmap = ::LoadBitmapA(pack, MAKEINTRESOURCEA(id));
    ::FreeLibrary(pack);
    return bitmap;
}

// The splash goes before the main window is updated, so the area it covered is repainted before
// the start-up work begins.
void FinishSplash() {
    if (g_splash) g_splash->DestroyWindow();
    if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
    CompleteStartup();
}

void CompleteStartup() {
    if (g_pfnStoreAppReady) g_pfnStoreAppReady();
    const std::string module = AutomationModulePath(theAppState.m_szProgramFile);
    // A missing module is no error: the start-up simply ends without a message.
    if (!isFile(module)) return;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWMINIMIZED;
    PROCESS_INFORMATION pi{};
    if (::CreateProcessA(module.c_str(), nullptr, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, ".\\", &si,
                         &pi)) {
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        return;
    }
    if (g_pfnStartupBox) g_pfnStartupBox(kLaunchFailed, GetProductString(), MB_OK);
    else ::MessageBoxA(nullptr, kLaunchFailed, GetProductString(), MB_OK);
}
