/*
 * Keeps each mode's MDI child frame at its remembered place and show state, and ties it to the
 * engine or component window in its view. A position change arrives in OnWindowPosChanging, passes
 * the class's beforeTracking hook, which may alter it, and then reaches trackPlacement, which
 * writes the settings. A system command goes through OnSysCommand, which updates the frame's last
 * command, the shared show state and the view's copy, runs the default handling and then adjusts
 * the sibling views. The show state belongs to the application, so maximising one frame makes
 * frames created later open maximised. It is read from the settings only under the "LayoutView"
 * key, which the CG frame loads before its own creation.
 */
#include "views/win32/frame/child_frames.h"

#include <stdio.h>
#include <string.h>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include "store.h"
#include "tundra32_dialogs.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/component_entries.h"
#include "views/win32/frame/component_views.h"
#include "views/win32/frame/engine_services.h"

RECT g_frameGrabRect = {};

namespace {

// The last command the sibling synchronisation saw.
int g_lastSyncedState = -1;
// One erase counter per frame class but the CG frame: each erases once.
int g_rollErase = 1, g_dveErase = 1, g_storeErase = 1, g_frameErase = 1, g_logoErase = 1;

// Holds the SC_ value of the last minimise, maximise or restore of a child frame, or 0 while there
// is none. The reference lets callers write the application-wide value directly.
int& maximisedState() { return theAppState.m_nChildShowCommand; }
bool maximised() { return maximisedState() == int(SC_MAXIMIZE); }
int metric(int index) { return ::GetSystemMetrics(index); }

// The view keeps its own copy of the frame's command, so that code which only knows the mode can
// ask for it through ViewSysCommand. Views of other classes are left alone.
void setViewSysCommand(int mode, UINT command)
{
    CView* view = ModeView(mode);
    if (auto* cg = dynamic_cast<CGView*>(view))
        cg->m_nLastSysCommand = command;
    else if (auto* component = dynamic_cast<CComponentView*>(view))
        component->m_nLastSysCommand = command;
}

HWND editorWindow(int mode)
{
    CCGEditorBar* bar = EditorBarOfMode(mode);
    return bar ? bar->m_hEngineView : nullptr;
}

// The engine or component window of a view moved to (0, 0) with the client size of
// the view's frame.
void fitToFrame(int mode)
{
    CView* view = ModeView(mode);
    HWND window = editorWindow(mode);
    if (!view || !view->m_hWnd || !window)
        return;
    // The rectangle is the client area of the view's parent, not of the view, so the window gets
    // the right size even when the view itself has not been resized yet.
    RECT client{};
    if (HWND frame = ::GetParent(view->m_hWnd))
        ::GetClientRect(frame, &client);
    ::MoveWindow(window, 0, 0, client.right, client.bottom, TRUE);
}

void switchToCg()
{
    if (auto* app = dynamic_cast<CTitlerApp*>(AfxGetApp()))
        app->SwitchMode(0, 1);
}

// Does nothing for a mode outside 0 to kModeSlots - 1 or for an empty slot, so a second call for
// the same mode is harmless.
void deleteEditorBar(int mode)
{
    if (mode < 0 || mode >= kModeSlots || !g_modeBars[mode])
        return;
    CObject* entry = g_modeBars[mode];
    // The slot is cleared before the delete, so code that reads it while the destructor runs finds
    // null and not a half-destroyed object.
    g_modeBars[mode] = nullptr;
    delete entry;
}

intptr_t openSettings() { return TundraSettingsOpen("velmor.ini", "Preferences"); }

bool g_savingMaximised = false;  // the nested "LayoutView" write runs once

}  // namespace

UINT ViewSysCommand(int mode)
{
    CView* view = ModeView(mode);
    if (auto* cg = dynamic_cast<CGView*>(view))
        return cg->m_nLastSysCommand;
    if (auto* component = dynamic_cast<CComponentView*>(view))
        return component->m_nLastSysCommand;
    return 0;
}

