/*
 * Builds the application's MDI main frame, routes its messages and takes it down again. The
 * constructor prepares the background texture and installs links; OnCreate then makes, docks and
 * hides the bars in a fixed order before it starts the timer, the store and the splash. Bars of
 * other components come from a registry of maker functions keyed by bar id, so a maker has to be
 * registered before OnCreate runs. Teardown is split: DestroyWindow stops what needs a live
 * window, and the destructor frees the made bars and withdraws the handles and pointers given to
 * others.
 */
#include "frame/win32/main_frame.h"
#include "frame/win32/frame_wiring.h"
#include "frame/win32/mode_menus.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "cg_engine.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/frame_menu.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/sequencer_pages.h"
#include "hwb32.h"
#include "jobfile/win32/image_mgr.h"
#include "online/frame_run_links.h"
#include "sequencer/seq_paint.h"
#include "store.h"
#include "tesselbridge.h"
#include "tundra32_background.h"
#include "vlmhive.h"
#include "views/win32/dialog_helpers.h"

// Set early in OnCreate and cleared by the destructor of the same frame, so users must expect null
// before and after.
CMainFrame* g_pMainFrame = nullptr;
// One-shot flag: OnCreate clears it as it announces the window handle to the hosts, so a second
// frame would not announce again.
int32_t g_bHandleNotAnnounced = 1;
void* g_hScrapbook = nullptr;
// Made in OnCreate and deleted in DestroyWindow; theAppState.m_pImageMgr points to the same object
// and has to be cleared with it.
CImageMgr* g_pImageMgr = nullptr;
int32_t g_bHostSelfSend = 0;
int32_t g_bPageEngineShutDown = 0;
char g_szHostTitlePath[260];

namespace {

struct BarMakerEntry {
    FrameBarMaker maker = nullptr;
    bool whenTemplateFound = false;  // asked only when its template is in the current resource module
};
// The map is a function-local static, built on first use, so a registration made while another
// unit's globals are being initialised still finds it ready.
std::map<UINT, BarMakerEntry>& barMakers() {
    static std::map<UINT, BarMakerEntry> makers;
    return makers;
}

// The resource module current while a block runs, restored at its end.
class ResourceModuleScope {
public:
    // A null module leaves the current one in force, so callers can pass a component's handle
    // without testing it first. The destructor restores the saved module on early returns too.
    explicit ResourceModuleScope(HINSTANCE module) : m_saved(AfxGetResourceHandle()) {
        if (module) AfxSetResourceHandle(module);
    }
    ~ResourceModuleScope() { AfxSetResourceHandle(m_saved); }

private:
    HINSTANCE m_saved;
};

// The leading separator becomes the stretching pane where MFC shows its menu and fly-by texts; the
// other three show the key states.
const UINT kStatusIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// SetButtons numbers images in order and skips separators: 162, 163 and 164 take images 0 to 2,
// 205 takes 3 and 190 takes 4. Inserting a button therefore shifts the image of every button after
// it. The count of 11 is passed by hand in OnCreate and has to follow the table.
const UINT kMainButtons[] = {162, 163, 164, ID_SEPARATOR, 205, ID_SEPARATOR, 190, 191, 193, 192, 196};
// Shared by the sequencer and the fx toolbar, so 147, 148 and 149 reach the same Cut, Copy and
// Paste handlers from either. The count of 10 is passed by hand at both calls.
const UINT kSequencerButtons[] = {147, 148, 149, ID_SEPARATOR, 5744, 5735, ID_SEPARATOR, 1350, 5749, ID_SEPARATOR};
// A 0 is a separator. CreateCgEditToolBar addresses slots by index: 0 and 3 become the drop-down
// lists, 1 and 2 the gaps beside them, 7 and 8 the check buttons. Moving an entry means changing
// those indexes too.
const UINT kCgEditButtons[] = {0, 0, 0, 0, 0, 1450, 0, 1204, 1205, 0, 2995, 2998, 2996, 2997, 1211, 1212};

// OnCreate sends these text pointers to the buttons of bar 11059. They are literals, so they stay
// valid however long a receiver keeps them.
const struct {
    UINT id;
    const char* text;
} kStoreTips[] = {
    {19006, "Update Image Info"}, {19003, "Sort the Database"},     {19004, "Search for Images"},
    {19007, "Find a Single Image"}, {19008, "Find Next image"},     {19001, "Add Images to the Store"},
    {19012, "Change Folio Names"}, {19013, "Delete Image(s)"},
};

}  // namespace

