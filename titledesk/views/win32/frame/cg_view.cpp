/*
 * Keeps the page engine's window inside a view and in step with it. OnInitialUpdate makes one
 * modeless host dialog; the first message that dialog pre-translates runs StartEngine, which fills
 * slot 0 of g_modeBars and stores the engine's window in that bar. A filled slot therefore means
 * that the start was tried, not that it succeeded. Sizes pass from the view's OnSize through the
 * dialog's OnSize to the engine window, and input goes to the engine through SendPageEngineCommand
 * or to the main frame as accelerators.
 */
#include "views/win32/frame/cg_view.h"

#include <sys/stat.h>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/main_frame.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_queries.h"
#include "joblist/win32/job_list.h"
#include "tundra32.h"
#include "views/aspect_fit.h"
#include "views/child_frame_rules.h"
#include "online/online_files.h"
#include "views/host_view_rules.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/engine_services.h"

CGView* g_pCurrentCGView = nullptr;
int32_t g_bPaintingAllowed = 1;

namespace {

// The road is installed as soon as the view's code is in the program.
struct Installer {
    Installer() { InstallEngineServices(); }
} s_installer;

// Stays 1 from an activation until the view is deactivated, so repeated activations in between do
// nothing.
int32_t g_bActivating = 0;
int32_t g_bViewSizing = 0;

bool ChildFramesMaximised() { return theAppState.m_nChildShowCommand == int(SC_MAXIMIZE); }
int FrameWidth() { return g_settings.horzResolution; }
int FrameHeight() { return g_settings.vertResolution; }
// Limits the upper end only: Clamp(900, 720) is 720, while a negative value passes unchanged.
int Clamp(int v, int limit) { return v < limit ? v : limit; }

HWND BarWindow(UINT id)
{
    CControlBar* bar = g_pMainFrame ? g_pMainFrame->Bar(id) : nullptr;
    return bar ? bar->m_hWnd : nullptr;
}

void FocusModeView()
{
    if (g_pMainFrame)
        g_pMainFrame->FocusModeView();
}

// The program's own resources while its template is loaded.
struct ProgramResources {
    HINSTANCE previous;
    // The previous handle is put back by the destructor, so the early return after a failed Create
    // in OnInitialUpdate restores it too.
    ProgramResources() : previous(AfxGetResourceHandle()) { AfxSetResourceHandle(AfxGetInstanceHandle()); }
    ~ProgramResources() { AfxSetResourceHandle(previous); }
};

bool FileExists(const char* path)
{
    struct stat st;
    return path && path[0] && stat(path, &st) == 0;
}

void MakeFirstEvent()
{
    // The installed test must come first, since Job() is used only with a host. A job that already
    // has an event is left alone.
    if (!JobHostInstalled() || Job().FirstEvent())
        return;
    CJobEvent* event = new CJobEvent(1, 4);
    Job().SetFirstEvent(event);
    if (event->m_firstLine)
        event->m_firstLine->m_selected = 1;
    if (CJobAction* layout = event->FindNextActionOfKind(14, nullptr))
        JobAssignUniqueNumber(event, layout);
    // The marks are cleared last, after the selection and the unique number are set, so the lines
    // of the new event start out as unchanged.
    for (CJobAction* line = event->m_firstLine; line; line = line->m_next)
        line->m_changed = 0;
}

}  // namespace

CPageEngineHostDlg* PageEngineHostDialog()
{
    return g_pMainFrame ? static_cast<CPageEngineHostDlg*>(g_pMainFrame->m_pPageEngineHostDlg) : nullptr;
}

void AspectFitFrameSize(int* w, int* h, const RECT& available, const RECT& bounding)
{
    AspectInputs in;
    in.aspect = g_settings.aspect;
    in.xHardware = g_settings.hwHorzResolution;
    in.yHardware = g_settings.hwVertResolution;
    in.oneToOne = g_settings.oneToOneAspect != 0;
    in.screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    in.screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    in.hostType = theAppState.m_nHostType;
    FrameBorderMetrics borders;
    borders.cxFrame = ::GetSystemMetrics(SM_CXFRAME);
    borders.cxEdge = ::GetSystemMetrics(SM_CXEDGE);
    borders.cyCaption = ::GetSystemMetrics(SM_CYCAPTION);
    borders.cyFrame = ::GetSystemMetrics(SM_CYFRAME);
    borders.cyEdge = ::GetSystemMetrics(SM_CYEDGE);
    // Only right and bottom of the two rectangles are passed on, as width and height, so callers
    // must give rectangles that start at 0,0, as client rectangles do.
    AspectFitFrameSizeRule(in, ChildFramesMaximised(), borders, available.right, available.bottom, bounding.right,
                           bounding.bottom, w, h);
}