void SaveFramePlacement(const char* key, CWnd*, const FramePlacementValues* placement)
{
    // The longest suffix, "maximized", has 9 characters, so keys of up to 54 characters fit with
    // the terminator; snprintf would cut longer names short.
    char name[64];
    if (placement) {
        FramePlacementValues p;
        if (!PlacementToSave(*placement, &p))
            return;
        intptr_t s = openSettings();
        const struct {
            const char* suffix;
            int value;
        } values[] = {{"x", p.x}, {"y", p.y}, {"dx", p.dx}, {"dy", p.dy}};
        for (const auto& v : values) {
            snprintf(name, sizeof name, "%s%s", key, v.suffix);
            TundraSettingsPutInt(s, "Preferences", name, v.value);
        }
        TundraSettingsClose(s);
        return;
    }
    // A state of 0 means no command has been recorded or loaded, and writing it would overwrite
    // the value saved earlier.
    if (maximisedState() == 0)
        return;
    intptr_t s = openSettings();
    snprintf(name, sizeof name, "%smaximized", key);
    TundraSettingsPutInt(s, "Preferences", name, maximisedState());
    TundraSettingsClose(s);
    // The state is also written under "LayoutView", the one key it is loaded from. Saving for
    // "RollView" writes RollViewmaximized, then the nested call writes LayoutViewmaximized, and
    // the flag stops that call from nesting again. The settings are closed first because the
    // nested call opens the same file.
    if (!g_savingMaximised) {
        g_savingMaximised = true;
        SaveFramePlacement("LayoutView", nullptr, nullptr);
        g_savingMaximised = false;
    }
}

void LoadFramePlacement(const char* key, FramePlacementValues* placement)
{
    char name[64];
    intptr_t s = openSettings();
    // The two arrays run in parallel, so their order must match. A value absent from the settings
    // is read as 0.
    int* fields[] = {&placement->x, &placement->y, &placement->dx, &placement->dy};
    const char* suffixes[] = {"x", "y", "dx", "dy"};
    for (int i = 0; i < 4; ++i) {
        snprintf(name, sizeof name, "%s%s", key, suffixes[i]);
        *fields[i] = TundraSettingsGetInt(s, "Preferences", name, 0);
    }
    // Only this key changes the shared show state; loading the place of another frame leaves it as
    // it is.
    if (strcmp(key, "LayoutView") == 0)
        maximisedState() = TundraSettingsGetInt(s, "Preferences", "LayoutViewmaximized", 0);
    TundraSettingsClose(s);
    // Without a main frame window the rectangle stays all zero, and the validation works against
    // that empty area.
    RECT free{};
    if (g_pMainFrame && g_pMainFrame->m_hWnd)
        g_pMainFrame->GetFreeClientRect(&free);
    *placement = ValidatePlacement(*placement, free.left, free.top, free.right, free.bottom);
}

// Only the CG view (mode 0) and the frame grab view (mode 5) are followed, and the calling mode is
// skipped because its own frame has just handled the command.
void SyncSiblingEngineWindows(UINT command, int callerMode, LPARAM lParam)
{
    const int state = maximisedState();
    // Commands that leave the show state as it was, such as a move, or a second maximise in a row,
    // end here. The initial -1 equals no state, so the first command gets through.
    if (state == g_lastSyncedState)
        return;
    if (command == SC_MINIMIZE) {
        if (callerMode != 0)
            fitToFrame(0);
        if (callerMode != 5)
            fitToFrame(5);
    } else if (command == SC_RESTORE) {
        for (int mode : {0, 5}) {
            if (callerMode == mode)
                continue;
            CView* view = ModeView(mode);
            // Only a view whose last command was a maximise needs restoring. One that is already
            // restored or minimised keeps its state.
            if (!view || !view->m_hWnd || ViewSysCommand(mode) != SC_MAXIMIZE)
                continue;
            // Redrawing is off while the view handles the restore and comes back on before the
            // engine window is fitted, so the fitted window can be painted.
            view->SetRedraw(FALSE);
            view->SendMessage(WM_SYSCOMMAND, SC_RESTORE, lParam);
            view->SetRedraw(TRUE);
            fitToFrame(mode);
            if (mode == 5) {
                RECT client{};
                ::GetClientRect(::GetParent(view->m_hWnd), &client);
                view->MoveWindow(&client, TRUE);
            }
        }
    }
    // A maximise moves no sibling but is still recorded here, so that the restore which follows it
    // counts as a change.
    g_lastSyncedState = state;
}