// Registering an id again replaces its earlier maker, and a null maker removes the entry, after
// which makeBar treats the bar as absent rather than failed.
void RegisterFrameBarMaker(UINT barId, FrameBarMaker maker, bool whenTemplateFound) {
    if (maker) barMakers()[barId] = BarMakerEntry{maker, whenTemplateFound};
    else barMakers().erase(barId);
}

// A range handler receives only the control id, so OnJobListItemCommand, mapped for codes 15 and
// 16399, reads the code back from the current message. Commands mapped to OnEmptyCommand still
// count as handled, which keeps MFC from greying their controls for want of a handler.
IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_ACTIVATEAPP()
    ON_WM_SIZE()
    ON_WM_ACTIVATE()
    ON_WM_PAINT()
    ON_WM_CHAR()
    ON_WM_INITMENU()
    ON_WM_MENUSELECT()
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(608, OnEmptyCommand)
    ON_COMMAND(1205, OnEmptyCommand)
    ON_COMMAND(1215, OnEmptyCommand)
    ON_COMMAND(21000, OnEmptyCommand)
    ON_COMMAND(32771, OnEmptyCommand)
    ON_CONTROL_RANGE(5, 18000, 18127, OnControlDoubleClick)
    ON_MESSAGE(WM_SETTEXT, OnSetTextRule)
    ON_MESSAGE(WM_HELP, OnHelpRule)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)
    ON_COMMAND(22345, OnClearVideoBackground)
    ON_COMMAND(22346, OnUpdateVideoBackground)
    ON_COMMAND(22360, OnAutoUpdateBackground)
    // The job file and job line commands (the command switch handles the rest).
    ON_COMMAND_RANGE(230, 234, OnRecentJob)
    ON_COMMAND(21032, OnFileDelete)
    ON_WM_ENDSESSION()
    ON_COMMAND(184, OnTakeEvent)
    ON_COMMAND(147, OnCutEvent)
    ON_COMMAND(148, OnCopyEvent)
    ON_COMMAND(149, OnPasteEvent)
    ON_COMMAND(153, OnChangeRenderName)
    ON_COMMAND(24464, CommitAndClearChanges)
    ON_CONTROL_RANGE(15, 18000, 18127, OnJobListItemCommand)
    ON_CONTROL_RANGE(16399, 18000, 18127, OnJobListItemCommand)
    MODE_MENU_MESSAGE_ENTRIES()
    ON_REGISTERED_MESSAGE(g_uEditorNotify, OnEditorNotify)
    ON_REGISTERED_MESSAGE(g_uHaldenNotify, OnEditorNotify)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_REGISTERED_MESSAGE(g_uTamselLoadNotify, OnLoadNotify)
    ON_REGISTERED_MESSAGE(g_uWqtNotify, OnStoreNotify)
    ON_REGISTERED_MESSAGE(g_uScrapbookNotify, OnScrapbookMessage)
    ON_MESSAGE(WM_COPYDATA, OnCopyDataMessage)
    // The dialogs, help and window entries (frame/win32/frame_dialogs.cpp).
    ON_COMMAND(122, OnPreferences)
    ON_COMMAND(57605, OnPageSetup)
    ON_COMMAND(21011, OnToolTips)
    ON_COMMAND(57666, OnHelpTopics)
    ON_COMMAND(57670, OnHelpTopics)
    ON_COMMAND(21013, OnHelpTopics)
    ON_COMMAND(21015, OnHelpSearch)
    ON_COMMAND(205, OnAbout)
    ON_COMMAND(241, OnWebPage)
    ON_COMMAND(21012, OnEmptyCommand)
    ON_COMMAND(32778, OnEmptyCommand)
    ON_WM_SYSCOMMAND()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_MOVE()
    ON_MESSAGE(WM_ENTERSIZEMOVE, OnEnterSizeMove)
    ON_WM_QUERYENDSESSION()
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
    : m_backgroundSize(0, 0), m_bDestroying(0), m_pPageEngineHostDlg(nullptr), m_pSequencerDlg(nullptr),
      m_nTimerId(UINT_PTR(-1)), m_hHostWindow(nullptr), m_hHostParentWindow(nullptr), m_nThumbWidth(136),
      m_nThumbHeight(102), m_nThumbBits(24), m_nHostTitleCount(1), m_nIndex128(-1), m_nIndex132(-1),
      m_nIndex135(-1), m_nIndex222(-1), m_nIndexSpare1(-1), m_nIndexSpare2(-1), m_bFrameCreated(0),
      m_bCloseConfirmed(0), m_bClosed(0), m_sizeImage(16, 16), m_sizeButton(23, 24), m_nHostButtonCount(0),
      m_nLastClientWidth(0), m_nLastClientHeight(0), m_bEditFromRunPanel(0), m_bExitRunning(0), m_szTitle() {
    // The CG edit toolbar owns its lists and their font; their windows come with the bar.
    m_wndCgEditToolBar.m_pFirstCombo = new CComboBox;
    m_wndCgEditToolBar.m_pSecondCombo = new CComboBox;
    m_wndCgEditToolBar.m_pComboFont = new CFont;
    // Each mode row starts with its default bars, all marked visible.
    for (int r = 0; r < kModeRows; ++r)
        for (int c = 0; c < kModeBarsPerRow; ++c) {
            m_modeBars[r][c] = kStartModeBars[r][c];
            m_modeBarVisible[r][c] = 1;
        }
    // The message depends on the host type, so theAppState.m_nHostType has to be settled before
    // the frame is constructed.
    g_uHostMessage = HostMessageFor(theAppState.m_nHostType);

    HINSTANCE resources = AfxGetResourceHandle();
    // Without the bitmap the frame still works: the size stays 0 by 0, the brush has no handle,
    // and the calls below pass null handles on.
    if (HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(resources, "Q_TEXTURE_BACKGROUND", IMAGE_BITMAP, 0, 0, 0))) {
        m_backgroundBitmap.Attach(bitmap);
        m_backgroundBrush.CreatePatternBrush(&m_backgroundBitmap);
        BITMAP info{};
        ::GetObjectA(bitmap, sizeof info, &info);
        m_backgroundSize = CSize(info.bmWidth, info.bmHeight);
    }
    m_hollowBrush.Attach(::GetStockObject(HOLLOW_BRUSH));
    m_greyBrush.CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    // The receivers get the raw handles while the frame keeps the objects, which is why the
    // destructor sets both back to null.
    TundraSetBackground(0, m_backgroundBrush.GetSafeHandle(), m_backgroundBitmap.GetSafeHandle());
    SetFrameTexture(static_cast<HBITMAP>(m_backgroundBitmap.GetSafeHandle()));
    InstallModeSwitch();
    InstallAppFrameLinks();
    MakeFrameEventBars();
}