void ClearAllJobSelections()
{
    if (!JobHostInstalled())
        return;
    for (CJobEvent* event = Job().FirstEvent(); event; event = event->m_next)
        for (CJobAction* line = event->m_firstLine; line; line = line->m_next)
            line->m_selected = 0;
}

// ---------------------------------------------------------------- host dialog

BEGIN_MESSAGE_MAP(CPageEngineHostDlg, CPaintedDialog)
    ON_WM_SIZE()
    ON_WM_ENTERSIZEMOVE()
    ON_WM_EXITSIZEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_SHOWWINDOW()
    ON_WM_PAINT()
    ON_WM_CHAR()
    ON_COMMAND(21000, OnNothing)
END_MESSAGE_MAP()

CPageEngineHostDlg::CPageEngineHostDlg()
    : m_bStarted(0), m_bSizing(0), m_nWidth(0), m_nHeight(0), m_bResolutionChanged(0)
{
}

CPageEngineHostDlg::~CPageEngineHostDlg()
{
    // Called here, while the object is still of this class, so that the DestroyWindow below runs
    // and removes the editor bar as well.
    if (m_hWnd)
        DestroyWindow();
}

bool CPageEngineHostDlg::StartEngine()
{
    CMainFrame* frame = g_pMainFrame;
    // 1
    RECT viewClient{};
    // Without a view window the rectangle stays empty, and the engine window is then placed with
    // zero size until a later OnSize.
    if (g_pCurrentCGView && g_pCurrentCGView->m_hWnd)
        ::GetClientRect(g_pCurrentCGView->m_hWnd, &viewClient);
    FocusModeView();
    // 2
    CCGEditorBar* bar = new CCGEditorBar;
    bar->m_nIndex = 0;
    // The slot is filled before the engine is initialised, so messages handled during the start
    // find a bar and PreTranslateMessage does not enter StartEngine again.
    g_modeBars[0] = bar;
    bar->AttachLentWindow(BarWindow(506));
    // 3, 4, 5
    MakeFirstEvent();
    InitEffectsLibraries();
    const uint32_t mask = EngineFeatureMask(theAppState.m_nHostType);
    // 6
    if (HWND panel = BarWindow(506)) {
        ::PostMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
        ::PostMessageA(panel, WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(1, 1));
    }
    // 7
    PageEngineEntries& engine = EngineEntries();
    HWND view = nullptr;
    // A missing entry leaves view null and ends in the same failure branch as an engine that
    // returns no window.
    if (engine.initialize) {
        CMenu* menu = frame ? frame->GetMenu() : nullptr;
        view = static_cast<HWND>(engine.initialize(AfxGetInstanceHandle(), m_hWnd, frame ? frame->m_hWnd : nullptr,
                                                   menu ? menu->GetSafeHmenu() : nullptr,
                                                   frame ? frame->m_wndCgEditToolBar.m_hWnd : nullptr,
                                                   frame ? frame->m_wndStatusBar.m_hWnd : nullptr, mask));
    }
    bar->m_hEngineView = view;
    // 8
    FxDialogCommand(nullptr, WM_COMMAND, 877, LPARAM(mask));
    // 9
    if (!view) {
        TundraMessageBox(frame ? frame->m_hWnd : nullptr, MB_OK | MB_ICONSTOP, 0, GetProductString(),
                         "The page engine could not be started.");
        // The close is posted, not sent, so the frame starts closing only after this call has
        // returned to the message loop.
        if (frame)
            frame->PostMessage(WM_CLOSE);
        return false;
    }
    // 10
    SendMessage(WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(frame ? frame->m_hWnd : nullptr));
    ::ShowWindow(view, SW_HIDE);
    SendPageEngineCommand(nullptr, WM_INITDIALOG, 250, 0);
    // 11
    int w = viewClient.right, h = viewClient.bottom, x = 0, y = 0;
    if (ChildFramesMaximised()) {
        RECT video{0, 0, FrameWidth(), FrameHeight()};
        // The requested size is the whole view, the available area the video frame. The result is
        // centred: a view 1000 wide and a fitted width of 720 give x = 140.
        AspectFitFrameSize(&w, &h, video, viewClient);
        x = (viewClient.right - w) / 2;
        y = (viewClient.bottom - h) / 2;
    }
    ::MoveWindow(view, x, y, w, h, TRUE);
    // The window two levels above the engine's is repainted while the engine window is still
    // hidden, so the surroundings are drawn before it appears.
    if (HWND around = ::GetParent(::GetParent(view))) {
        ::InvalidateRect(around, nullptr, TRUE);
        ::UpdateWindow(around);
    }
    ::ShowWindow(view, SW_SHOW);
    FocusModeView();
    // 12, 13
    m_bStarted = 1;
    // From now on the strip makes its items again when the settings change their colours.
    if (auto* strip = dynamic_cast<CJobList*>(CWnd::FromHandlePermanent(BarWindow(502))))
        strip->SetEngineReady(true);
    if (engine.specsTab)
        engine.specsTab(BarWindow(501), WM_INITDIALOG, 0, 0);
    // 14
    int32_t geometry[5] = {frame ? frame->m_nThumbWidth : 136, frame ? frame->m_nThumbHeight : 102, FrameWidth(),
                           FrameHeight(), 0};
    // The array is local, so its address holds only until StartEngine returns. Without a frame the
    // thumbnail size falls back to 136 by 102.
    SendPageEngineCommand(nullptr, WM_COMMAND, 884, reinterpret_cast<LPARAM>(geometry));
    SendPageEngineCommand(nullptr, WM_COMMAND, 873,
                          reinterpret_cast<LPARAM>(frame ? frame->m_backgroundBrush.GetSafeHandle() : nullptr));
    SendPageEngineCommand(nullptr, WM_COMMAND, 872,
                          reinterpret_cast<LPARAM>(frame ? frame->m_backgroundBitmap.GetSafeHandle() : nullptr));
    // 15, 16, 17
    ClearAllJobSelections();
    if (frame) {
        frame->FillRecentJobsMenu(frame->GetMenu());
        // The initial job is opened only if no job path is set yet and the command line names no
        // existing file.
        if (!JobPaths().jobPath[0] && !FileExists(theAppState.m_szCommandLineJob))
            frame->OpenInitialJob(theAppState.m_bCrashRecovery);
        // These commands are posted in this order and handled after the start is over, when the
        // message loop runs again.
        for (UINT id : {48032u, 11205u, 896u})
            frame->PostMessage(WM_COMMAND, id, 0);
    }
    // 18
    const bool geometryChanged = (g_settings.prevHorzResolution && g_settings.prevHorzResolution != FrameWidth()) ||
                                 (g_settings.prevVertResolution && g_settings.prevVertResolution != FrameHeight()) ||
                                 g_settings.aspect != g_settings.lastAspect;
    // A previous resolution of 0 counts as not stored and triggers nothing. A maximised view was
    // already fitted above, so only the other case reloads the preferences and limits the engine
    // window to the new frame size.
    if (geometryChanged && !ChildFramesMaximised()) {
        LoadPreferences(0);
        RECT client{};
        ::GetClientRect(view, &client);
        SendPageEngineCommand(nullptr, WM_COMMAND, 894, 0);
        ::MoveWindow(view, 0, 0, Clamp(client.right, FrameWidth()), Clamp(client.bottom, FrameHeight()), TRUE);
    }
    return true;
}