// ---------------------------------------------------------------- the shared shape

BEGIN_MESSAGE_MAP(CModeChildFrame, CMDIChildWnd)
    ON_WM_SYSCOMMAND()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_ERASEBKGND()
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CModeChildFrame::CModeChildFrame(const char* key, int mode, UINT firstSysCommand)
    : m_nLastSysCommand(firstSysCommand), m_key(key), m_mode(mode)
{
}

// Until the window exists both rectangles stay empty. The global function of the same name needs
// the leading colons, because this member hides it.
void CModeChildFrame::AspectFitFrameSize(int* w, int* h)
{
    RECT own{}, parent{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &own);
    if (m_hWnd && ::GetParent(m_hWnd))
        ::GetClientRect(::GetParent(m_hWnd), &parent);
    ::AspectFitFrameSize(w, h, own, parent);
}

// Sets the style first, then a size fitted to the main frame's free area, and last the saved
// place, which therefore wins over the fitted size. usesSavedPlacement must come after the style,
// since the frame grab frame tests cs.style for WS_MAXIMIZE in it.
BOOL CModeChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (maximised()) {
        cs.style = 0x51CF8000;
        m_nLastSysCommand = SC_MAXIMIZE;
    } else {
        cs.style = 0x50CF8000;
    }
    if (fitsAtCreation() && g_pMainFrame && g_pMainFrame->m_hWnd) {
        // The layout is brought up to date first, because the free client area depends on where
        // the bars currently stand.
        g_pMainFrame->RecalcLayout();
        RECT free{};
        g_pMainFrame->GetFreeClientRect(&free);
        int w = g_settings.horzResolution, h = g_settings.vertResolution;
        ::AspectFitFrameSize(&w, &h, free, free);
        cs.cx = w;
        cs.cy = h;
    }
    if (usesSavedPlacement(cs)) {
        FramePlacementValues p;
        LoadFramePlacement(m_key, &p);
        if (!PlacementEmpty(p)) {
            adjustSavedPlacement(p);
            cs.x = p.x;
            cs.y = p.y;
            cs.cx = p.dx;
            cs.cy = p.dy;
            // With m_placement filled here, the first position change no longer counts as that of
            // a new frame, and trackPlacement does not load the place a second time.
            if (keepsLoadedPlacement())
                m_placement = p;
        }
    }
    return CMDIChildWnd::PreCreateWindow(cs);
}

LRESULT CModeChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCLBUTTONDBLCLK) {
        // A caption double click never restores.
        PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        // The command is posted, so OnSysCommand handles it after this message has finished.
        // Returning 0 here keeps the default handling, which would toggle between maximised and
        // restored, from running.
        return 0;
    }
    return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

void CModeChildFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of the command itself, so they must be masked off before
    // comparing: 0xF032 becomes 0xF030, which is SC_MAXIMIZE.
    const UINT command = id & 0xFFF0;
    if (command == SC_CLOSE) {
        if (m_mode == 0)
            return;  // the CG frame stays
        // A normal frame is hidden before the switch to the CG mode and a zoomed one after it. The
        // zoomed state is read once up front, because the switch may change it.
        const bool zoomed = ::IsZoomed(m_hWnd) != 0;
        if (!zoomed)
            ShowWindow(SW_HIDE);
        switchToCg();
        if (zoomed)
            ShowWindow(SW_HIDE);
        // This stops OnWindowPosChanging from tracking the hidden frame until another command
        // replaces it. The shared show state and the view's copy are left alone, so closing does
        // not change how other frames open.
        m_nLastSysCommand = SC_CLOSE;
        return;
    }
    onSysCommandExtra(command);
    if (command == SC_MINIMIZE) {
        m_nLastSysCommand = SC_MINIMIZE;
        // The minimised state is shared but not saved here, so the settings keep the last maximise
        // or restore.
        maximisedState() = SC_MINIMIZE;
    } else if (command == SC_MAXIMIZE || command == SC_RESTORE) {
        m_nLastSysCommand = command;
        maximisedState() = int(command);
        SaveFramePlacement("LayoutView", this, nullptr);
    }
    setViewSysCommand(m_mode, m_nLastSysCommand);
    // The state must be set before the default handling, because that moves the window and so
    // calls OnWindowPosChanging. With the new state in place, a maximised or minimised rectangle
    // is not recorded as the normal placement. The siblings come last, once this frame has its new
    // size.
    CMDIChildWnd::OnSysCommand(id, lParam);
    SyncSiblingEngineWindows(command, m_mode, lParam);
}

