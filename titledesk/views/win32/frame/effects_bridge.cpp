// The host callbacks handed to the page engine and the component bridge, the two
// one-line doors to the components' dialog procedures and the event type of a page.
#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "frame/win32/main_frame.h"
#include "job/host_table.h"
#include "job/job_action.h"
#include "job/job_records.h"
#include "views/host_view_rules.h"
#include "views/win32/frame/engine_services.h"

int32_t g_bEffectsLibrariesStarted = 0;
void* g_pPendingPictureRequest = nullptr;
int32_t g_bPictureRequestBusy = 0;

namespace {

int32_t g_bSettingEventType = 0;

template <class T>
void* Slot(T fn)
{
    return reinterpret_cast<void*>(fn);
}

// The stored page record of a page line, with its size; null for other lines and
// for a page line that holds none.
uint8_t* StoredPage(CJobAction* action, size_t* size)
{
    if (!action || action->m_kind != 14 || !action->m_mainBlock)
        return nullptr;
    *size = JobHeapSize(action->m_mainBlock);
    return static_cast<uint8_t*>(action->m_mainBlock);
}

}  // namespace

int32_t MainFrameLibraryRequest(void* request)
{
    CMainFrame* frame = g_pMainFrame;
    if (!frame || !frame->m_hWnd)
        return 0;
    g_pPendingPictureRequest = request;
    g_bPictureRequestBusy = 1;
    const BOOL result = frame->OnCommand(995, reinterpret_cast<LPARAM>(request));
    g_bPictureRequestBusy = 0;
    g_pPendingPictureRequest = nullptr;
    return result;
}

int32_t CopyProductString(char* buffer, int32_t maximum)
{
    if (!buffer || maximum <= 0)
        return 0;
    const char* product = GetProductString();
    const size_t length = std::strlen(product);
    const int32_t n = length < size_t(maximum) ? int32_t(length) : maximum;
    std::memcpy(buffer, product, size_t(n));
    return n;
}

void InitEffectsLibraries()
{
    if (g_bEffectsLibrariesStarted)
        return;
    g_bEffectsLibrariesStarted = 1;
    const uint32_t flags = BridgeFlags(theAppState.m_nHostType);
    HWND mainWindow = g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr;
    HINSTANCE instance = AfxGetInstanceHandle();
    HostCallbackTable engine{};
    BridgeHostTable bridge{};
    HostCallbackTableGet(mainWindow, instance, flags, &engine, &bridge);
    // Slots 7 and 8 of the engine are the program's own: the picture request through
    // the main frame and the product string.
    PageEngineEntries& e = EngineEntries();
    if (e.setHostCallbacks)
        e.setHostCallbacks(engine.hostWindow, engine.hostValue, Slot(engine.notify), Slot(engine.snapshot),
                           Slot(engine.handOver), Slot(engine.string), Slot(engine.fetch), Slot(engine.release),
                           Slot(MainFrameLibraryRequest), Slot(CopyProductString), 0);
    BridgeEntries& b = BridgeEntryTable();
    for (BridgeEntries::InitFn init : {b.initDve, b.initFx})
        if (init)
            init(mainWindow, instance, Slot(bridge.jobCommand), Slot(bridge.jobRequestVa), Slot(bridge.putActionData),
                 Slot(bridge.queryActionData), Slot(bridge.getActionData), Slot(bridge.release),
                 Slot(bridge.jobRequest), flags);
}

void CloseEffectsLibraries()
{
    if (EngineEntries().releaseCustomControls)
        EngineEntries().releaseCustomControls();
    BridgeEntries& b = BridgeEntryTable();
    if (b.closeDve)
        b.closeDve();
    if (b.closeFx)
        b.closeFx();
}

LRESULT FxDialogCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    BridgeEntries& b = BridgeEntryTable();
    return b.fxDlg ? b.fxDlg(window, message, wParam, lParam) : 0;
}

LRESULT EffectsDialogCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    BridgeEntries& b = BridgeEntryTable();
    return b.dveDlg ? b.dveDlg(window, message, wParam, lParam) : 0;
}

void SetPageEventType(CJobAction* action, int type)
{
    if (g_bSettingEventType)
        return;
    g_bSettingEventType = 1;
    PageEngineEntries& e = EngineEntries();
    size_t size = 0;
    uint8_t* page = StoredPage(action, &size);
    if (action && page)
        action->m_pageEventType = int16_t(type);  // the line's stored type follows its page
    if (g_nEditorLimitType < 0) {
        // A line without a page record has none to set.
        if (e.setEventType && (!action || page))
            e.setEventType(page, type);
    } else if (!e.getEventType || e.getEventType(nullptr) != type) {
        if (action && g_pMainFrame && g_pMainFrame->m_hWnd) {
            // Only a line with a stored page has the two fields to write.
            if (page && size >= kPageTypeOffset + 2) {
                const bool cg = theAppState.m_nMode == 0;
                if (cg)
                    SendPageEngineCommand(nullptr, WM_COMMAND, 999, 0);
                RewritePageEventType(page, size, type);
                action->MainBlockChanged();
                if (cg) {
                    SendPageEngineCommand(nullptr, WM_COMMAND, 997, 0);
                    SendPageEngineCommand(nullptr, WM_COMMAND, 999, 0);
                }
            }
        } else if (e.setEventType) {
            e.setEventType(nullptr, type);
        }
    }
    if (g_pMainFrame && g_pMainFrame->TitleTypeList().m_hWnd)
        g_pMainFrame->TitleTypeList().SendMessage(CB_SETCURSEL, WPARAM(type), 0);
    g_bSettingEventType = 0;
}