bool CPageEngineHostDlg::PostedAsAccelerator(MSG* msg)
{
    HACCEL table = g_pMainFrame ? g_pMainFrame->m_hAccelTable : nullptr;
    // TranslateAcceleratorA sends the matching command to this dialog before it returns; the key
    // message itself is then posted to the main frame. A table exists only with a frame, so the
    // frame pointer is valid below.
    if (!table || !::TranslateAcceleratorA(m_hWnd, table, msg))
        return false;
    g_pMainFrame->PostMessage(msg->message, msg->wParam, msg->lParam);
    return true;
}

BOOL CPageEngineHostDlg::Route(MSG* msg)
{
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (PostedAsAccelerator(msg))
            return TRUE;
        // The engine's answer becomes the result: nonzero ends the message here, 0 lets it be
        // dispatched as usual. Return is kept from the engine and goes to the dialog's own
        // handling.
        if (msg->wParam != VK_RETURN)
            return BOOL(SendPageEngineCommand(nullptr, msg->message, msg->wParam, msg->lParam));
        return CPaintedDialog::PreTranslateMessage(msg);
    case WM_CHAR:
        // The engine receives the whole message record by address, not just the character, and
        // only while the bar has a window.
        if (CCGEditorBar* bar = CGEditorBar(); bar && bar->m_hWnd)
            return BOOL(SendPageEngineCommand(nullptr, WM_COMMAND, 1422, reinterpret_cast<LPARAM>(msg)));
        return CPaintedDialog::PreTranslateMessage(msg);
    case WM_SETFOCUS:
    case WM_LBUTTONDOWN: FocusModeView(); return CPaintedDialog::PreTranslateMessage(msg);
    case WM_ERASEBKGND: return CPaintedDialog::PreTranslateMessage(msg);
    default:
        // Alt combinations arrive as WM_SYSKEYDOWN, not WM_KEYDOWN, and so are tested as
        // accelerators here.
        if (PostedAsAccelerator(msg))
            return TRUE;
        return CPaintedDialog::PreTranslateMessage(msg);
    }
}