void CModeChildFrame::trackPlacement(WINDOWPOS* pos, bool withLoading)
{
    // While maximised only the state is saved. m_placement keeps the normal place, ready for a
    // later restore.
    if (maximised()) {
        SaveFramePlacement(m_key, this, nullptr);
        return;
    }
    // Parts the change leaves as they are come from the current place.
    RECT now{};
    ::GetWindowRect(m_hWnd, &now);
    // WINDOWPOS gives a child's position in its parent's client coordinates, while GetWindowRect
    // gives screen coordinates. With the parent's client origin at (100, 100), a 640 by 480 window
    // at screen (300, 200) becomes x 200, y 100. A resize to 800 by 600 with SWP_NOMOVE then gives
    // 200, 100, 800, 600.
    if (HWND parent = ::GetParent(m_hWnd))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
    FramePlacementValues next{pos->x, pos->y, pos->cx, pos->cy};
    if (pos->flags & SWP_NOMOVE) {
        next.x = now.left;
        next.y = now.top;
    }
    if (pos->flags & SWP_NOSIZE) {
        next.dx = now.right - now.left;
        next.dy = now.bottom - now.top;
    }
    // An unchanged placement ends here, so the settings file is not rewritten for messages that
    // only alter z-order or activation.
    const FramePlacementValues& r = m_placement;
    if (next.x == r.x && next.y == r.y && next.dx == r.dx && next.dy == r.dy)
        return;
    if (withLoading && PlacementEmpty(m_placement)) {
        FramePlacementValues loaded;
        LoadFramePlacement(m_key, &loaded);
        if (PlacementEmpty(loaded)) {
            m_placement = next;
            SaveFramePlacement(m_key, this, &m_placement);
        } else {
            // The first move of a new frame restores the saved place.
            m_placement = loaded;
            pos->x = loaded.x;
            pos->y = loaded.y;
            pos->cx = loaded.dx;
            pos->cy = loaded.dy;
            // Without clearing these flags Windows would ignore the position and size just filled
            // in.
            pos->flags &= ~UINT(SWP_NOMOVE | SWP_NOSIZE);
        }
        return;
    }
    if (!PlacementEmpty(next)) {
        m_placement = next;
        SaveFramePlacement(m_key, this, &m_placement);
    }
}

void CModeChildFrame::OnWindowPosChanging(WINDOWPOS* pos)
{
    // A minimised or closed frame is not tracked, and its beforeTracking hook is not called
    // either. The hook runs last in the condition because it may change pos, and both
    // trackPlacement and the base class must see the changed values.
    if (m_nLastSysCommand != SC_MINIMIZE && m_nLastSysCommand != SC_CLOSE && pos && beforeTracking(pos))
        trackPlacement(pos, true);
    CMDIChildWnd::OnWindowPosChanging(pos);
}

void CModeChildFrame::fillWorkspace(CDC* dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc->m_hDC, &client, ::GetSysColorBrush(COLOR_APPWORKSPACE));
}

BOOL CModeChildFrame::OnEraseBkgnd(CDC* dc)
{
    int* counter = eraseCounter();
    if (!counter)
        return CMDIChildWnd::OnEraseBkgnd(dc);
    // A counter of 1 allows one fill and then drops to 0. After that the background is left as it
    // is and FALSE is returned, unless erasesAnyway holds. The counters belong to the class and
    // not to a window, so a frame created later shares what is left.
    if (*counter || erasesAnyway()) {
        fillWorkspace(dc);
        if (*counter)
            --*counter;
        return TRUE;
    }
    return FALSE;
}

int CModeChildFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CMDIChildWnd::OnCreate(cs) == -1)
        return -1;
    onCreateExtra();
    return 0;
}

void CModeChildFrame::OnDestroy()
{
    onDestroyExtra();
    CMDIChildWnd::OnDestroy();
}

// Limits the window to the configured resolution, fits it to the aspect and keeps its top left
// corner. At a resolution of 720 by 486, a 900 by 400 window enters the fit as 720 by 400.
void CModeChildFrame::refit(bool captionRules)
{
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    HWND parent = ::GetParent(m_hWnd);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w > g_settings.horzResolution)
        w = g_settings.horzResolution;
    if (h > g_settings.vertResolution)
        h = g_settings.vertResolution;
    AspectFitFrameSize(&w, &h);
    // After a resize the frame is invalidated even if the fit leaves the size unchanged, as
    // MoveWindow alone might then repaint nothing. After a caption drag this is skipped.
    if (captionRules && !m_bCaptionDrag)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::MoveWindow(m_hWnd, r.left, r.top, w, h, TRUE);
}

// ---------------------------------------------------------------- CG

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

CChildFrame::CChildFrame() : CModeChildFrame("LayoutView", 0, SC_RESTORE) {}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    FramePlacementValues p;
    // Must run before the base class, which reads the show state to choose the style. The
    // placement itself is dropped, as the base class loads it again.
    LoadFramePlacement("LayoutView", &p);  // also loads the maximised state
    const BOOL made = CModeChildFrame::PreCreateWindow(cs);
    // Runs after the base class so that it replaces the style chosen there. The shared show state
    // is not changed.
    if (theAppState.m_nHostType == 20) {
        cs.style = 0x51448000;
        m_nLastSysCommand = SC_MAXIMIZE;
    }
    cs.lpszName = "CG Editor";
    return made;
}

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCLBUTTONDOWN:
        // The button press comes before WM_ENTERSIZEMOVE, so the flag is already known when the
        // drag starts. It separates moving by the caption from sizing by a border.
        m_bCaptionDrag = wParam == HTCAPTION;
        break;
    case WM_ENTERSIZEMOVE:
        if (g_pCurrentCGView)
            g_pCurrentCGView->m_bSizingEnabled = 0;
        g_bPaintingAllowed = 0;
        ::GetWindowRect(m_hWnd, &m_sizeMoveStart);
        break;
    case WM_EXITSIZEMOVE:
        if (g_pCurrentCGView)
            g_pCurrentCGView->m_bSizingEnabled = 1;
        // Painting is allowed again before the refit, so the resulting move can erase the
        // background. The drag flag is cleared only afterwards, because refit reads it.
        g_bPaintingAllowed = 1;
        refit(true);
        m_bCaptionDrag = false;
        break;
    case WM_PAINT:
        // While a border is dragged the frame paints only the workspace colour. BeginPaint and
        // EndPaint are needed even so, since they validate the region and stop WM_PAINT from being
        // sent again and again.
        if (g_pCurrentCGView && !g_pCurrentCGView->m_bSizingEnabled && !m_bCaptionDrag) {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_APPWORKSPACE));
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // This answers the message before the message map sees it, so the CG frame does not reach
        // OnEraseBkgnd and needs no erase counter.
        if (g_bPaintingAllowed) {
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_APPWORKSPACE));
            return 1;
        }
        return 0;
    default:
        break;
    }
    return CModeChildFrame::WindowProc(message, wParam, lParam);
}

void CChildFrame::onCreateExtra()
{
    // With FALSE this is the window's own copy of the menu, so the deletions affect this frame
    // only. Close goes because OnSysCommand ignores it for mode 0.
    HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
    if (!menu)
        return;
    ::DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
    if (theAppState.m_nHostType == 20)
        for (UINT id : {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_MOVE, SC_SIZE})
            ::DeleteMenu(menu, id, MF_BYCOMMAND);
    // Only the first separator is removed. The loop must stop there, as n and the positions after
    // i no longer match the menu.
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i)
        if (::GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) {
            ::DeleteMenu(menu, i, MF_BYPOSITION);
            break;
        }
}

