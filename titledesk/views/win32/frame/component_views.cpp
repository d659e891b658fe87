/*
 * Hosts windows made by external components inside document views, one view class for each of
 * modes 2, 5 and 6. Create may first size the frame to the video aspect; the first update then
 * records the view, registers an editor-bar entry, asks the component for its window and
 * initialises the mode's bar. Later size messages find that window through the entry and move it.
 * Activation switches the program to the view's mode when it is not already there. Most of this
 * tolerates a missing main frame, bar or component entry by passing null or skipping the step.
 */
#include "views/win32/frame/component_views.h"

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/main_frame.h"
#include "views/child_frame_rules.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/child_frames.h"
#include "views/win32/frame/component_entries.h"
#include "views/win32/frame/engine_services.h"
#include "views/win32/painted_dialog.h"

namespace {

HWND barWindow(UINT id)
{
    CControlBar* bar = g_pMainFrame ? g_pMainFrame->Bar(id) : nullptr;
    return bar ? bar->m_hWnd : nullptr;
}

// Returns a reference so that the caller can assign the view through it. A mode without its own
// pointer gets a shared dummy, so a write there reaches no program state.
CView*& programPointer(int mode)
{
    static CView* none = nullptr;
    switch (mode) {
    case 2: return theAppState.m_pFxView;
    case 5: return theAppState.m_pFrameGrabView;
    case 6: return theAppState.m_pLogoView;
    default: return none;
    }
}

// Every mode other than 2 and 5 falls to 11040, which is the bar LogoView initialises for mode 6.
UINT containerBar(int mode) { return mode == 2 ? 11065 : mode == 5 ? 11043 : 11040; }

void focusModeView()
{
    if (g_pMainFrame)
        g_pMainFrame->FocusModeView();
}

// Null while the mode has no editor-bar entry; callers then leave sizing alone.
HWND hostedWindow(int mode)
{
    CCGEditorBar* bar = EditorBarOfMode(mode);
    return bar ? bar->m_hEngineView : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- documents

IMPLEMENT_DYNCREATE(DVEDoc, CDocument)
BOOL DVEDoc::OnNewDocument()
{
    // The base call comes first because it resets the document; the title is set only once that
    // has succeeded.
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetTitle("FX");
    return TRUE;
}
void DVEDoc::Serialize(CArchive&) {}

IMPLEMENT_DYNCREATE(FrameDoc, CDocument)
BOOL FrameDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetTitle("Frame Grab");
    return TRUE;
}
void FrameDoc::Serialize(CArchive&) {}

IMPLEMENT_DYNCREATE(LogoDoc, CDocument)
BOOL LogoDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetTitle("Emblemkit");
    return TRUE;
}
void LogoDoc::Serialize(CArchive&) {}

// The statics are shared by all LogoDoc objects. The flag is set before the call and the record
// starts zeroed, so a missing entry gives 0 for good and is not asked again. An answer of {4, 9,
// 2} would give 9.
intptr_t LogoDoc::ComponentQueryValue()
{
    static bool asked = false;
    static intptr_t value = 0;
    if (!asked) {
        asked = true;
        void* record[3] = {};
        if (ComponentEntryTable().embQuery)
            ComponentEntryTable().embQuery(record);
        value = reinterpret_cast<intptr_t>(record[1]);
    }
    return value;
}

// ---------------------------------------------------------------- the shared view

BEGIN_MESSAGE_MAP(CComponentView, CView)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CComponentView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                            UINT id, CCreateContext* context)
{
    RECT place = rect;
    // The frame is placed before the view exists, so the view is created at its final size. If the
    // fit gives 720 by 576 in a free area of 1000 by 800, the frame goes to x = 140, y = 112. A
    // negative offset becomes 0, keeping the top-left corner visible.
    if (placesFrame() && parent && g_pMainFrame && g_pMainFrame->m_hWnd) {
        RECT free{};
        g_pMainFrame->GetFreeClientRect(&free);
        int w = g_settings.horzResolution, h = g_settings.vertResolution;
        AspectFitFrameSize(&w, &h, free, free);
        int x = (free.right - w) / 2, y = (free.bottom - h) / 2;
        parent->MoveWindow(x > 0 ? x : 0, y > 0 ? y : 0, w, h, TRUE);
    }
    // Read after the move above, so it replaces the caller's rectangle with the frame's new client
    // area.
    if (parent && parent->m_hWnd)
        parent->GetClientRect(&place);
    return CView::Create(className, windowName, style, place, parent, id, context);
}

// The order matters: the holder is registered and given its bar before the component creates its
// window, and the bar is initialised only after that window is stored. The focus goes to the
// mode's view last.
void CComponentView::OnInitialUpdate()
{
    programPointer(m_nMode) = this;
    CView::OnInitialUpdate();
    auto* holder = new CCGEditorBar;
    holder->m_nIndex = m_nMode;
    g_modeBars[m_nMode] = holder;
    if (HWND bar = barWindow(containerBar(m_nMode)))
        holder->AttachLentWindow(bar);
    holder->m_hEngineView = createComponentWindow();
    initialiseBar();
    focusModeView();
}