BOOL CPageEngineHostDlg::PreTranslateMessage(MSG* msg)
{
    // Starts the engine on demand. After a failed start the slot stays filled, so later messages
    // go straight to Route and the error box is not shown again.
    if (!CGEditorBar() && !StartEngine())
        return FALSE;
    return Route(msg);
}

LRESULT CPageEngineHostDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reporting the background as erased stops the default fill, which would flicker under the
    // engine's window.
    if (message == WM_ERASEBKGND)
        return 1;
    return CPaintedDialog::WindowProc(message, wParam, lParam);
}

BOOL CPageEngineHostDlg::DestroyWindow()
{
    // The bar's window is the tool panel's and stays.
    if (CCGEditorBar* bar = CGEditorBar()) {
        // Emptied before the delete so that CGEditorBar() cannot return a bar that is being
        // destroyed. A second call, as from the destructor, finds nothing left to delete.
        g_modeBars[0] = nullptr;
        delete bar;
    }
    return CPaintedDialog::DestroyWindow();
}

void CPageEngineHostDlg::OnOK() {}

void CPageEngineHostDlg::OnCancel()
{
    // The command goes to the engine and the base class is not called, so Esc does not close the
    // dialog.
    if (const MSG* current = GetCurrentMessage())
        SendPageEngineCommand(nullptr, current->message, current->wParam, current->lParam);
}

void CPageEngineHostDlg::OnSize(UINT type, int cx, int cy)
{
    CPaintedDialog::OnSize(type, cx, cy);
    CCGEditorBar* bar = CGEditorBar();
    // Sizes that arrive before the start is complete are ignored; StartEngine places the engine
    // window itself.
    if (!m_bStarted || !bar || !bar->m_hEngineView)
        return;
    m_nWidth = cx;
    m_nHeight = cy;
    int x = 0, y = 0, w = m_nWidth, h = m_nHeight;
    if (ChildFramesMaximised()) {
        RECT viewClient{0, 0, cx, cy};
        if (g_pCurrentCGView && g_pCurrentCGView->m_hWnd)
            ::GetClientRect(g_pCurrentCGView->m_hWnd, &viewClient);
        const bool pal = g_settings.frameRate == 25;
        const int refW = pal ? 768 : 648, refH = pal ? 576 : 486;
        RECT video{0, 0, FrameWidth(), FrameHeight()};
        // Views larger than the reference size get a 4:3 request first. With a reference of 648 by
        // 486, a view of 600 by 700 asks for 600 by 450, and one of 1000 by 400 asks for 533 by
        // 400. Smaller views and one-to-one display fit the video frame instead.
        if ((viewClient.right > refW || viewClient.bottom > refH) && !g_settings.oneToOneAspect) {
            if (viewClient.right < refW) {
                w = viewClient.right;
                h = int(w * 0.75);
            } else if (viewClient.bottom < refH) {
                h = viewClient.bottom;
                w = int(h * 1.3333333333333333);
            } else {
                w = refW;
                h = refH;
            }
            AspectFitFrameSize(&w, &h, viewClient, viewClient);
        } else {
            AspectFitFrameSize(&w, &h, video, viewClient);
        }
        m_nWidth = w;
        m_nHeight = h;
        RECT parent{};
        ::GetClientRect(::GetParent(bar->m_hEngineView), &parent);
        // Centring uses the limited size, the same one MoveWindow gets: a parent 800 wide and a
        // width limited to 720 give x = 40.
        x = (parent.right - Clamp(w, FrameWidth())) / 2;
        y = (parent.bottom - Clamp(h, FrameHeight())) / 2;
    }
    // During a drag only the size is recorded; OnExitSizeMove moves the engine window once at the
    // end.
    if (!m_bSizing)
        ::MoveWindow(bar->m_hEngineView, x, y, Clamp(m_nWidth, FrameWidth()), Clamp(m_nHeight, FrameHeight()), TRUE);
}