void CChildFrame::onDestroyExtra() { deleteEditorBar(0); }

// ---------------------------------------------------------------- sequencer

IMPLEMENT_DYNCREATE(CChildRollFrame, CMDIChildWnd)

CChildRollFrame::CChildRollFrame() : CModeChildFrame("RollView", 1, SC_RESTORE) {}

// The saved height grows by two border heights when it is loaded: with a border of 1, 300 becomes
// 302.
void CChildRollFrame::adjustSavedPlacement(FramePlacementValues& p) { p.dy += 2 * metric(SM_CYBORDER); }

int* CChildRollFrame::eraseCounter() { return &g_rollErase; }

bool CChildRollFrame::beforeTracking(WINDOWPOS* pos)
{
    CRollMainDlg* pane = RollMainDlg();
    // The height is snapped before tracking, so the snapped value is the one saved. A control that
    // does not exist counts as height 0.
    if (ModeView(1) && pane && pane->m_hWnd && !maximised() && !(pos->flags & SWP_NOSIZE)) {
        auto height = [&](int id) {
            RECT r{};
            if (HWND control = ::GetDlgItem(pane->m_hWnd, id))
                ::GetWindowRect(control, &r);
            return int(r.bottom - r.top);
        };
        pos->cy = SnapRollFrameHeight(pos->cy, height(IDC_ROLL_HEADER), height(IDC_ROLL_FOOTER),
                                      metric(SM_CYCAPTION), metric(SM_CYFRAME), metric(SM_CYBORDER));
    }
    if (CRollEventBar* bar = RollEventBar())
        bar->SetPartialRepaint(false);
    return true;
}

void CChildRollFrame::onSysCommandExtra(UINT command)
{
    if (command == SC_MAXIMIZE || command == SC_MOVE || command == SC_SIZE || command == SC_MINIMIZE ||
        command == SC_RESTORE)
        if (CRollEventBar* bar = RollEventBar())
            bar->SetPartialRepaint(false);
}

void CChildRollFrame::onDestroyExtra()
{
    if (CGEditorBar())
        deleteEditorBar(1);
}

// ---------------------------------------------------------------- FX

IMPLEMENT_DYNCREATE(CDveChildFrame, CMDIChildWnd)

CDveChildFrame::CDveChildFrame() : CModeChildFrame("DveView", 2, SC_RESTORE) {}

int* CDveChildFrame::eraseCounter() { return &g_dveErase; }
bool CDveChildFrame::erasesAnyway() const { return ViewSysCommand(2) == SC_MAXIMIZE; }

LRESULT CDveChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERSIZEMOVE || message == WM_EXITSIZEMOVE) {
        // Sizing is switched off in the view for the length of the drag and on again at its end.
        // The FX window gets both messages too.
        if (auto* view = dynamic_cast<CComponentView*>(ModeView(2)))
            view->m_bSizingEnabled = message == WM_EXITSIZEMOVE;
        FxDialogCommand(editorWindow(2), message, wParam, lParam);
    }
    return CModeChildFrame::WindowProc(message, wParam, lParam);
}

void CDveChildFrame::onDestroyExtra()
{
    deleteEditorBar(2);
    if (ComponentEntryTable().fxExit)
        ComponentEntryTable().fxExit(0);
    theAppState.m_pFxView = nullptr;
}

// ---------------------------------------------------------------- store

IMPLEMENT_DYNCREATE(CStoreChildFrame, CMDIChildWnd)

CStoreChildFrame::CStoreChildFrame() : CModeChildFrame("StoreView", 3, 0)
{
    // Remembers that the frame starts maximised, so that beforeTracking can lay the view out once
    // when the frame gets its first real size.
    if (maximised())
        m_nCreationState = SC_MAXIMIZE;
}

int* CStoreChildFrame::eraseCounter() { return &g_storeErase; }