// Switches mode only when the program is in another one, so activating a view of the current mode
// just moves the focus and raises its frame.
void CComponentView::commonActivation()
{
    if (theAppState.m_nMode != m_nMode)
        if (auto* app = dynamic_cast<CTitlerApp*>(AfxGetApp()))
            app->SwitchMode(m_nMode, 1);
    focusModeView();
    if (CFrameWnd* frame = GetParentFrame())
        frame->BringWindowToTop();
}

// Stretches the component's window over the whole client area. Sizes that arrive during creation
// come before OnInitialUpdate has stored this view's window.
void CComponentView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    if (HWND window = hostedWindow(m_nMode))
        ::MoveWindow(window, 0, 0, cx, cy, TRUE);
}

// The component's window: instance, view, main frame, its menu, the mode's fifth
// window and the status bar.
#define COMPONENT_ARGS(fifth)                                                                                    \
    reinterpret_cast<intptr_t>(AfxGetInstanceHandle()), m_hWnd, g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr, \
        g_pMainFrame ? ::GetMenu(g_pMainFrame->m_hWnd) : nullptr, fifth,                                          \
        g_pMainFrame ? g_pMainFrame->m_wndStatusBar.m_hWnd : nullptr

// ---------------------------------------------------------------- FX

IMPLEMENT_DYNCREATE(DVEView, CView)
BEGIN_MESSAGE_MAP(DVEView, CComponentView)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

HWND DVEView::createComponentWindow()
{
    // The entry is fetched once and tested; a null result is stored as the window handle, and
    // OnSize then skips it.
    auto init = ComponentEntryTable().fxInit;
    return init ? init(COMPONENT_ARGS(barWindow(11066))) : nullptr;
}

// Calls the dialog procedure directly with WM_INITDIALOG, since the bar already exists and no
// dialog creation will send it.
void DVEView::initialiseBar() { FxDialogCommand(barWindow(11065), WM_INITDIALOG, 0, 0); }

void DVEView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    // An activation before the mode's editor-bar entry exists must not switch modes, so it gets
    // the base handling alone.
    if (activate && EditorBarOfMode(2))
        commonActivation();
    CView::OnActivateView(activate, activated, deactivated);
}

BOOL DVEView::OnEraseBkgnd(CDC* dc)
{
    // TRUE tells Windows the background is done, so it is not erased again when painting begins.
    FillWithFrameBrush(this, dc);
    return TRUE;
}

// ---------------------------------------------------------------- frame grab

IMPLEMENT_DYNCREATE(FrameView, CView)
BEGIN_MESSAGE_MAP(FrameView, CComponentView)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
bool childFramesMaximised() { return theAppState.m_nChildShowCommand == int(SC_MAXIMIZE); }

// Callback for FrameGrabPlacement; context is the view that sizeGrabWindow passes along. It fits
// the size in place to the view's current client area.
void fitGrab(void* context, int* w, int* h)
{
    auto* view = static_cast<CWnd*>(context);
    RECT client{};
    ::GetClientRect(view->m_hWnd, &client);
    AspectFitFrameSize(w, h, client, client);
}
}  // namespace

// A maximised child frame already fills its space, so CComponentView::Create must not move it.
bool FrameView::placesFrame() const { return !childFramesMaximised(); }

HWND FrameView::createComponentWindow()
{
    // This entry takes the instance as a pointer rather than an integer, so the arguments are
    // written out instead of using COMPONENT_ARGS.
    auto create = ComponentEntryTable().frameGrabCreate;
    return create ? create(AfxGetInstanceHandle(), m_hWnd, g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr,
                           g_pMainFrame ? ::GetMenu(g_pMainFrame->m_hWnd) : nullptr, barWindow(11065),
                           g_pMainFrame ? g_pMainFrame->m_wndStatusBar.m_hWnd : nullptr)
                  : nullptr;
}

void FrameView::initialiseBar()
{
    if (auto panel = ComponentEntryTable().frameGrabPanelProc)
        panel(barWindow(11043), WM_INITDIALOG, 0, 0);
}

void FrameView::OnInitialUpdate()
{
    // The base call creates the grab window, so a maximised view can be fitted only afterwards;
    // its earlier size messages had no window to move. A client rectangle starts at 0,0, so right
    // and bottom are its width and height.
    CComponentView::OnInitialUpdate();
    if (childFramesMaximised()) {
        RECT client{};
        GetClientRect(&client);
        sizeGrabWindow(client.right, client.bottom);
    }
}