void CPageEngineHostDlg::OnEnterSizeMove() { m_bSizing = 1; }

void CPageEngineHostDlg::OnExitSizeMove()
{
    m_bSizing = 0;
    if (CCGEditorBar* bar = CGEditorBar(); bar && bar->m_hEngineView)
        ::MoveWindow(bar->m_hEngineView, 0, 0, Clamp(m_nWidth, FrameWidth()), Clamp(m_nHeight, FrameHeight()), TRUE);
}

void CPageEngineHostDlg::OnLButtonDown(UINT, CPoint)
{
    // The default handling runs first, because it and the activation may move the focus;
    // FocusModeView has the last word.
    Default();
    SetActiveWindow();
    FocusModeView();
}

void CPageEngineHostDlg::OnShowWindow(BOOL show, UINT status)
{
    CPaintedDialog::OnShowWindow(show, status);
    SendPageEngineCommand(nullptr, WM_SHOWWINDOW, WPARAM(show), LPARAM(status));
}

void CPageEngineHostDlg::OnPaint()
{
    ::ValidateRect(m_hWnd, nullptr);
    // The region has been validated in either case. Left invalid, it would make Windows send
    // WM_PAINT again and again while painting is switched off.
    if (g_bPaintingAllowed)
        SendPageEngineCommand(nullptr, WM_PAINT, 0, 0);
}

void CPageEngineHostDlg::OnChar(UINT, UINT, UINT)
{
    CCGEditorBar* bar = CGEditorBar();
    const MSG* current = GetCurrentMessage();
    if (!bar || !bar->m_hWnd || !current)
        return;
    // A copy is changed, so the class library's record of the current message keeps its own window
    // handle.
    MSG record = *current;
    record.hwnd = m_hWnd;
    SendPageEngineCommand(nullptr, WM_COMMAND, 1422, reinterpret_cast<LPARAM>(&record));
    SendMessage(WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(m_hWnd));
}

void CPageEngineHostDlg::OnNothing() {}

// ---------------------------------------------------------------- view

IMPLEMENT_DYNCREATE(CGView, CView)

BEGIN_MESSAGE_MAP(CGView, CView)
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_CHAR()
END_MESSAGE_MAP()

CGView::CGView() : m_nLastSysCommand(SC_RESTORE), m_bSizingEnabled(1) {}

CGView::~CGView()
{
    if (g_pMainFrame) {
        // Deleting the dialog destroys its window and, through its DestroyWindow, the editor bar
        // in slot 0.
        delete g_pMainFrame->m_pPageEngineHostDlg;
        g_pMainFrame->m_pPageEngineHostDlg = nullptr;
    }
    // Cleared only if it still names this view; a view initialised later may have taken the
    // pointer over.
    if (g_pCurrentCGView == this)
        g_pCurrentCGView = nullptr;
    if (theAppState.m_pCGView == this)
        theAppState.m_pCGView = nullptr;
}

BOOL CGView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                    CCreateContext* context)
{
    RECT place = rect;
    if (g_pMainFrame && g_pMainFrame->m_hWndMDIClient) {
        RECT free{};
        ::GetClientRect(g_pMainFrame->m_hWndMDIClient, &free);
        int w = FrameWidth(), h = FrameHeight();
        AspectFitFrameSize(&w, &h, free, free);
        const int x = (free.right - w) / 2, y = (free.bottom - h) / 2;
        // A frame larger than the free area would give a negative offset, so it starts at 0. The
        // right and bottom edges follow from the corner that results.
        place = RECT{x > 0 ? x : 0, y > 0 ? y : 0, 0, 0};
        place.right = place.left + w;
        place.bottom = place.top + h;
    }
    return CView::Create(className, windowName, style | WS_MAXIMIZE, place, parent, id, context);
}

