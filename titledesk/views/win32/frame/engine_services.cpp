/*
 * Carries commands from the frame, the host link and the job model to the page engine and, for
 * mode 2, to the FX component. InstallEngineServices plants the callbacks, and those that send
 * commands end in SendPageEngineCommand or FxDialogCommand. SendPageEngineCommand does its own
 * work for some command numbers, passes the message on through Deliver, then brings the page's
 * event type and the FX component up to date. Engine entries may be null, so they are checked
 * before each call made here.
 */
#include "views/win32/frame/engine_services.h"

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "hostlink/win32/host_link.h"
#include "job/job_action.h"
#include "job/job_host.h"
#include "views/host_view_rules.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/ordinal_entries.h"

int32_t g_bFirstRefreshPending = 1;
int32_t g_bPageSavedToFile = 0;
int32_t g_nEditorLimitType = -1;

namespace {

void FillEngineEntries(PageEngineEntries& e)
{
    // Each ordinal is paired by hand with the field whose signature its function must have. A
    // wrong pair would still be called, but with the wrong arguments.
    ResolveOrdinals("pagecore.dll", {{1, &e.messageProc}, {2, &e.initialize}, {4, &e.createQuickEdit},
                                     {10, &e.setHostCallbacks}, {11, &e.releaseCustomControls}, {12, &e.specsTab},
                                     {30, &e.setEventType}, {31, &e.getEventType}});
}

void FillBridgeEntries(BridgeEntries& e)
{
    ResolveOrdinals("tesselbridge.dll", {{10, &e.initFx}, {11, &e.closeFx}, {14, &e.fxDlg}, {31, &e.initDve},
                                         {32, &e.closeDve}, {35, &e.dveDlg}});
}

// Without a main frame this is false, so commands still go through before the frame exists.
bool MainFrameClosing() { return g_pMainFrame && g_pMainFrame->m_bClosed; }

HWND EditorBarWindow(int mode)
{
    // Valid slots run from 0 to kModeSlots - 1; a mode outside them, an empty slot or an object
    // that is not a window gives null. The slots hold plain CObject pointers, so the class check
    // has to come before the cast.
    CObject* entry = mode >= 0 && mode < kModeSlots ? g_modeBars[mode] : nullptr;
    return entry && entry->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(entry)->m_hWnd : nullptr;
}

// The line carries an effect when it names one.
bool CarriesEffect(const CJobAction* line) { return line && line->m_effectReference[0]; }

// The FX component is told with the current mode reading 2 for the call.
void TellFxComponent(UINT id)
{
    // A mode set during the call is overwritten by the saved one: with mode 5 current, the
    // component sees 2 and the program is back at 5 afterwards.
    const int32_t mode = theAppState.m_nMode;
    theAppState.m_nMode = 2;
    FxDialogCommand(EditorBarWindow(2), WM_COMMAND, id, 0);
    theAppState.m_nMode = mode;
}

LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam)
{
    PageEngineEntries& engine = EngineEntries();
    if (!engine.messageProc)
        return 0;
    if (CCGEditorBar* bar = CGEditorBar())
        return engine.messageProc(bar->m_hWnd, message, wParam, lParam);
    // Before the editor bar exists commands and show notices have no panel to act on.
    if (message == WM_COMMAND || message == WM_SHOWWINDOW)
        return 0;
    // Other messages still reach the engine without the bar, with a null window.
    return engine.messageProc(nullptr, message, wParam, lParam);
}

}  // namespace

HWND EffectsWindow() { return EditorBarWindow(2); }

PageEngineEntries& EngineEntries()
{
    static OrdinalTable<PageEngineEntries> table(FillEngineEntries);
    return table.get();
}

BridgeEntries& BridgeEntryTable()
{
    static OrdinalTable<BridgeEntries> table(FillBridgeEntries);
    return table.get();
}