CMainFrame::~CMainFrame() {
    if (HostHasStore(theAppState.m_nHostType)) CloseStore();
    m_bDestroying = 1;
    // The value -1 means no timer. DestroyWindow normally has killed it and reset the id by now;
    // this covers a frame that ends by another way.
    if (m_nTimerId != UINT_PTR(-1) && m_hWnd) ::KillTimer(m_hWnd, m_nTimerId);
    m_nTimerId = UINT_PTR(-1);
    FreeEventTypeBitmaps();
    CloseJobDatabase();
    delete m_pPageEngineHostDlg;
    m_pPageEngineHostDlg = nullptr;
    // GetNext moves pos on before the delete runs, so the loop does not depend on the bar just
    // freed. Only bars made by makeBar are in this list; the toolbars that are members end with
    // the frame.
    for (POSITION pos = m_madeBars.GetHeadPosition(); pos;) delete static_cast<CControlBar*>(m_madeBars.GetNext(pos));
    m_madeBars.RemoveAll();
    DeleteFrameEventBars();
    // The brush and bitmap members are destroyed after this body ends, so their handles are
    // withdrawn from the painting code first.
    TundraSetBackground(0, nullptr, nullptr);
    SetFrameTexture(nullptr);
    m_hollowBrush.Detach();  // the stock brush is not the frame's to delete
    // Only the frame that is registered clears the globals, so the end of another instance leaves
    // them alone.
    if (g_pMainFrame == this) {
        ClearWatchedFrame();
        g_pMainFrame = nullptr;
        g_pfnInsertLineAfterCurrent = nullptr;
    }
}

