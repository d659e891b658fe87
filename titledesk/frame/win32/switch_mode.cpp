// CTitlerApp's mode switch over the main frame: the old mode's bars hidden and told,
// the new mode's shown and docked, its document opened when it has none, its view
// activated, and the page engine, the components and the scrap book told.
#include "app/win32/app_state.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/main_frame.h"
#include "hwb32.h"
#include "job/job_action.h"
#include "job/job_operations.h"
#include "tesselbridge.h"

#include <initializer_list>

namespace {

// Set while a switch is in progress. Sending commands to bars and activating views can bring
// another switch request back in; the second one is dropped.
bool g_switchRunning = false;

// Clears the flag on every way out of switchMode, including its early returns.
struct SwitchGuard {
    SwitchGuard() { g_switchRunning = true; }
    ~SwitchGuard() { g_switchRunning = false; }
};

CObject* modeBarObject(int mode) {
    int row = ModeRow(mode);
    return row < 0 ? nullptr : g_modeBars[row];
}

// The host toolbar button of a mode (CG, FX, frame grab, logo), -1 for none.
int modeButtonIndex(CMainFrame* f, int mode) {
    switch (mode) {
    case 0: return f->m_nIndex128;
    case 2: return f->m_nIndex132;
    case 6: return f->m_nIndex135;
    // The frame grab button has no cached index: it is looked up by command 134, and only once the
    // toolbar has a window.
    case 5: return f->m_wndHostToolBar.m_hWnd ? f->m_wndHostToolBar.CommandToIndex(134) : -1;
    default: return -1;
    }
}

bool childFramesMaximised() { return theAppState.m_nChildShowCommand == int(SC_MAXIMIZE); }

// Asks the frame window around the view, whereas childFramesMaximised reads the application's
// stored show command; the two can differ, and enterMode acts on the difference.
bool viewShownMaximised(CView* view) {
    CWnd* parent = view ? view->GetParent() : nullptr;
    return parent && ::IsZoomed(parent->m_hWnd);
}

// A floating bar still has a dock bar, the one of its mini frame, so the pointer alone would not
// tell.
bool isDocked(CControlBar* bar) { return bar && bar->m_pDockBar && !bar->IsFloating(); }

// A mode bar's first place: right of the CG bar when it is docked, else right of the
// program channel bar, else docked by itself at the bottom.
void firstPlace(CMainFrame* f, UINT barId) {
    CControlBar* bar = f->Bar(barId);
    if (!bar) return;
    if (isDocked(f->Bar(501))) f->DockControlBarLeftOf(bar, f->Bar(501));
    else if (isDocked(f->Bar(11051))) f->DockControlBarLeftOf(bar, f->Bar(11051));
    else f->DockBarById(barId, AFX_IDW_DOCKBAR_BOTTOM);
}

void hide(CMainFrame* f, std::initializer_list<UINT> ids) {
    for (UINT id : ids) f->ShowBar(id, FALSE);
}
void show(CMainFrame* f, std::initializer_list<UINT> ids) {
    for (UINT id : ids) f->ShowBar(id, TRUE);
}

// Commands go out around the hiding of the bars: modes 0 and 2 get 999 before it and 860 after it,
// mode 5 gets 8005 and 860 after it, mode 6 only 860. enterMode sends 861 to modes 0, 2 and 6 on
// the way back in.
void leaveMode(CMainFrame* f, int oldMode, int newMode, CJobAction* page) {
    switch (oldMode) {
    case 0:
        if (g_modeBars[0]) SendPageEngineCommand(999, page ? 0 : 1);
        if (g_modeBars[1] && newMode == 1 && page) page->ReadFromEditor(1);
        hide(f, {506, 501, 21026});
        if (g_modeBars[0]) SendPageEngineCommand(860, 0);
        break;
    case 2:
        if (!g_bPageEngineShutDown && CurrentPageEventType() == 4) FxDialogCommand(WM_COMMAND, 999, 0);
        hide(f, {11065, 11064, 11066});
        if (g_modeBars[2]) FxDialogCommand(WM_COMMAND, 860, 0);
        break;
    case 5:
        hide(f, {11043});
        if (g_modeBars[5] && g_pfnFrameGrabDialogCommand) {
            g_pfnFrameGrabDialogCommand(8005);
            g_pfnFrameGrabDialogCommand(860);
        }
        break;
    case 6:
        hide(f, {11040, 11041});
        if (g_modeBars[6])
            if (CControlBar* logo = f->Bar(11040)) EMB_Dlg(logo->m_hWnd, WM_COMMAND, 860, 0);
        break;
    default:
        break;
    }
}

// Entering: answers whether the bars were docked and arranged here.
bool enterMode(CTitlerApp& app, CMainFrame* f, int mode, int open) {
    bool arranged = false;
    CView* view = ModeView(mode);
    switch (mode) {
    case 0:
        if (g_modeBars[0]) SendPageEngineCommand(861, 0);
        f->DockBarById(11051, AFX_IDW_DOCKBAR_BOTTOM);
        show(f, {506, 21026, 501});
        // Posted rather than sent, so it is handled when messages are next pumped and not in the
        // middle of the docking below.
        if (g_modeBars[0]) f->PostMessage(WM_COMMAND, 997, 0x21);
        if (open && view) {
            if (childFramesMaximised()) {
                CControlBar* grab = f->Bar(11043);
                if (grab) grab->SendMessage(WM_SETREDRAW, FALSE);
                f->DockModeBar();
                f->ArrangeModeBars();
                arranged = true;
                if (grab) grab->SendMessage(WM_SETREDRAW, TRUE);
                if (!viewShownMaximised(view)) {
                    app.MaximizeModeFrame(view);
                    view->Invalidate();
                }
            }
            f->SetFrameTitle(1);
        }
        break;
    case 2:
        if (g_modeBars[2]) {
            FxDialogCommand(WM_COMMAND, 861, 0);
            FxDialogCommand(WM_COMMAND, 997, 0);
        }
        // No view yet means the mode's first entry or a closed frame, so the bars get a starting
        // place; with a view this placing is skipped.
        if (!view) {
            firstPlace(f, 11065);
            f->DockBarById(11066, AFX_IDW_DOCKBAR_RIGHT);
        }
        f->DockBarById(11051, AFX_IDW_DOCKBAR_BOTTOM);
        show(f, {11065, 11066});
        f->DockModeBar();
        f->ArrangeModeBars();
        arranged = true;
        if (open && view) {
            if (childFramesMaximised() && !viewShownMaximised(view)) {
                f->DockModeBar();
                f->ArrangeModeBars();
            }
            view->Invalidate();
        }
        break;
    case 5:
        if (!view) firstPlace(f, 11043);
        f->DockBarById(11051, AFX_IDW_DOCKBAR_BOTTOM);
        show(f, {11043});
        if (open && view && childFramesMaximised() && !viewShownMaximised(view)) {
            f->DockModeBar();
            f->ArrangeModeBars();
            arranged = true;
        }
        break;
    case 6:
        if (g_modeBars[6])
            if (CControlBar* logo = f->Bar(11040)) EMB_Dlg(logo->m_hWnd, WM_COMMAND, 861, 0);
        if (!view) {
            firstPlace(f, 11040);
            f->DockBarById(11041, AFX_IDW_DOCKBAR_RIGHT);
        }
        f->DockBarById(11051, AFX_IDW_DOCKBAR_BOTTOM);
        show(f, {11040, 11041});
        if (CControlBar* panel = f->Bar(11055))
            if (!panel->IsFloating()) f->DockBarById(11055, AFX_IDW_DOCKBAR_RIGHT);
        if (open && view && childFramesMaximised()) {
            f->DockModeBar();
            f->ArrangeModeBars();
            arranged = true;
            app.MaximizeModeFrame(view);
            app.MaximizeModeFrame(view);
            view->Invalidate();
        }
        break;
    default:
        break;
    }
    return arranged;
}

// Opens the mode's document through its template; true when one was opened.
bool openModeDocument(CTitlerApp& app, CMainFrame* f, int mode) {
    // The mode's template by its resource id: the list holds only the templates whose
    // classes the program has, so a place in it cannot be counted on.
    UINT id = ModeTemplate(mode);
    // Modes without a template open nothing, and neither do modes with a live view, so an existing
    // view is not doubled here.
    if (!id || ModeView(mode)) return false;
    CDocTemplate* t = nullptr;
    for (POSITION pos = app.GetFirstDocTemplatePosition(); pos && !t;)
        if (CDocTemplate* c = app.GetNextDocTemplate(pos); c && c->m_nIDResource == id) t = c;
    if (!t) return false;
    f->DockModeBar();
    f->ArrangeModeBars();
    t->OpenDocumentFile(nullptr, TRUE);
    f->SetFrameTitle(0);
    return true;
}

// Runs after openModeDocument and asks for the view again, because that call may just have created
// it. The accelerators are switched along with the view.
void activateMode(CTitlerApp& app, CMainFrame* f, int mode, bool opened, bool viewMaximisedInStep6) {
    CView* view = ModeView(mode);
    switch (mode) {
    case 0:
        if (g_modeBars[0] || view) {
            if (!viewMaximisedInStep6) app.ActivateModeView(view);
            f->SetFrameTitle(1);
        }
        f->ActivateModeAccelerators(g_modeBars[0], 128, 0);
        // Sent only when this switch opened the document; enterMode has already posted 997 with
        // 0x21 for mode 0 whenever its bar exists.
        if (opened && g_modeBars[0]) SendPageEngineCommand(997, 0);
        break;
    case 1:
        app.ActivateModeView(view);
        f->SetFrameTitle(1);
        f->ActivateModeAccelerators(g_modeBars[1], 130, 1);
        f->PostMessage(WM_COMMAND, 5804, 0);
        f->m_bEditFromRunPanel = 0;
        break;
    case 2:
        app.ActivateModeView(view);
        f->SetFrameTitle(1);
        f->ActivateModeAccelerators(g_modeBars[2], 128, 2);
        break;
    case 5:
        app.ActivateModeView(view);
        f->SetFrameTitle(1);
        f->ActivateModeAccelerators(g_modeBars[5], 134, 5);
        break;
    case 6:
        app.ActivateModeView(view);
        f->SetFrameTitle(1);
        if (childFramesMaximised()) f->PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        else if (view && view->GetParent()) view->GetParent()->BringWindowToTop();
        f->ActivateModeAccelerators(g_modeBars[6], 135, 6);
        break;
    default:
        break;
    }
}

void switchMode(CTitlerApp& app, int mode, int open) {
    if (g_switchRunning) return;  // 1
    SwitchGuard guard;
    CMainFrame* f = g_pMainFrame;
    // Mode 5 is refused for video processor version 5200. The refusal comes before any mode state
    // is touched, so the old mode stays in force.
    if (mode == 5 && theAppState.m_nVideoProcessorVersion == 5200) {  // 2
        if (f) f->SetHostButtonState(modeButtonIndex(f, 5), false, false);
        ::MessageBeep(MB_OK);
        return;
    }
    // 3: the mode in force changes nothing, unless its view's frame was closed
    // (destroyed) meanwhile and an open is asked: then the view opens again.
    const bool reopen = open && f && ModeTemplate(mode) && !ModeView(mode);
    // A plain repeat only sets the button again. Example, given a template for mode 2: asking for
    // mode 2 while in mode 2 returns here if its view lives or open is 0, and runs the whole
    // switch if the view is gone and open is 1.
    if (mode == app.m_nPreviousSwitchMode && !reopen) {
        if (f) f->SetHostButtonState(modeButtonIndex(f, mode), true, true);
        return;
    }
    // Before the main frame exists only the mode numbers are recorded; there are no bars to move.
    if (!f) {
        app.m_nPreviousSwitchMode = theAppState.m_nMode = mode;
        return;
    }
    const int oldMode = theAppState.m_nMode;
    // Placement and visibility are saved before leaveMode hides the bars; read later, the old
    // mode's own bars would count as hidden.
    f->SaveModeBarPlacement();  // 4.1
    if (int row = ModeRow(oldMode); row >= 0 && modeBarObject(oldMode))  // 4.2: modes without a row have no bars
        for (int c = 0; c < kModeBarsPerRow; ++c)
            if (CControlBar* bar = f->m_modeBars[row][c] ? f->Bar(f->m_modeBars[row][c]) : nullptr)
                f->m_modeBarVisible[row][c] = CMainFrame::IsBarVisible(bar) ? 1 : 0;
    // The page is taken while the old mode is still in force, because leaveMode needs it to choose
    // its 999 parameter and to read the editor.
    CJobAction* page = FrameTakePage();  // 4.3
    leaveMode(f, oldMode, mode, page);  // 4.4
    // Both numbers change only after the old mode was left, and before enterMode, so anything
    // called from there on sees the new mode.
    app.m_nPreviousSwitchMode = theAppState.m_nMode = mode;  // 4.5
    const bool viewWasThere = ModeView(mode) != nullptr;
    bool arranged = enterMode(app, f, mode, open);  // 4.6
    // True when enterMode took its maximised path for mode 0, so activateMode leaves out
    // ActivateModeView there. The view is sampled before enterMode, so one opened later by
    // openModeDocument does not count.
    const bool maximisedInStep6 = mode == 0 && open && viewWasThere && childFramesMaximised();
    f->DockModeBar();  // 4.7
    f->ArrangeModeBars();
    arranged = true;
    bool opened = open && openModeDocument(app, f, mode);  // 4.8
    activateMode(app, f, mode, opened, maximisedInStep6);  // 4.9
    if (!arranged) {  // 4.10
        f->DockModeBar();
        f->ArrangeModeBars();
    }
    // The restore runs after the docking steps, so saved placements have the last word on the
    // bars.
    f->RestoreModeBarPlacement();  // 4.11
    SB_CurType(mode == 0 ? 2 : -1);  // 4.12
    f->FocusModeView();  // 4.13
}

}  // namespace

void InstallModeSwitch() { g_pfnSwitchMode = switchMode; }