void CStoreChildFrame::relayoutStoreView()
{
    // The message carries 0 for width and height, so its receiver cannot take the new size from
    // it.
    if (CView* view = ModeView(3))
        if (view->m_hWnd)
            view->SendMessage(WM_SIZE, SIZE_RESTORED, 0);
}

namespace {
// The window size less the frame's borders, snapped by the store and the borders
// added back.
void snapStoreSize(int* w, int* h)
{
    // With frame 4, border 1 and caption 19 the margins are 10 and 29. A 650 by 509 window offers
    // 640 by 480 to the store; if that comes back as 600 by 480, the window becomes 610 by 509.
    const int bw = 2 * metric(SM_CXFRAME) + 2 * metric(SM_CXBORDER);
    const int bh = metric(SM_CYCAPTION) + 2 * metric(SM_CYFRAME) + 2 * metric(SM_CYBORDER);
    int cw = *w - bw, ch = *h - bh;
    StoreCalcSize(&cw, &ch);
    *w = cw + bw;
    *h = ch + bh;
}
}  // namespace

bool CStoreChildFrame::beforeTracking(WINDOWPOS* pos)
{
    if (!ModeView(3))
        return true;
    // A zero width or height is not a usable size and is neither snapped nor taken as the first
    // maximised size.
    const bool sized = !(pos->flags & SWP_NOSIZE) && pos->cx && pos->cy;
    if (!maximised() && sized) {
        snapStoreSize(&pos->cx, &pos->cy);
    } else if (maximised() && sized && m_nCreationState == SC_MAXIMIZE) {
        relayoutStoreView();
        // Ends the creation phase, so later position changes while maximised do not lay the view
        // out again.
        m_nCreationState = SC_RESTORE;
    }
    return true;
}

void CStoreChildFrame::onSysCommandExtra(UINT command)
{
    if (command == SC_MAXIMIZE)
        relayoutStoreView();
}

void CStoreChildFrame::onCreateExtra()
{
    SetWindowText("Digital Store");
    if (!ModeView(3))
        return;
    FramePlacementValues p;
    LoadFramePlacement(m_key, &p);
    // With no usable saved place, the window's current rectangle in parent coordinates is snapped
    // instead. The window moves only if snapping changes the size.
    if (PlacementEmpty(p)) {
        RECT r;
        ::GetWindowRect(m_hWnd, &r);
        ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&r), 2);
        p = {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
    }
    int w = p.dx, h = p.dy;
    snapStoreSize(&w, &h);
    if (w != p.dx || h != p.dy)
        ::MoveWindow(m_hWnd, p.x, p.y, w, h, TRUE);
}

void CStoreChildFrame::onDestroyExtra()
{
    deleteEditorBar(3);
}

// ---------------------------------------------------------------- frame grab

IMPLEMENT_DYNCREATE(CFrameChildFrame, CMDIChildWnd)

CFrameChildFrame::CFrameChildFrame() : CModeChildFrame("FrameView", 5, SC_RESTORE) {}

int* CFrameChildFrame::eraseCounter() { return &g_frameErase; }
bool CFrameChildFrame::erasesAnyway() const
{
    // Both copies are checked because they can differ: PreCreateWindow sets only the frame's, and
    // closing changes only the frame's, leaving the view's at SC_MAXIMIZE.
    return m_nLastSysCommand == SC_MAXIMIZE || ViewSysCommand(5) == SC_MAXIMIZE;
}

bool CFrameChildFrame::beforeTracking(WINDOWPOS* pos)
{
    const UINT still = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Matches only a change in which all four flags are set, so real moves and resizes of a
    // maximised frame take the normal path.
    if (maximised() && (pos->flags & still) == still) {
        const RECT& r = g_frameGrabRect;
        pos->x = r.left;
        pos->y = r.top;
        pos->cx = r.right - r.left;
        pos->cy = r.bottom - r.top;
        int w = pos->cx - (4 * metric(SM_CXBORDER) + 2 * metric(SM_CXFRAME));
        int h = pos->cy - (metric(SM_CYCAPTION) + 2 * metric(SM_CYFRAME) + 4 * metric(SM_CYBORDER));
        // Width and height are rounded down to even numbers. With border 1, frame 4 and caption
        // 19, a 653 by 512 rectangle leaves 641 by 481, which becomes 640 by 480. An empty
        // rectangle gives negative sizes, and the test below then leaves the window alone.
        w &= ~1;
        h &= ~1;
        if (HWND window = editorWindow(5); window && w > 7 && h > 5)
            ::MoveWindow(window, 0, 0, w, h, TRUE);
        return false;
    }
    return true;
}

