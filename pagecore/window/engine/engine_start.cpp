// Engine start-up inside the host's windows and its shutdown: the library
// entry, the view window class, the engine menus, the undo store and its menu
// items, the thumbnail thread with its mutex, and the accelerators.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/page_api.h"
#include "framevault.h"
#include "engine_settings.h"
#include "glw32.h"
#include "jrx32.h"
#include "layout_runtime.h"
#include "record_files.h"
#include "tundra32.h"
#include "window/host/registry_lists.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/grab/layers_dialog.h"
#include "window/specs/style_samples.h"
#include "window/playout/playout.h"
#include "window/engine/report.h"
#include "window/strings.h"
#include "wrenmix_view.h"
#include "wrenmix_draw.h"

namespace {

LAYOUT_REC* g_current = nullptr;

constexpr int kViewChildId = 1230;
constexpr int kUndoSlots = 33;
constexpr int kUndoMax = 32;
constexpr UINT kGreyByPosition = MF_BYPOSITION | MF_GRAYED;  // 1025
constexpr int kExportSubmenu = 9;
constexpr UINT kExportRollCrawlImages = 174;

// The thumbnail thread: started suspended, resumed once its events and the
// mutex exist, ended only through the quit event.
struct PostageThread {
    HANDLE thread = nullptr;
    HANDLE request = nullptr;  // auto-reset
    HANDLE quit = nullptr;     // manual-reset
    HANDLE mutex = nullptr;    // "CGPostageLock"
    volatile LONG ended = 0;
    volatile LONG stop = 0;
};
PostageThread g_postage;

HWND hwnd(void* w) { return static_cast<HWND>(w); }
HMENU hmenu(void* m) { return static_cast<HMENU>(m); }

DWORD WINAPI PostageRenderThreadProc(void*) {
    HANDLE waits[2] = {g_postage.request, g_postage.quit};
    for (;;) {
        DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0) break;
        WaitForSingleObject(g_postage.mutex, INFINITE);
        EngineWindowState& e = CgEngine();
        if (!g_postage.stop && !e.panelOnly && e.hostMainWindow && IsWindowVisible(hwnd(e.hostMainWindow))) {
            if (WrenWindowView* s = CgDisplaySurface())
                CgSendFrameAsBitmap(WrenWindowViewImage(s), nullptr, e.thumbnailWidth, e.thumbnailHeight, 0);
        }
        ReleaseMutex(g_postage.mutex);
    }
    InterlockedExchange(&g_postage.ended, 1);
    return 0;
}

void PostageCloseHandles() {
    for (HANDLE* h : {&g_postage.thread, &g_postage.request, &g_postage.quit, &g_postage.mutex}) {
        if (*h) CloseHandle(*h);
        *h = nullptr;
    }
}

int PostageResumeThread() {
    g_postage.request = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_postage.quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_postage.mutex = CreateMutexA(nullptr, FALSE, "CGPostageLock");
    if (!g_postage.request || !g_postage.quit || !g_postage.mutex) return 0;
    SetThreadPriority(g_postage.thread, THREAD_PRIORITY_BELOW_NORMAL);
    InterlockedExchange(&g_postage.ended, 0);
    InterlockedExchange(&g_postage.stop, 0);
    return ResumeThread(g_postage.thread) != DWORD(-1);
}

// The display gamma tables: one 256-entry table per colour component, with
// gamma values below 0.1 taken as 0.1.
void DisplayGammaTablesBuild(double red, double green, double blue) {
    static uint8_t tables[3][256];
    double g[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        double k = 1.0 / (g[c] < 0.1 ? 0.1 : g[c]);
        for (int i = 0; i < 256; ++i) tables[c][i] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, k)));
    }
    WrenSetDisplayGamma(&tables[0][0]);
}

void destroyMenuTree(HMENU m) {
    if (!m) return;
    for (int i = GetMenuItemCount(m) - 1; i >= 0; --i)
        if (HMENU sub = GetSubMenu(m, i)) {
            RemoveMenu(m, UINT(i), MF_BYPOSITION);
            destroyMenuTree(sub);
        }
    DestroyMenu(m);
}

// Items the engine copied from a host pop-up into its own carry this mark, so that
// the copies leave again (without their shared sub-menus) before the engine's
// pop-up is destroyed.
constexpr ULONG_PTR kHostItemMark = 0x48535431;

int topLevelByTitle(HMENU bar, const char* title) {
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
        char text[CG_STRING_BYTES] = {};
        GetMenuStringA(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
        if (GetSubMenu(bar, i) && std::strcmp(text, title) == 0) return i;
    }
    return -1;
}