void CGView::OnInitialUpdate()
{
    g_pCurrentCGView = this;
    theAppState.m_pCGView = this;
    OnUpdate(nullptr, 0, nullptr);
    CMainFrame* frame = g_pMainFrame;
    // The frame holds one host dialog; a further view becomes the current one but makes no second
    // dialog.
    if (!frame || frame->m_pPageEngineHostDlg)
        return;
    auto* host = new CPageEngineHostDlg;
    {
        ProgramResources resources;
        if (!host->Create(IDD_PAGE_ENGINE_HOST, this)) {
            delete host;
            return;
        }
    }
    frame->m_pPageEngineHostDlg = host;
    RECT client{};
    if (CWnd* parent = GetParent())
        ::GetClientRect(parent->m_hWnd, &client);
    // The dialog is never made smaller than the video frame: a parent client of 500 by 700 with a
    // frame of 720 by 486 gives 720 by 700.
    const int w = client.right > FrameWidth() ? client.right : FrameWidth();
    const int h = client.bottom > FrameHeight() ? client.bottom : FrameHeight();
    host->MoveWindow(0, 0, w, h, FALSE);
    host->ShowWindow(SW_SHOW);
}

BOOL CGView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The engine sees the command first, but its answer is not used: the base class handles the
    // command as well.
    if (CGEditorBar())
        SendPageEngineCommand(nullptr, WM_COMMAND, wParam, lParam);
    return CView::OnCommand(wParam, lParam);
}

LRESULT CGView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;
    return CView::WindowProc(message, wParam, lParam);
}

void CGView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    // The flag stops a nested call caused by the SetWindowPos below, and minimising is ignored so
    // that the dialog keeps its last size.
    if (g_bViewSizing || (type != SIZE_RESTORED && type != SIZE_MAXIMIZED))
        return;
    CPageEngineHostDlg* host = PageEngineHostDialog();
    if (!m_bSizingEnabled || !host || !host->m_hWnd)
        return;
    if (theAppState.m_nMode != 0 && ChildFramesMaximised())
        return;
    g_bViewSizing = 1;
    ::SetWindowPos(host->m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    g_bViewSizing = 0;
}

void CGView::OnSetFocus(CWnd*)
{
    FocusModeView();
    Default();
}

void CGView::OnChar(UINT, UINT, UINT)
{
    const MSG* current = GetCurrentMessage();
    CPageEngineHostDlg* host = PageEngineHostDialog();
    // Sent on to the dialog, whose OnChar passes the record to the engine.
    if (current && host && host->m_hWnd)
        host->SendMessage(current->message, current->wParam, current->lParam);
}

void CGView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    if (!activate) {
        g_bActivating = 0;
        CView::OnActivateView(activate, activated, deactivated);
        return;
    }
    CCGEditorBar* bar = CGEditorBar();
    if (!bar || g_bActivating)
        return;
    // Set before SwitchMode and BringWindowToTop, since either can activate this view again.
    g_bActivating = 1;
    if (theAppState.m_nMode != 0)
        if (auto* app = static_cast<CTitlerApp*>(AfxGetApp()))
            app->SwitchMode(0, 1);
    FocusModeView();
    const bool maximised = ChildFramesMaximised();
    HWND engineView = bar->m_hEngineView;
    // Redrawing is held back while windows change places. Both halves test the same stored values,
    // so drawing is always switched on again.
    if (maximised && engineView)
        ::SendMessageA(engineView, WM_SETREDRAW, FALSE, 0);
    if (CFrameWnd* parent = GetParentFrame())
        parent->BringWindowToTop();
    if (g_pMainFrame)
        g_pMainFrame->SetFrameTitle(0);
    if (maximised && engineView) {
        ::SendMessageA(engineView, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(engineView, nullptr, FALSE);
    }
    CView::OnActivateView(activate, activated, deactivated);
    if (g_pMainFrame)
        g_pMainFrame->SetActiveView(this, FALSE);
    // The click is posted, so the engine window handles it only after this activation is finished.
    if (engineView) {
        ::PostMessageA(engineView, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        ::PostMessageA(engineView, WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(10, 10));
    }
}

void CGView::OnDraw(CDC* dc)
{
    CPageEngineHostDlg* host = PageEngineHostDialog();
    if (!dc || !host || !host->m_hWnd)
        return;
    RECT client{};
    // Erasing is suppressed in WindowProc, so the area around the dialog gets its colour here.
    GetClientRect(&client);
    ::FillRect(dc->GetSafeHdc(), &client, ::GetSysColorBrush(COLOR_APPWORKSPACE));
}