LRESULT CFrameChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERSIZEMOVE)
        g_bPaintingAllowed = 0;
    if (message == WM_EXITSIZEMOVE) {
        // Painting must be allowed before the refit moves the window, or that move would still
        // fall under the drag's block.
        g_bPaintingAllowed = 1;
        refit(false);
    }
    return CModeChildFrame::WindowProc(message, wParam, lParam);
}

void CFrameChildFrame::onCreateExtra()
{
    // ModifyStyle changes only the style bits here; it does not move or resize the window.
    if (theAppState.m_nHostType == 20)
        ModifyStyle(WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_MAXIMIZE);
}

void CFrameChildFrame::onDestroyExtra()
{
    deleteEditorBar(5);
    if (ComponentEntryTable().frameGrabClose)
        ComponentEntryTable().frameGrabClose(0);
    theAppState.m_pFrameGrabView = nullptr;
}

// ---------------------------------------------------------------- logo

IMPLEMENT_DYNCREATE(CLogoChildFrame, CMDIChildWnd)

CLogoChildFrame::CLogoChildFrame() : CModeChildFrame("LogoView", 6, SC_RESTORE) {}

int* CLogoChildFrame::eraseCounter() { return &g_logoErase; }
bool CLogoChildFrame::erasesAnyway() const { return maximised() || ViewSysCommand(6) == SC_MAXIMIZE; }

bool CLogoChildFrame::beforeTracking(WINDOWPOS* pos)
{
    // The placement is saved before the component's limit applies; nothing is loaded.
    if (maximised()) {
        SaveFramePlacement(m_key, this, nullptr);
    } else if (!(pos->flags & (SWP_NOMOVE | SWP_NOSIZE))) {
        // Only a change that both moves and sizes is recorded, so pos holds all four values and
        // none has to be taken from the current window.
        FramePlacementValues next{pos->x, pos->y, pos->cx, pos->cy};
        if (!PlacementEmpty(next) && ModeView(6)) {
            m_placement = next;
            SaveFramePlacement(m_key, this, &m_placement);
        }
    }
    if (HWND window = editorWindow(6); window && !(pos->flags & SWP_NOSIZE)) {
        // The structure starts at zero, so a limit the component does not fill in stays 0 and is
        // not applied. The limit is for the component's window, so the frame parts are added: with
        // a maximum of 720 and 8 for the frame, a width of 800 is cut to 728.
        MINMAXINFO info{};
        ::SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        const int frameX = 2 * metric(SM_CXFRAME), frameY = metric(SM_CYCAPTION) + 2 * metric(SM_CYFRAME);
        if (info.ptMaxTrackSize.x && info.ptMaxTrackSize.x < pos->cx - frameX)
            pos->cx = info.ptMaxTrackSize.x + frameX;
        if (info.ptMaxTrackSize.y && info.ptMaxTrackSize.y < pos->cy - frameY)
            pos->cy = info.ptMaxTrackSize.y + frameY;
    }
    // The placement has been dealt with above, so trackPlacement is not run for this class.
    return false;
}

void CLogoChildFrame::onCreateExtra()
{
    if (theAppState.m_nHostType == 20)
        ModifyStyle(WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_MAXIMIZE);
}

void CLogoChildFrame::onDestroyExtra()
{
    // The component's exit runs while the mode's bar still exists, the reverse of the order in the
    // FX and frame grab frames.
    if (ComponentEntryTable().embExit)
        ComponentEntryTable().embExit(0);
    deleteEditorBar(6);
    theAppState.m_pLogoView = nullptr;
}