bool holdsCommand(HMENU m, UINT id) {
    for (int i = 0, n = GetMenuItemCount(m); i < n; ++i)
        if (!GetSubMenu(m, i) && GetMenuItemID(m, i) == id) return true;
    return false;
}

bool separatorAt(HMENU m, int position) {
    MENUITEMINFOA info{sizeof info, MIIM_FTYPE};
    return GetMenuItemInfoA(m, UINT(position), TRUE, &info) && (info.fType & MFT_SEPARATOR);
}

// A copy of the host's item at `position` into `to` at `at` (its sub-menu shared).
void copyItem(HMENU from, int position, HMENU to, int at) {
    char text[CG_STRING_BYTES] = {};
    MENUITEMINFOA info{sizeof info, MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING};
    info.dwTypeData = text;
    info.cch = sizeof text;
    if (!GetMenuItemInfoA(from, UINT(position), TRUE, &info)) return;
    info.fMask |= MIIM_DATA;
    info.dwItemData = kHostItemMark;
    info.dwTypeData = (info.fType & MFT_SEPARATOR) ? nullptr : text;
    InsertMenuItemA(to, UINT(at), TRUE, &info);
}

// An item's title without its mnemonic marks.
std::string itemTitle(HMENU m, int position) {
    char text[CG_STRING_BYTES] = {};
    GetMenuStringA(m, UINT(position), text, sizeof text, MF_BYPOSITION);
    std::string plain;
    for (const char* c = text; *c; ++c)
        if (*c != '&') plain += *c;
    return plain;
}

HMENU subMenuByTitle(HMENU m, const std::string& title) {
    for (int i = 0, n = GetMenuItemCount(m); i < n; ++i)
        if (GetSubMenu(m, i) && itemTitle(m, i) == title) return GetSubMenu(m, i);
    return nullptr;
}

// The copies of host items leave the engine's pop-up and its sub-menus (RemoveMenu:
// their sub-menus stay the host's).
void removeHostCopies(HMENU m) {
    for (int i = GetMenuItemCount(m) - 1; i >= 0; --i) {
        MENUITEMINFOA info{sizeof info, MIIM_DATA | MIIM_SUBMENU};
        if (!GetMenuItemInfoA(m, UINT(i), TRUE, &info)) continue;
        if (info.dwItemData == kHostItemMark) RemoveMenu(m, UINT(i), MF_BYPOSITION);
        else if (info.hSubMenu) removeHostCopies(info.hSubMenu);
    }
}

void insertSeparator(HMENU m, int at) {
    MENUITEMINFOA info{sizeof info, MIIM_FTYPE | MIIM_DATA};
    info.fType = MFT_SEPARATOR;
    info.dwItemData = kHostItemMark;
    InsertMenuItemA(m, UINT(at), TRUE, &info);
}

// The host's pop-up of the engine pop-up's title joins it: File keeps the host's
// first group (New ... up to its first separator) at the top and its other groups
// below the engine's items; Edit keeps the engine's items first (Undo and Redo
// stay at 0 and 1) and takes the host's items that it does not already hold.
void joinHostItems(HMENU engine, HMENU host, bool hostFirst) {
    const int n = GetMenuItemCount(host);
    int lead = 0;
    if (hostFirst) {
        while (lead < n && !separatorAt(host, lead)) ++lead;
        for (int i = 0; i < lead; ++i) copyItem(host, i, engine, i);
        if (lead > 0) insertSeparator(engine, lead);
    }
    // The host's separators mark its groups: each group copied gets one in front.
    bool groupStarts = true;
    for (int i = lead; i < n; ++i) {
        if (separatorAt(host, i)) {
            groupStarts = true;
            continue;
        }
        if (!GetSubMenu(host, i) && holdsCommand(engine, GetMenuItemID(host, i))) continue;
        // A sub-menu of the same title (mnemonics aside) joins the engine's.
        if (HMENU sub = GetSubMenu(host, i))
            if (HMENU same = subMenuByTitle(engine, itemTitle(host, i))) {
                joinHostItems(same, sub, false);
                continue;
            }
        if (groupStarts) insertSeparator(engine, GetMenuItemCount(engine));
        groupStarts = false;
        copyItem(host, i, engine, GetMenuItemCount(engine));
    }
}