LRESULT SendPageEngineCommand(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (MainFrameClosing())
        return 0;
    switch (wParam) {
    case 889:
        // A zero lParam is completed here and skips Deliver, which would drop a WM_COMMAND while
        // there is no editor bar. The answer is 1 even when the engine has no procedure. Any other
        // lParam goes the normal way.
        if (lParam == 0) {
            LoadBackgroundPattern(0);
            g_bNoHostBackground = 1;
            if (EngineEntries().messageProc)
                EngineEntries().messageProc(nullptr, WM_COMMAND, 889, 0);
            return 1;
        }
        g_bNoHostBackground = 0;
        break;
    case 894:
        if (g_settings.relaunch)
            return 0;
        break;
    case 900:
        // The flag is set and the online folder renamed before the engine sees the command.
        g_bPageSavedToFile = 1;
        if (SaveAsFileRenamesOnlineFolder(theAppState.m_nHostType) && JobHostInstalled())
            Job().RenameOnlineFilesDir();
        break;
    case 997:
        // The first 997 reaches the engine with lParam -3 in place of the caller's value; later
        // ones keep theirs. The flag is cleared before delivery, so a 997 sent from inside that
        // delivery already counts as a later one.
        if (g_bFirstRefreshPending) {
            g_bFirstRefreshPending = 0;
            lParam = -3;
        }
        break;
    default: break;
    }
    const LRESULT result = Deliver(message, wParam, lParam);
    if (wParam == 997) {
        CJobAction* take = FrameTakePage();
        // Type 0 is a limit too; a negative value means there is none.
        if (g_nEditorLimitType >= 0)
            SetPageEventType(take, g_nEditorLimitType);
        // An effect on the page is reason enough even without an FX bar; the component is then
        // called with a null window.
        if (g_modeBars[2] || CarriesEffect(take))
            TellFxComponent(997);
    } else if (wParam == 999 && g_modeBars[2]) {
        TellFxComponent(999);
    }
    return result;
}

HWND CreateInPlaceQuickEdit(HWND parent)
{
    if (!parent || !::IsWindow(parent))
        return nullptr;
    // This comes before the entry is checked, so the effects libraries are started even when the
    // engine turns out to have no quick edit.
    InitEffectsLibraries();
    PageEngineEntries& engine = EngineEntries();
    if (!engine.createQuickEdit)
        return nullptr;
    // The dialog is created under the main frame and moved afterwards. SetParent does not change
    // WS_POPUP or WS_CHILD itself, so the style is switched before the parent.
    HWND dialog = static_cast<HWND>(
        engine.createQuickEdit(AfxGetInstanceHandle(), g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr));
    if (!dialog)
        return nullptr;
    // A child of the host's window from now on (the template makes a pop-up).
    const LONG_PTR style = ::GetWindowLongPtrA(dialog, GWL_STYLE);
    ::SetWindowLongPtrA(dialog, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | WS_CHILD);
    ::SetParent(dialog, parent);
    ::ShowWindow(dialog, SW_SHOW);
    return dialog;
}

void InstallEngineServices()
{
    g_hostLinkSeams.createInPlaceQuickEdit = CreateInPlaceQuickEdit;
    g_pfnSendPageEngineCommand = [](UINT id, LPARAM lParam) -> LRESULT {
        return SendPageEngineCommand(nullptr, WM_COMMAND, id, lParam);
    };
    g_pfnFxDialogCommand = [](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return FxDialogCommand(EditorBarWindow(2), message, wParam, lParam);
    };
    g_pfnInitEffectsLibraries = InitEffectsLibraries;
    g_pfnCloseEffectsLibraries = CloseEffectsLibraries;
    // The engine counts as running when the editor bar exists, holds an engine view and shutdown
    // has not begun.
    g_pfnPageEngineRuns = []() -> int {
        CCGEditorBar* bar = CGEditorBar();
        return bar && bar->m_hEngineView && !g_bPageEngineShutDown ? 1 : 0;
    };
    g_jobSendPageEngineCommand = [](void* window, unsigned message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        return SendPageEngineCommand(static_cast<HWND>(window), message, wParam, lParam);
    };
    g_frameHooks.startPageEngine = [](CMainFrame* frame) {
        // The host dialog's message filter starts the engine when it sees a message.
        if (frame && frame->m_pPageEngineHostDlg && frame->m_pPageEngineHostDlg->m_hWnd) {
            // A zeroed MSG is WM_NULL for no window, so the filter gets a message that carries no
            // input.
            MSG empty{};
            frame->m_pPageEngineHostDlg->PreTranslateMessage(&empty);
        }
    };
}