// Has three outcomes: true for a bar made and added to m_madeBars, false alone for a bar this
// setup does not have, and false with *failed set when the maker returned null. It never resets
// *failed, so the caller starts with false and tests the flag, not the result.
bool CMainFrame::makeBar(UINT barId, UINT templateId, DWORD alignment, bool* failed) {
    auto it = barMakers().find(barId);
    if (it == barMakers().end()) return false;
    // The template is looked up in the current resource module, so a bar whose template lives in
    // another module needs a ResourceModuleScope around the call.
    if (it->second.whenTemplateFound &&
        !::FindResourceA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId), MAKEINTRESOURCEA(5)))
        return false;  // a component without the bar: no bar, and no failure
    CControlBar* bar = it->second.maker(this, templateId, alignment, barId);
    if (!bar) {
        *failed = true;
        return false;
    }
    m_madeBars.AddTail(bar);
    return true;
}

bool CMainFrame::createToolBar(CToolBar& bar, UINT id, UINT bitmap, const UINT* ids, int count) {
    if (!bar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, id)) return false;
    if (!bar.LoadBitmap(bitmap)) return false;
    if (!bar.SetButtons(ids, count)) return false;
    bar.SetSizes(m_sizeButton, m_sizeImage);
    return true;
}

bool CMainFrame::createHostToolBar() {
    HostToolbarLayout layout = HostToolbarFor(theAppState.m_nHostType);
    if (!m_wndHostToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, 29000)) return false;
    if (!m_wndHostToolBar.LoadBitmap(128)) return false;
    // The array first gets its count, then the buttons by index.
    if (!m_wndHostToolBar.SetButtons(nullptr, layout.count)) return false;
    // The smaller of the two counts limits the loop: with a count of 12 and 9 buttons listed,
    // slots 9 to 11 stay blank; with 14 listed, the last two are ignored.
    int n = int(layout.buttons.size()) < layout.count ? int(layout.buttons.size()) : layout.count;
    for (int i = 0; i < n; ++i) {
        const ToolbarButton& b = layout.buttons[size_t(i)];
        UINT style = b.style == 1 ? TBBS_SEPARATOR : b.style == 2 ? TBBS_CHECKBOX : TBBS_BUTTON;
        // For a separator the last argument is a width in pixels, not an image index, hence the 0.
        m_wndHostToolBar.SetButtonInfo(i, b.id, style, b.style == 1 ? 0 : b.image);
    }
    m_nHostButtonCount = layout.count;
    m_nIndex128 = layout.index128;
    m_nIndex132 = layout.index132;
    m_nIndex135 = layout.index135;
    m_nIndex222 = layout.index222;
    m_wndHostToolBar.SetSizes(m_sizeButton, m_sizeImage);
    return true;
}