void insertMenus(EngineWindowState& e) {
    HMENU host = hmenu(e.hostMenu);
    HINSTANCE module = static_cast<HINSTANCE>(CgModuleInstance());
    char title[CG_STRING_BYTES];
    if (e.panelOnly) {
        HMENU file = LoadMenuA(static_cast<HINSTANCE>(e.hostInstance), MAKEINTRESOURCEA(2040));
        if (file && host) InsertMenuA(host, 0, MF_BYPOSITION | MF_POPUP, UINT_PTR(file), CgLoadString(nullptr, 2862, title));
        e.menus[0] = file;
        return;
    }
    UINT p = host && GetMenuItemCount(host) > 3 ? 1 : 0;
    const char* names[4] = {MAKEINTRESOURCEA(2040), MAKEINTRESOURCEA(2042), "CG_ELEMENT", "CG_ATTRIBUTES"};
    for (int i = 0; i < 4; ++i) {
        HMENU m = LoadMenuA(module, names[i]);
        e.menus[i] = m;
        e.joinedHostMenus[i] = nullptr;
        if (!m || !host) continue;
        CgLoadString(nullptr, uint32_t(2862 + i), title);
        if (i == 0 && !CgSettings().imageExport)
            if (HMENU exportMenu = GetSubMenu(m, kExportSubmenu)) DeleteMenu(exportMenu, kExportRollCrawlImages, MF_BYCOMMAND);
        // A host pop-up of the same title: one pop-up in its place holds both.
        const int same = topLevelByTitle(host, title);
        if (same >= 0) {
            HMENU own = GetSubMenu(host, same);
            joinHostItems(m, own, i == 0);
            RemoveMenu(host, UINT(same), MF_BYPOSITION);
            InsertMenuA(host, UINT(same), MF_BYPOSITION | MF_POPUP, UINT_PTR(m), title);
            e.joinedHostMenus[i] = own;
            p = UINT(same) + 1;
            continue;
        }
        InsertMenuA(host, p++, MF_BYPOSITION | MF_POPUP, UINT_PTR(m), title);
    }
    e.popupShell = LoadMenuA(module, "CG_POPUPSHELL");
    e.popupMenu = e.popupShell ? GetSubMenu(hmenu(e.popupShell), 0) : nullptr;
    if (e.hostMainWindow) DrawMenuBar(hwnd(e.hostMainWindow));
}

void checkVideoProcessorVersion() {
    int32_t version = 0;
    JRX(1, 25, intptr_t(&version));
    if (version <= 0 || version == JRX_DLL_VERSION) return;
    char format[CG_STRING_BYTES], text[CG_STRING_BYTES + 16];
    CgLoadString(nullptr, 2788, format);
    std::snprintf(text, sizeof text, format, 3, 31);
    TundraMessageBox(CgEngine().hostMainWindow, CG_BOX_INFO, 30000, "Pagecore.dll", text);
}

void* failStart(uint32_t message, const char* title, uint32_t style) {
    CgEngineMessage(message, title, style);
    return nullptr;
}

}  // namespace

EngineWindowState& CgEngine() {
    static EngineWindowState s = [] {
        EngineWindowState e{};
        e.thumbnailWidth = 136;
        e.thumbnailHeight = 102;
        return e;
    }();
    return s;
}

LAYOUT_REC* CgCurrentLayout() { return g_current; }
void CgSetCurrentLayout(LAYOUT_REC* page) { g_current = page; }

void CgEngineMessage(uint32_t stringId, const char* title, uint32_t style) {
    char text[CG_STRING_BYTES];
    CgLoadString(nullptr, stringId, text);
    TundraMessageBox(CgEngine().hostMainWindow, style, 30000, title, text);
}

int CgSetThumbnailSize(int32_t width, int32_t height) {
    if (width < 1 || width > 4096 || height < 1 || height > 4096) return 0;
    CgEngine().thumbnailWidth = width;
    CgEngine().thumbnailHeight = height;
    return 1;
}

void PostageRequestRender() {
    if (g_postage.request) SetEvent(g_postage.request);
}

// Waits for the thread to end before anything it uses goes away: after 5 s the
// operator is told, and the wait goes on.
void PostageStopThread() {
    if (!g_postage.thread) return;
    if (!g_postage.ended) {
        InterlockedExchange(&g_postage.stop, 1);
        if (g_postage.quit) SetEvent(g_postage.quit);
        if (WaitForSingleObject(g_postage.thread, 5000) != WAIT_OBJECT_0) {
            CgEngineMessage(2787, "Error in pagecore.dll", CG_BOX_ERROR);
            WaitForSingleObject(g_postage.thread, INFINITE);
        }
    }
    PostageCloseHandles();
}