// Collects the view, parent, settings and border sizes, lets FrameGrabPlacement decide, then moves
// the window. Without a window, or when the answer says not to apply, both the window and
// g_frameGrabRect keep their last place.
void FrameView::sizeGrabWindow(int cx, int cy)
{
    HWND window = hostedWindow(5);
    if (!window)
        return;
    FrameGrabInputs in;
    in.maximised = childFramesMaximised();
    in.sizeWidth = cx;
    in.sizeHeight = cy;
    RECT client{}, parent{};
    GetClientRect(&client);
    // Without a parent the rectangle stays zeroed and the rules get a parent size of 0 by 0.
    if (HWND p = ::GetParent(m_hWnd))
        ::GetClientRect(p, &parent);
    in.clientWidth = client.right;
    in.clientHeight = client.bottom;
    in.parentWidth = parent.right;
    in.parentHeight = parent.bottom;
    in.frameRate = g_settings.frameRate;
    in.oneToOne = g_settings.oneToOneAspect != 0;
    in.videoWidth = g_settings.horzResolution;
    in.videoHeight = g_settings.vertResolution;
    in.cxBorder = ::GetSystemMetrics(SM_CXBORDER);
    in.cyBorder = ::GetSystemMetrics(SM_CYBORDER);
    in.mode = theAppState.m_nMode;
    const FrameGrabPlace place = FrameGrabPlacement(in, fitGrab, this);
    if (!place.apply)
        return;
    // The global holds edges while MoveWindow takes sizes: x = 10, y = 20, width 300 and height
    // 200 are stored as 10, 20, 310, 220.
    g_frameGrabRect = RECT{place.x, place.y, place.x + place.width, place.y + place.height};
    ::MoveWindow(window, place.x, place.y, place.width, place.height, TRUE);
}

void FrameView::OnSize(UINT type, int cx, int cy)
{
    // Calls CView directly, because CComponentView::OnSize would stretch the grab window over the
    // whole view and undo the placement.
    CView::OnSize(type, cx, cy);
    sizeGrabWindow(cx, cy);
}

void FrameView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    if (!activate) {
        CView::OnActivateView(activate, activated, deactivated);
        return;
    }
    // Activation replaces the base handling. SetActiveView is told not to notify, so it does not
    // call back into this method.
    commonActivation();
    if (g_pMainFrame)
        g_pMainFrame->SetActiveView(this, FALSE);
}

BOOL FrameView::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_SETFOCUS || msg->message == WM_LBUTTONDOWN) {
        focusModeView();
        return CView::PreTranslateMessage(msg);
    }
    // A translated key has already sent its command to this view. The original message is also
    // posted to the main frame, and TRUE keeps it from being dispatched here as well.
    if (g_pMainFrame && g_pMainFrame->m_hAccelTable &&
        ::TranslateAcceleratorA(m_hWnd, g_pMainFrame->m_hAccelTable, msg)) {
        g_pMainFrame->PostMessage(msg->message, msg->wParam, msg->lParam);
        return TRUE;
    }
    return CView::PreTranslateMessage(msg);
}

BOOL FrameView::OnEraseBkgnd(CDC* dc)
{
    FillWithFrameBrush(this, dc);
    return FALSE;  // reported as not erased
}

// ---------------------------------------------------------------- logo

IMPLEMENT_DYNCREATE(LogoView, CView)
BEGIN_MESSAGE_MAP(LogoView, CComponentView)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

HWND LogoView::createComponentWindow()
{
    auto init = ComponentEntryTable().embInit;
    return init ? init(COMPONENT_ARGS(barWindow(11041))) : nullptr;
}

// Runs after the component's window exists; a missing dialog entry leaves the bar as it is.
void LogoView::initialiseBar()
{
    if (auto dlg = ComponentEntryTable().embDlg)
        dlg(barWindow(11040), WM_INITDIALOG, 0, 0);
}

// With the mode's entry present, activation first switches the mode, then runs the base handling
// and makes this the frame's active view without a second notification. Without the entry there is
// no mode switch. Deactivation gets only the base handling.
void LogoView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    if (activate && EditorBarOfMode(6)) {
        if (theAppState.m_nMode == 6)
            return;  // already there: nothing changes
        commonActivation();
        CView::OnActivateView(activate, activated, deactivated);
        if (g_pMainFrame)
            g_pMainFrame->SetActiveView(this, FALSE);
        return;
    }
    CView::OnActivateView(activate, activated, deactivated);
    if (activate && g_pMainFrame)
        g_pMainFrame->SetActiveView(this, FALSE);
}

BOOL LogoView::OnEraseBkgnd(CDC* dc)
{
    // The main frame's background bitmap tiled from the top-left corner.
    CBitmap* bitmap = g_pMainFrame ? &g_pMainFrame->m_backgroundBitmap : nullptr;
    HBITMAP handle = bitmap ? static_cast<HBITMAP>(bitmap->GetSafeHandle()) : nullptr;
    BITMAP info{};
    // A zero width or height would keep the tiling loops from advancing. With no usable bitmap the
    // view still answers TRUE, so nothing is painted here.
    if (!handle || !::GetObjectA(handle, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return TRUE;
    HDC source = ::CreateCompatibleDC(dc->m_hDC);
    // The bitmap belongs to the main frame; it is only selected here, and the old object must go
    // back before the context is deleted.
    HGDIOBJ old = ::SelectObject(source, handle);
    RECT client;
    GetClientRect(&client);
    // Tiles may overrun the right and bottom edges, where they are clipped: a client 500 wide and
    // a bitmap 200 wide give columns at 0, 200 and 400.
    for (int y = 0; y < client.bottom; y += info.bmHeight)
        for (int x = 0; x < client.right; x += info.bmWidth)
            ::BitBlt(dc->m_hDC, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    return TRUE;
}