// Returns 1 when the bar is made and -1 when its window or bitmap cannot be. The order matters:
// the slots must exist before the lists are placed over them, and the lists before they get a
// font.
int CMainFrame::CreateCgEditToolBar() {
    if (!m_wndCgEditToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, 21026)) return -1;
    if (!m_wndCgEditToolBar.LoadBitmap(11087)) return -1;
    m_wndCgEditToolBar.SetButtons(kCgEditButtons, int(sizeof kCgEditButtons / sizeof kCgEditButtons[0]));
    m_wndCgEditToolBar.SetSizes(m_sizeButton, m_sizeImage);

    // A drop-down list in place of a button: the button becomes a separator of the
    // list's width holding its id, its neighbour a gap; the list opens depth pixels deep.
    auto placeList = [this](CComboBox& list, int button, UINT id, int width, int gapButton, int gap, int depth,
                            DWORD style) {
        // Both widths are set before the rectangle is read, because they move the slots that
        // follow. For the second list the gap is slot 2, to the left of its own slot 3, so reading
        // first would give a stale position.
        m_wndCgEditToolBar.SetButtonInfo(button, id, TBBS_SEPARATOR, width);
        m_wndCgEditToolBar.SetButtonInfo(gapButton, ID_SEPARATOR, TBBS_SEPARATOR, gap);
        CRect rect;
        m_wndCgEditToolBar.GetItemRect(button, &rect);
        rect.top = 3;
        // The rectangle's height is the opened depth, not that of the closed box: the template
        // list runs from 3 to 403, the title type list from 3 to 133.
        rect.bottom = 3 + depth;
        list.Create(style, rect, &m_wndCgEditToolBar, id);
    };
    placeList(TemplateList(), 0, 1221, 200, 1, 9, 400, 0x10210803);
    placeList(TitleTypeList(), 3, 1209, 70, 2, 2, 130, 0x10010003);

    // Images 1 and 2 match the automatic numbering: 1450 is the first real button and has image 0,
    // then come 1204 and 1205. Only the style changes, with 1204 starting checked.
    m_wndCgEditToolBar.SetButtonInfo(7, 1204, TBBS_CHECKBOX | TBBS_CHECKED, 1);
    m_wndCgEditToolBar.SetButtonInfo(8, 1205, TBBS_CHECKBOX, 2);

    BOOL made;
    // Systems with double-byte character sets get an 8 point font (80 tenths); others get a named
    // face 12 pixels high. If neither can be made, the lists keep their default font.
    if (!::GetSystemMetrics(SM_DBCSENABLED)) {
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Myriad Web");
        made = m_wndCgEditToolBar.m_pComboFont->CreateFontIndirect(&lf);
    } else {
        made = m_wndCgEditToolBar.m_pComboFont->CreatePointFont(80, "");
    }
    if (made) {
        TemplateList().SetFont(m_wndCgEditToolBar.m_pComboFont);
        TitleTypeList().SetFont(m_wndCgEditToolBar.m_pComboFont);
    }
    return 1;
}