void UndoStoreReset(void* window) {
    EngineWindowState& e = CgEngine();
    if (!e.undoStoreOpen) {
        // Record-file handles start at 0: only a negative one is a failure.
        int h = RecordFileOpen(window, "qcgundo.dat", kUndoSlots);
        e.undoStore = h >= 0 ? h : 0;
        e.undoStoreOpen = h >= 0;
    } else {
        RecordFileClear(e.undoStore);
    }
    e.undoCount = e.redoCount = 0;
    for (UINT i = 0; i < 2; ++i) {
        if (e.menus[1]) EnableMenuItem(hmenu(e.menus[1]), i, kGreyByPosition);
        if (e.popupMenu) EnableMenuItem(hmenu(e.popupMenu), i, kGreyByPosition);
    }
}

int UndoMenuUpdate(int operation) {
    EngineWindowState& e = CgEngine();
    if (!e.menus[1] || operation < 0) return 1;
    if (operation == 0) {
        if (e.undoCount < kUndoMax) ++e.undoCount;
        e.redoCount = 0;
    } else if (operation == 1 && e.undoCount > 0) {
        --e.undoCount;
        ++e.redoCount;
    } else if (operation == 2 && e.redoCount > 0) {
        --e.redoCount;
        ++e.undoCount;
    }
    HMENU edit = hmenu(e.menus[1]);
    EnableMenuItem(edit, 0, MF_BYPOSITION | (e.undoCount > 0 ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(edit, 1, MF_BYPOSITION | (e.redoCount > 0 ? MF_ENABLED : MF_GRAYED));
    return operation == 0 ? 0 : 1;
}

void CgDestroyMenus() {
    EngineWindowState& e = CgEngine();
    if (e.menusDestroyed || e.panelOnly) return;
    if (e.popupShell) DestroyMenu(hmenu(e.popupShell));
    e.popupShell = e.popupMenu = nullptr;
    HMENU host = hmenu(e.hostMenu);
    for (int k = 0; k < 4; ++k) {
        void*& m = e.menus[k];
        if (!m) continue;
        // The pop-ups sit side by side in the host's bar: the first left is
        // always where the engine's part begins.
        int at = -1;
        if (host)
            for (int i = 0, n = GetMenuItemCount(host); i < n; ++i)
                if (GetSubMenu(host, i) == hmenu(m)) at = i;
        if (at >= 0) RemoveMenu(host, UINT(at), MF_BYPOSITION);
        // A joined host pop-up gets its place back; the copies of its items leave
        // the engine's pop-up first, so that their sub-menus stay the host's.
        if (HMENU own = hmenu(e.joinedHostMenus[k])) {
            removeHostCopies(hmenu(m));
            char title[CG_STRING_BYTES];
            if (host && at >= 0)
                InsertMenuA(host, UINT(at), MF_BYPOSITION | MF_POPUP, UINT_PTR(own), CgLoadString(nullptr, uint32_t(2862 + k), title));
            e.joinedHostMenus[k] = nullptr;
        }
        destroyMenuTree(hmenu(m));
        m = nullptr;
    }
    e.menusDestroyed = 1;
    if (e.hostMainWindow) DrawMenuBar(hwnd(e.hostMainWindow));
}

EngineShutdownHooks& CgEngineHooks() {
    static EngineShutdownHooks h{};
    return h;
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        CgSetModuleInstanceOnce(instance);
    }
    return TRUE;
}

void* CgInitialize(void* hostInstance, void* viewParent, void* hostMainWindow, void* hostMenu, void* controlWindow,
                   void* statusWindow, uint32_t options) {
    EngineWindowState& e = CgEngine();
    // 1. The arguments.
    e.hostInstance = hostInstance;
    e.viewParent = viewParent;
    e.hostMainWindow = hostMainWindow;
    e.hostMenu = hostMenu;
    e.controlWindow = controlWindow;
    e.statusWindow = statusWindow;
    e.options = options;
    e.panelOnly = (options & 1u) ? 0 : 1;
    e.menusDestroyed = 0;
    e.shuttingDown[0] = e.shuttingDown[1] = 0;
    CgSetMessageWindows(viewParent, hostMainWindow);
    // 2, 3.
    CgFrameHandoverInit();
    IMSetCacheSize(10000);  // the image manager's cache for this thread
    e.messages[0] = RegisterWindowMessageA("TamselAPI");
    e.messages[1] = RegisterWindowMessageA("VelmoraAPI");
    e.messages[2] = RegisterWindowMessageA("SCRAPBOOK_NOTIFY");
    e.messages[3] = RegisterWindowMessageA("huechooser Message");
    // 4, 5.
    checkVideoProcessorVersion();
    if (LAYOUT_REC* page = PageApiInitialize(hostInstance, options, 1)) CgSetCurrentLayout(page);
    // 6-9: the view class and window.
    RECT r{};
    GetWindowRect(hwnd(viewParent), &r);
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = reinterpret_cast<WNDPROC>(CgViewWndProc);
    wc.hInstance = static_cast<HINSTANCE>(hostInstance);
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.lpszClassName = "Q_CHARGEN";
    RegisterClassA(&wc);
    // The settings reader always sets the scroll-bar flag.
    const bool scrollBars = true;
    DWORD style = scrollBars ? 0x50300000u : 0x50000000u;
    HWND view = CreateWindowExA(0, "Q_CHARGEN", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                hwnd(viewParent), HMENU(intptr_t(kViewChildId)), static_cast<HINSTANCE>(hostInstance),
                                nullptr);
    e.viewWindow = view;
    if (!view) return failStart(2789, "Pagecore.dll", CG_BOX_INFO);
    if (scrollBars) {
        ShowScrollBar(view, SB_BOTH, FALSE);
        UpdateWindow(view);
    }
    // 10.
    const double* g = CgSettings().windowsGamma;
    // The engine's own three tables too: the settings read built only the first,
    // and the page start hands all three to the display (green and blue of zeros
    // showed white text red).
    ConfigBuildGammaTables(g[0], g[1], g[2]);
    DisplayGammaTablesBuild(g[0], g[1], g[2]);
    ShowWindow(view, SW_SHOW);
    // 11, 12.
    insertMenus(e);
    UndoStoreReset(hostMainWindow);
    // 13-15: the thumbnail thread, resumed once its events and mutex exist.
    g_postage.thread = CreateThread(nullptr, 4096, PostageRenderThreadProc, nullptr,
                                    CREATE_SUSPENDED, nullptr);
    if (!g_postage.thread) return failStart(2790, "Error in pagecore.dll", CG_BOX_ERROR);
    if (!PostageResumeThread()) {
        // Without its events the thread could never be told to end.
        TerminateThread(g_postage.thread, 0);
        PostageCloseHandles();
        return failStart(2790, "Error in pagecore.dll", CG_BOX_ERROR);
    }
    InvalidateRect(view, nullptr, FALSE);
    // 16, 17.
    GlwGetCurrentValues(&e.fontValues[0], &e.fontValues[1]);
    ShapeTableLoadEngineNames();
    StyleButtonsInstallHooks();
    if (CgEngineHooks().startQueries) CgEngineHooks().startQueries();
    PlayoutInstallHooks();
    EffectTabsConfigure(CgSettings().noClock);
    e.started = 1;
    return view;
}

void CgShutdown(void) {
    EngineWindowState& e = CgEngine();
    EngineShutdownHooks& h = CgEngineHooks();
    // 1, 2.
    e.pageEdited = 0;
    e.shuttingDown[0] = e.shuttingDown[1] = 1;
    PostageStopThread();
    // 3, 4.
    if (h.stopQueries) h.stopQueries();
    if (h.destroyClock) h.destroyClock();
    // 5, 6.
    CgDestroyMenus();
    if (e.undoStoreOpen) RecordFileCloseAndDelete(e.undoStore);
    e.undoStore = 0;
    e.undoStoreOpen = 0;
    // 7.
    if (h.destroyPageWindows) h.destroyPageWindows();
    LayersDialogDestroy();  // its window and thumbnail image
    if (e.specsTabWindow) DestroyWindow(hwnd(e.specsTabWindow));
    e.specsTabWindow = nullptr;
    // 8, 9.
    if (e.started) {
        ConfigSaveSettings();
        GlwCloseFontObjects(0, 1);
    }
    if (LAYOUT_REC* page = CgCurrentLayout())
        if (CgDisplaySurface() && LayoutGetFrameImage(page) == WrenWindowViewImage(CgDisplaySurface()))
            LayoutSetFrameImage(page, nullptr);
    if (e.started) PageApiShutdown(CgCurrentLayout());
    CgSetCurrentLayout(nullptr);
    // 10, 11.
    UnregisterClassA("Q_CHARGEN", static_cast<HINSTANCE>(e.hostInstance));
    if (h.closeSampleCache) h.closeSampleCache();
    CgFrameHandoverClear();
    e.editorReady = 0;
    CgHostCommands().activeFlag = 0;
    e.started = 0;
}

void* CgGetAccelerators(CgAcceleratorRecord* record) {
    EngineWindowState& e = CgEngine();
    if (!e.accelerators)
        e.accelerators = LoadAcceleratorsA(static_cast<HINSTANCE>(CgModuleInstance()), "QCG_ACCEL");
    if (record) {
        record->window = e.specsTabWindow;
        record->accelerators = e.accelerators;
        record->instance = CgModuleInstance();
    }
    return e.accelerators;
}

}  // extern "C"