// Runs as numbered steps whose order counts: the base class first, then bars, docking, visibility
// and at last the services that expect a finished frame. A return of -1 makes the window creation
// fail.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    const int host = theAppState.m_nHostType;
    StartTraceLog();  // 1
    TraceLineText("---New Launch ---  %s\n", GetProductString());  // 2
    g_pMainFrame = this;  // 3
    // The on-line run adds its subtitle lines through the frame's own routine.
    g_pfnInsertLineAfterCurrent = [] {
        // The lambda captures nothing and reads the global at each call, so it follows the current
        // frame and does nothing when there is none.
        if (g_pMainFrame) g_pMainFrame->InsertLineAfterCurrent();
    };
    RegBeginBlock();
    RegEndBlock();
    // MFC would otherwise grey each menu item that has no entry in a message map, including those
    // that the command switch handles.
    m_bAutoMenuEnable = FALSE;  // 4
    LoadEventTypeBitmaps();  // 5
    // 6. The window exists already: its name and style are set on it.
    if (theAppState.m_bShowMaximized) lpcs->style |= WS_MAXIMIZE;
    lpcs->lpszName = GetProductString();
    // With this style MFC would rewrite the caption from the document title; without it the
    // product name stays.
    lpcs->style &= ~DWORD(FWS_ADDTOTITLE);
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, ::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & ~LONG_PTR(FWS_ADDTOTITLE));
    ::SetWindowTextA(m_hWnd, lpcs->lpszName);
    if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;  // 7
    SetFrameTitle(0);  // 8
    m_bFrameCreated = 1;
    const FramePlacement& place = g_settings.frame;  // 9
    // A saved width or height of 0 counts as no saved placement, and the window stays where it was
    // created. The maximized setting wins over any saved placement.
    if (place.width && place.height && !theAppState.m_bShowMaximized) {
        MoveWindow(place.x, place.y, place.width, place.height, TRUE);
    } else if (theAppState.m_bShowMaximized) {
        ShowWindow(SW_SHOWMAXIMIZED);
    }
    m_sizeImage = CSize(16, 16);  // 10
    // MFC requires a button to be at least 7 pixels wider and 6 higher than its image; 23 by 24
    // around 16 by 16 just meets the width.
    m_sizeButton = CSize(16 + 7, 16 + 8);
    g_pImageMgr = new CImageMgr(0, "List");  // 11
    theAppState.m_pImageMgr = g_pImageMgr;

    if (!createToolBar(m_wndToolBar, AFX_IDW_TOOLBAR, 128, kMainButtons, 11)) return -1;  // 12
    if (!createHostToolBar()) return -1;  // 13
    if (!createToolBar(m_wndSequencerToolBar, 11046, 11046, kSequencerButtons, 10)) return -1;  // 14
    CreateCgEditToolBar();  // 15

    bool failed = false;
    {  // 16
        // The inner block ends the scope right after the bar is made, so the toolbars that follow
        // load from the frame's own resources again.
        ResourceModuleScope scope(static_cast<HINSTANCE>(StoreResourceModule(0, 0, 0)));
        makeBar(11058, 11056, CBRS_TOP, &failed);
    }
    if (failed) return -1;
    if (!createToolBar(m_wndFxToolBar, 11064, 11046, kSequencerButtons, 10)) return -1;  // 17
    {  // 18
        CgAcceleratorRecord accel{};
        CgGetAccelerators(&accel);
        ResourceModuleScope scope(static_cast<HINSTANCE>(accel.instance));
        makeBar(506, 11079, g_settings.paletteLeft ? CBRS_LEFT : CBRS_RIGHT, &failed);
    }
    if (failed) return -1;
    // These controls stop repainting until something sends them WM_SETREDRAW with TRUE; ids that
    // the bar lacks are skipped.
    if (CControlBar* column = Bar(506))
        for (UINT id = 1116; id <= 1129; ++id)
            if (HWND control = ::GetDlgItem(column->m_hWnd, int(id))) ::SendMessageA(control, WM_SETREDRAW, FALSE, 0);
    const bool channelFirst = ChannelBarBeforeCgBar(host);  // 19
    // The comma expression tests the failed flag, not makeBar's result: a bar with no registered
    // maker returns false but must not stop the frame from opening.
    if (channelFirst && (makeBar(11051, 11069, CBRS_BOTTOM, &failed), failed)) return -1;  // 20
    if (makeBar(501, 11092, CBRS_BOTTOM, &failed), failed) return -1;  // 21
    if (!channelFirst) {  // 22
        if (makeBar(11051, 11069, CBRS_BOTTOM, &failed), failed) return -1;
        ShowBar(11051, FALSE);
    }
    // 23: the store mode bar and the sequencer tab bar.
    if (makeBar(11060, 11077, CBRS_BOTTOM, &failed), failed) return -1;
    if (makeBar(11049, 11092, CBRS_BOTTOM, &failed), failed) return -1;
    // These bars share template 11092 with 501 and 11049; the bar id is what tells the maker which
    // one is wanted.
    for (UINT id : {11065u, 11040u, 11043u})  // 24
        if (makeBar(id, 11092, CBRS_BOTTOM, &failed), failed) return -1;
    if (makeBar(502, 11086, CBRS_LEFT, &failed), failed) return -1;  // 25
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||  // 26
        !m_wndStatusBar.SetIndicators(kStatusIndicators, 4))
        return -1;
    if (makeBar(11055, 11050, CBRS_RIGHT, &failed), failed) return -1;  // 27
    if (makeBar(11059, 11057, CBRS_RIGHT, &failed), failed) return -1;  // 28
    if (CControlBar* tools = Bar(11059))
        for (const auto& tip : kStoreTips)
            if (HWND button = ::GetDlgItem(tools->m_hWnd, int(tip.id)))
                ::SendMessageA(button, 0x40E, 464, reinterpret_cast<LPARAM>(tip.text));
    // The shot box (bar 11054 from template 11078): docked at the right and hidden
    // until the Tools menu's "Shot Box" shows it.
    if (makeBar(11054, 11078, CBRS_RIGHT, &failed), failed) return -1;
    if (g_pfnInitEffectsLibraries) g_pfnInitEffectsLibraries();  // 29
    {  // 30
        void* slots[3] = {};
        FX_Query(slots);
        // The bar is tried first with the effects library's module. If the maker fails there, the
        // flag is cleared and the bar is tried once more with the current module; with no library
        // module, only the current one is used. A bar that is merely absent from the library's
        // module is not retried.
        if (slots[2]) {
            ResourceModuleScope scope(static_cast<HINSTANCE>(slots[2]));
            makeBar(11066, 3020, CBRS_RIGHT, &failed);
        }
        if (failed) {
            failed = false;
            makeBar(11066, 3020, CBRS_RIGHT, &failed);
        } else if (!slots[2]) {
            makeBar(11066, 3020, CBRS_RIGHT, &failed);
        }
        if (failed) return -1;
    }
    {  // 31
        void* slots[3] = {};
        EMB_Query(slots);
        ResourceModuleScope scope(static_cast<HINSTANCE>(slots[2]));
        if (makeBar(11041, 30107, CBRS_RIGHT, &failed), failed) {
            ::OutputDebugStringA("Emblemkit load failed");
            return -1;
        }
    }

    // 32: docking permissions and the tooltip and fly-by styles.
    auto allow = [this](UINT id, DWORD dock) {
        // Bars that this setup lacks give null here and are passed over, so the id lists below can
        // name every possible bar.
        if (CControlBar* bar = Bar(id)) {
            bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
            bar->EnableDocking(dock);
        }
    };
    for (UINT id : {UINT(AFX_IDW_TOOLBAR), 29000u, 11046u, 11064u, 21026u, 11058u}) allow(id, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    m_wndSequencerToolBar.SetSizes(m_sizeButton, m_sizeImage);
    m_wndFxToolBar.SetSizes(m_sizeButton, m_sizeImage);
    for (UINT id : {11051u, 501u, 11049u, 11060u, 11065u, 11043u, 11040u}) allow(id, CBRS_ALIGN_BOTTOM);
    for (UINT id : {506u, 11055u}) allow(id, CBRS_ALIGN_RIGHT);
    if (CControlBar* panel = Bar(11055)) {  // 33
        // Control 102 is only a placeholder: its screen rectangle is converted to the panel's
        // coordinates, handed to the scrapbook, and the control is destroyed. With the panel's
        // client corner at (900, 100), a placeholder at (910, 140) gives (10, 40).
        if (HWND place = ::GetDlgItem(panel->m_hWnd, 102)) {
            RECT r{};
            ::GetWindowRect(place, &r);
            ::MapWindowPoints(nullptr, panel->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            g_hScrapbook = SB_ExOpen("SCRAPBOOK.DAT", panel->m_hWnd, &r);
            ::DestroyWindow(place);
        }
    }
    SB_SetParentResourceHandle(AfxGetResourceHandle());
    for (UINT id : {11041u, 11059u, 11066u}) allow(id, CBRS_ALIGN_RIGHT);
    allow(11054, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    allow(502, CBRS_ALIGN_LEFT);

    // Creates the frame's dock bars, so it has to come before the first DockControlBar call.
    EnableDocking(CBRS_ALIGN_ANY);  // 34
    DockControlBar(&m_wndHostToolBar, AFX_IDW_DOCKBAR_TOP);
    DockControlBarLeftOf(&m_wndCgEditToolBar, &m_wndHostToolBar);
    for (UINT id : {UINT(AFX_IDW_TOOLBAR), 11046u, 11064u, 11058u})
        if (CControlBar* bar = Bar(id)) DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
    if (!channelFirst) {
        DockBarById(501, AFX_IDW_DOCKBAR_BOTTOM);
    } else {
        DockBarById(11051, AFX_IDW_DOCKBAR_BOTTOM);
        // Placing one bar beside the other needs both, so if either is missing 501 is docked
        // alone.
        if (Bar(501) && Bar(11051)) DockControlBarLeftOf(Bar(501), Bar(11051));
        else DockBarById(501, AFX_IDW_DOCKBAR_BOTTOM);
    }
    DockBarById(506, AFX_IDW_DOCKBAR_RIGHT);
    DockBarById(11055, AFX_IDW_DOCKBAR_RIGHT);
    DockBarById(502, AFX_IDW_DOCKBAR_LEFT);
    for (UINT id : {11049u, 11060u, 11065u, 11043u, 11040u}) DockBarById(id, AFX_IDW_DOCKBAR_BOTTOM);
    for (UINT id : {11041u, 11059u, 11066u}) DockBarById(id, AFX_IDW_DOCKBAR_RIGHT);
    DockBarById(11054, AFX_IDW_DOCKBAR_RIGHT);

    // Hiding follows docking, so each of these bars already has its dock position when it is shown
    // later.
    for (UINT id : {11046u, 11049u, 11065u, 11064u, 11066u, 11060u, 11058u, 11059u, 11043u, 11040u, 11041u,  // 35
                    UINT(AFX_IDW_TOOLBAR), 11054u})
        ShowBar(id, FALSE);
    // Either dimension is enough: a 1024 by 600 screen hides the panel, 1024 by 768 keeps it.
    if (FrameScreenMetric(SM_CXSCREEN) <= 800 || FrameScreenMetric(SM_CYSCREEN) <= 600) ShowBar(11055, FALSE);  // 36
    if (HidesJobListStrip(host)) {  // 37
        ShowBar(502, FALSE);
        ShowBar(11051, FALSE);
    } else if (host == 2 || host == 3 || host == 6) {
        ShowBar(11051, FALSE);
        ShowBar(502, TRUE);
    } else {
        // Bar 11051 is left as it was: hidden if it was made after 501 in step 22, otherwise still
        // visible.
        ShowBar(502, TRUE);
    }
    // 38
    if (AfxGetApp()) AfxGetApp()->m_pMainWnd = this;
    if (CMenu* menu = GetMenu()) {  // 39
        // Both ticks match the start state, since 506 and 501 are not among the bars hidden above.
        if (HMENU tools = MenuFindSubMenuById(411, menu->GetSafeHmenu())) {
            ::CheckMenuItem(tools, 506, MF_BYCOMMAND | MF_CHECKED);
            ::CheckMenuItem(tools, 501, MF_BYCOMMAND | MF_CHECKED);
        }
    }
    m_nTimerId = UINT_PTR(-1);  // 40
    // Takes the first id from 2 to 15 for which the timer starts. The returned value is kept, as
    // KillTimer needs it later.
    for (UINT_PTR id = 2; id <= 15; ++id) {
        m_nTimerId = FrameSetTimer(m_hWnd, id, 1000);
        if (m_nTimerId) break;
    }
    StartStore();  // 41
    auto* app = static_cast<CTitlerApp*>(AfxGetApp());  // 42
    // The splash is skipped only if the host type allows that and the application has it switched
    // off; with no application object it is shown.
    if (!(SplashMayBeSwitchedOff(host) && app && app->m_bSplashOff)) {
        EnableSplash(theAppState.m_bCrashRecovery, 1);
        ShowSplash(this);
    } else {
        StartWithoutSplash();
    }
    if (g_bHandleNotAnnounced) {  // 43
        g_bHandleNotAnnounced = 0;
        // The flag is up only around this post, marking the announcement as the program's own.
        g_bHostSelfSend = 1;
        PostHostMessageToAll(QCG_HANDLE, reinterpret_cast<LPARAM>(m_hWnd), "P QCG_HANDLE\n");
        g_bHostSelfSend = 0;
    }
    RecalcLayout();
    // Comes after all bars and services are up, so the watcher does not get a half-built frame;
    // DestroyWindow withdraws it first.
    PublishWatchedFrame();
    FrameCheckWiring();  // every entry the frame reaches is filled by now
    return 0;  // 44
}

// Each pointer is set to null once its object is deleted, and the timer id goes back to -1, so the
// destructor that follows does not free or kill the same things twice. The host gets its notice
// before the base call, while the frame's window still exists.
BOOL CMainFrame::DestroyWindow() {
    m_bDestroying = 1;
    // The host watcher ends before the frame goes, and finds no frame afterwards.
    ClearWatchedFrame();
    StopHostWatcher();
    if (m_nTimerId != UINT_PTR(-1)) {
        ::KillTimer(m_hWnd, m_nTimerId);
        m_nTimerId = UINT_PTR(-1);
    }
    delete g_pImageMgr;
    g_pImageMgr = nullptr;
    theAppState.m_pImageMgr = nullptr;
    delete m_pPageEngineHostDlg;
    m_pPageEngineHostDlg = nullptr;
    delete m_pSequencerDlg;
    m_pSequencerDlg = nullptr;
    auto* app = static_cast<CTitlerApp*>(AfxGetApp());
    if (app && app->m_bServerStart && m_hHostWindow)
        SendHostMessage(m_hHostWindow, QCG_TERMINATED, 0, "S QCG_TERMINATED\n");
    return CMDIFrameWnd::DestroyWindow();
}
