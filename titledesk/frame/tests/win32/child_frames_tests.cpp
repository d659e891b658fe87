// The child frames in the real main frame: the maximised start from the settings
// file, the placement store and its checks, the caption double click, closing by
// the system menu, the sibling engine windows, and the component documents and
// views over recorded component entries.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "store.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/child_frames.h"
#include "views/win32/frame/component_entries.h"
#include "views/win32/frame/component_views.h"

// A plain view for the CG frame, so that no page engine starts.
class PlainTestView : public CView {
    // open() asks for this view by its name as a string. That needs run-time class information and
    // a way to create an object from it, and the DYNCREATE macro pair supplies both.
    DECLARE_DYNCREATE(PlainTestView)
public:
    // CView leaves OnDraw pure virtual, so without this empty body the class could not be
    // instantiated.
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(PlainTestView, CView)

namespace {

// Serves as the maker for every id in kBars. Whatever bar is asked for, the frame gets a plain
// dialog bar that keeps the requested alignment and id; the id matters because a frame looks its
// control bars up by it.
CControlBar* plainBar(CMainFrame* frame, UINT, DWORD alignment, UINT barId)
{
    auto* bar = new CDialogBar;
    // When no window comes into being, nothing else holds the object, so it is deleted here and
    // null reports the failure.
    if (!bar->Create(frame, MAKEINTRESOURCEA(30001), alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    return bar;
}
// SetUp registers plainBar for these ids and TearDown unregisters it again. Both loop over this
// one list, so an id added here is cleaned up as well.
const UINT kBars[] = {501, 506, 502, 11051, 11055, 11040, 11041, 11043, 11065, 11066};

// What reached the recorded component entries.
struct ComponentLog {
    // Entry names in the order they were called. Some tests compare the whole list right after
    // opening a frame, so a recorder that logs one more name at that time changes what they must
    // expect.
    std::vector<std::string> calls;
    HWND view = nullptr;
    void* queried = nullptr;
} g_log;

HWND g_componentParentWindow = nullptr;
// Makes the window that plays the component's own. It starts at 10 x 10, a size no test expects
// after a fit, so a resize that did not happen shows up. As a child of the view it is destroyed
// together with it.
HWND makeComponentWindow(HWND view)
{
    return ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, view, nullptr, nullptr, nullptr);
}
// The init recorders return a real window and not just a token value, because tests later find it
// as the engine view of the mode's bar, resize it and read its rectangle back.
HWND recordFxInit(intptr_t, HWND view, HWND, HMENU, void*, HWND)
{
    g_log.calls.push_back("fxInit");
    return makeComponentWindow(view);
}
intptr_t recordFxExit(intptr_t)
{
    g_log.calls.push_back("fxExit");
    return 0;
}
HWND recordEmbInit(intptr_t, HWND view, HWND, HMENU, void*, HWND)
{
    g_log.calls.push_back("embInit");
    return makeComponentWindow(view);
}
void recordEmbExit(intptr_t) { g_log.calls.push_back("embExit"); }
HWND recordGrabCreate(void*, HWND view, HWND, HMENU, HWND, HWND)
{
    g_log.calls.push_back("grabCreate");
    return makeComponentWindow(view);
}
// Logs only the dialog's initialisation. Any other message passes unrecorded, so the exact list
// compared in the frame grab test does not depend on which further messages are sent to the panel.
LRESULT recordGrabPanel(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        g_log.calls.push_back("grabPanel init");
    return 0;
}
intptr_t recordGrabClose(intptr_t)
{
    g_log.calls.push_back("grabClose");
    return 0;
}
LRESULT recordEmbDlg(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        g_log.calls.push_back("embDlg init");
    return 0;
}
// Fills the three slots with different values, so a test can tell which one was picked: the logo
// document must answer 0x1234, the middle slot, and neither 11 nor 33.
int recordEmbQuery(void* slots[3])
{
    g_log.calls.push_back("embQuery");
    slots[0] = reinterpret_cast<void*>(11);
    slots[1] = reinterpret_cast<void*>(0x1234);
    slots[2] = reinterpret_cast<void*>(33);
    return 0;
}

class ChildFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The instance handle stays set once MFC is initialised, so the check makes this run for
        // the first test of the process only.
        if (!AfxGetInstanceHandle())
            AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        // Called for its side effect on linking: naming the frame's class list pulls in the
        // classes that open() later looks up by name.
        FrameRuntimeClasses();
        // Points the program at the test's own directory. It must be set before the frame is
        // created, as the settings file that writeSetting and readSetting use, velmor.ini, lies
        // there.
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        // These objects are global and outlive a test, so the state that an earlier one may have
        // changed is put back to a known start here.
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        theAppState.m_nHostType = 0;
        theAppState.m_nOemFlags = 0;
        theAppState.m_bShowMaximized = 0;
        theAppState.m_nMode = 0;
        app()->m_bServerStart = 0;
        app()->m_bSplashOff = 1;
        g_pfnFrameScreenMetric = nullptr;
        g_pfnFrameSetTimer = nullptr;
        // Frames start out unmaximised. A test that finds SC_MAXIMIZE here later knows that the
        // settings file or a command put it there.
        theAppState.m_nChildShowCommand = SC_RESTORE;
        theAppState.m_pCGView = theAppState.m_pFxView = theAppState.m_pLogoView = nullptr;
        g_settings = ProgramSettings{};
        // The video frame's size, 320 x 240. The size test of the CG frame expects exactly these
        // numbers inside the frame's edges.
        g_settings.horzResolution = 320;
        g_settings.vertResolution = 240;
        app()->m_nPreviousSwitchMode = -1;
        for (UINT id : kBars)
            RegisterFrameBarMaker(id, plainBar);
        g_frameHooks = FrameHooks{};
        g_log = ComponentLog{};
        // The copy is taken before the table is cleared through the reference below; the other way
        // round TearDown would put back an empty table.
        saved = ComponentEntryTable();
        ComponentEntries& e = ComponentEntryTable();
        e = ComponentEntries{};
        e.fxInit = recordFxInit;
        e.fxExit = recordFxExit;
        e.embInit = recordEmbInit;
        e.embExit = recordEmbExit;
        e.embDlg = recordEmbDlg;
        e.embQuery = recordEmbQuery;
        e.frameGrabCreate = recordGrabCreate;
        e.frameGrabPanelProc = recordGrabPanel;
        e.frameGrabClose = recordGrabClose;
        // The answer is set in advance, so that a message box raised on the way does not wait for
        // a user.
        TundraScriptMessageBox(TUNDRA_ID_NO);
    }
    void TearDown() override
    {
        // MFC posts a quit message when the window known as the main window is destroyed. Clearing
        // the pointer first keeps that message out of the queue the next test will read.
        app()->m_pMainWnd = nullptr;
        // The frame goes while the recorders are still in the table, because destroying a
        // component's frame calls its exit entry. A frame window deletes its own object when
        // destroyed, so the pointer is only cleared and not deleted.
        if (frame)
            frame->DestroyWindow();
        frame = nullptr;
        // The templates go with the test.
        ComponentEntryTable() = saved;
        for (UINT id : kBars)
            RegisterFrameBarMaker(id, nullptr);
        _putenv_s("TD_WORK_DIR", "");
    }
    // The cast is unchecked: the program's application object has to be a CTitlerApp.
    static CTitlerApp* app() { return static_cast<CTitlerApp*>(AfxGetApp()); }
    void writeSetting(const char* key, const char* value)
    {
        ::WritePrivateProfileStringA("Preferences", key, value, (dir.path() / "velmor.ini").string().c_str());
    }
    // A key that is missing reads as an empty string. That lets a test tell "nothing was written"
    // from a written "0", as the placement test does for a zero width and a negative corner.
    std::string readSetting(const char* key)
    {
        char text[64] = {};
        ::GetPrivateProfileStringA("Preferences", key, "", text, sizeof text,
                                   (dir.path() / "velmor.ini").string().c_str());
        return text;
    }
    void create()
    {
        // A fatal assertion can stand only in a function that returns void, which is why this
        // helper returns nothing and leaves its result in the member.
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr));
        // An MDI child created without a parent takes the thread's main window as its parent, so
        // this must be set before open() is called.
        app()->m_pMainWnd = frame;
        // Leaves enough free client area for the placements used below; the placement test asserts
        // more than 300 x 200.
        frame->MoveWindow(0, 0, 1000, 800);
        // The main frame has to be visible, since IsWindowVisible is false for a child whose
        // parent is hidden.
        frame->ShowWindow(SW_SHOWNOACTIVATE);
        frame->RecalcLayout();
    }
    // Opens a document of a fresh template; its frame.
    CFrameWnd* open(UINT id, const char* doc, const char* frameClass, const char* view)
    {
        // FromName gives null for a class the program does not hold, so each name must belong to a
        // class that is linked in. The template is not added to the application; the vector alone
        // keeps track of it.
        auto* t = new CMultiDocTemplate(id, CRuntimeClass::FromName(doc), CRuntimeClass::FromName(frameClass),
                                        CRuntimeClass::FromName(view));
        templates.push_back(t);
        // A null path makes a new, empty document, and TRUE shows its frame.
        CDocument* d = t->OpenDocumentFile(nullptr, TRUE);
        if (!d)
            return nullptr;
        // The frame is reached by way of the document's first view. GetNextView moves the position
        // on as it returns, so it needs a variable and cannot take the call's result directly.
        POSITION p = d->GetFirstViewPosition();
        CView* v = d->GetNextView(p);
        return v ? v->GetParentFrame() : nullptr;
    }
    static void pump()
    {
        MSG msg;
        // Takes what is queued, including messages posted while it runs, and returns when the
        // queue is empty instead of waiting for more.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
    std::vector<CDocTemplate*> templates;
    ComponentEntries saved{};
};

// Start-up finds the templates' classes by name, so the program holds only those that
// something links in: every class the six templates name is in the frame's class
// list (the sequencer's document and view were missing, and the sequencer template
// was registered only while other code happened to pull their file in).
TEST(FrameClasses, EveryModeTemplatesClassesComeWithTheFrame)
{
    std::vector<std::string> linked;
    // The list of classes ends with a null pointer; the template table below ends with an entry
    // whose id is 0.
    for (CRuntimeClass* const* c = FrameRuntimeClasses(); *c; ++c)
        linked.push_back((*c)->m_lpszClassName);
    int templates = 0;
    for (const ModeTemplateClasses* t = ModeTemplateTable(); t->id; ++t, ++templates)
        for (const char* name : {t->doc, t->frame, t->view}) {
            SCOPED_TRACE(std::to_string(t->id) + " " + name);
            // Two separate checks: the first asks whether the frame's own list holds the class,
            // the second whether the running program can find it. The second alone could pass just
            // because other code links the class in.
            EXPECT_TRUE(std::find(linked.begin(), linked.end(), std::string(name)) != linked.end())
                << "not in the frame's class list";
            EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << "not linked in";
        }
    // Without the count the loops would also pass over an empty or shortened table.
    EXPECT_EQ(templates, 6);
}

TEST_F(ChildFrames, TheSavedMaximisedStateOpensEveryFrameMaximised)
{
    // 61488 is SC_MAXIMIZE, 0xF030, written in decimal. It goes in before create(), so it is there
    // whenever the opening frames read it.
    writeSetting("LayoutViewmaximized", "61488");
    create();
    CFrameWnd* cg = open(128, "CHalden2Doc", "CChildFrame", "PlainTestView");
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(theAppState.m_nChildShowCommand, int(SC_MAXIMIZE));
    EXPECT_TRUE(cg->GetStyle() & WS_MAXIMIZE);
    CFrameWnd* logo = open(135, "LogoDoc", "CLogoChildFrame", "LogoView");
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(::IsZoomed(logo->m_hWnd)) << theAppState.m_nMode << " " << theAppState.m_nChildShowCommand << " "
                                          << ::IsZoomed(cg->m_hWnd) << " " << std::hex << logo->GetStyle();
    EXPECT_EQ(static_cast<CModeChildFrame*>(logo)->m_nLastSysCommand, UINT(SC_MAXIMIZE));
    // The CG frame cannot be closed from its system menu, and ignores the command.
    HMENU system = ::GetSystemMenu(cg->m_hWnd, FALSE);
    // GetMenuState answers -1 only for an item that does not exist, so Close is gone from the menu
    // and not merely greyed. The command is still sent below, as a key can produce it without the
    // menu.
    EXPECT_EQ(::GetMenuState(system, SC_CLOSE, MF_BYCOMMAND), UINT(-1));
    cg->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(cg->IsWindowVisible());
    // The ignored close is not recorded either: the last command is still the one from opening.
    EXPECT_EQ(static_cast<CModeChildFrame*>(cg)->m_nLastSysCommand, UINT(SC_MAXIMIZE));
}

TEST_F(ChildFrames, PlacementsAreCheckedAgainstTheFreeClientArea)
{
    create();
    RECT free{};
    frame->GetFreeClientRect(&free);
    // The good placement used below, 200 x 100 at 20, 10, ends at 220 and 110 and so lies within
    // these bounds.
    ASSERT_GT(free.right, 300);
    ASSERT_GT(free.bottom, 200);
    writeSetting("StoreViewx", "4000");
    writeSetting("StoreViewy", "10");
    writeSetting("StoreViewdx", "200");
    writeSetting("StoreViewdy", "100");
    // Starts with non-zero values, so that the empty result shows that loading cleared them and
    // did not simply leave them alone.
    FramePlacementValues p{1, 1, 1, 1};
    LoadFramePlacement("StoreView", &p);
    EXPECT_TRUE(PlacementEmpty(p));  // a corner off this desktop: the computed place is taken
    writeSetting("StoreViewx", "20");
    LoadFramePlacement("StoreView", &p);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.dx, 200);

    // A zero width writes nothing; negative corners are written as 0.
    FramePlacementValues zero{5, 5, 0, 50};
    SaveFramePlacement("DveView", nullptr, &zero);
    EXPECT_EQ(readSetting("DveViewx"), "");
    // Only the corner is corrected: -30 becomes 0 while 12, 300 and the height stay, so the saved
    // window keeps its size and is moved.
    FramePlacementValues negative{-30, 12, 300, 200};
    SaveFramePlacement("DveView", nullptr, &negative);
    EXPECT_EQ(readSetting("DveViewx"), "0");
    EXPECT_EQ(readSetting("DveViewy"), "12");
    EXPECT_EQ(readSetting("DveViewdx"), "300");
    // Without a placement the maximised state goes under the key and "LayoutView".
    theAppState.m_nChildShowCommand = SC_MAXIMIZE;
    SaveFramePlacement("FrameView", nullptr, nullptr);
    EXPECT_EQ(readSetting("FrameViewmaximized"), "61488");
    EXPECT_EQ(readSetting("LayoutViewmaximized"), "61488");
}

TEST_F(ChildFrames, ACaptionDoubleClickAlwaysMaximises)
{
    create();
    CFrameWnd* logo = open(135, "LogoDoc", "CLogoChildFrame", "LogoView");
    ASSERT_NE(logo, nullptr);
    ASSERT_FALSE(::IsZoomed(logo->m_hWnd));
    // Windows by itself restores a maximised window on a caption double click. The second pass is
    // therefore the one that shows the difference.
    for (int i = 0; i < 2; ++i) {
        logo->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
        pump();
        EXPECT_TRUE(::IsZoomed(logo->m_hWnd)) << i;  // the second keeps it maximised
        EXPECT_EQ(theAppState.m_nChildShowCommand, int(SC_MAXIMIZE)) << i;
    }
    EXPECT_EQ(readSetting("LayoutViewmaximized"), "61488");
}

TEST_F(ChildFrames, ClosingAComponentFrameHidesItAndReturnsToTheCgMode)
{
    create();
    const struct {
        int mode;
        UINT id;
        const char *doc, *frameClass, *view;
    } cases[] = {{6, 135, "LogoDoc", "CLogoChildFrame", "LogoView"}, {2, 132, "DVEDoc", "CDveChildFrame", "DVEView"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameClass);
        // Each pass starts in the frame's own mode, so the 0 found afterwards shows a switch back
        // to the CG mode.
        theAppState.m_nMode = c.mode;
        app()->m_nPreviousSwitchMode = c.mode;
        CFrameWnd* child = open(c.id, c.doc, c.frameClass, c.view);
        ASSERT_NE(child, nullptr);
        CDocument* doc = child->GetActiveDocument();
        child->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_FALSE(child->IsWindowVisible());
        EXPECT_EQ(theAppState.m_nMode, 0);
        EXPECT_EQ(static_cast<CModeChildFrame*>(child)->m_nLastSysCommand, UINT(SC_CLOSE));
        EXPECT_TRUE(::IsWindow(child->m_hWnd));  // the frame and its document stay
        // The last template is the one this pass opened. Finding the same document as its first
        // shows that closing did not remove it.
        POSITION p = templates.back()->GetFirstDocPosition();
        EXPECT_EQ(templates.back()->GetNextDoc(p), doc);
    }
}

TEST_F(ChildFrames, MinimisingAnotherFrameFitsTheCgEngineWindowButMinimisingTheCgFrameDoesNot)
{
    create();
    CFrameWnd* cg = open(128, "CHalden2Doc", "CChildFrame", "PlainTestView");
    ASSERT_NE(cg, nullptr);
    POSITION p = cg->GetActiveDocument()->GetFirstViewPosition();
    CView* cgView = cg->GetActiveDocument()->GetNextView(p);
    // A CG view of the test's own stands in; the engine window is a child of it.
    theAppState.m_pCGView = cgView;
    auto* bar = new CCGEditorBar;
    g_modeBars[0] = bar;
    // The window begins at 10 x 10 and has no border, so its window rectangle is also the area it
    // can draw in.
    bar->m_hEngineView = makeComponentWindow(cgView->m_hWnd);
    auto engineSize = [&] {
        RECT r;
        ::GetWindowRect(bar->m_hEngineView, &r);
        return std::make_pair(int(r.right - r.left), int(r.bottom - r.top));
    };
    CFrameWnd* logo = open(135, "LogoDoc", "CLogoChildFrame", "LogoView");
    ASSERT_NE(logo, nullptr);
    RECT cgClient;
    ::GetClientRect(cg->m_hWnd, &cgClient);
    // The other frame's minimising must give the engine window the whole client area of the CG
    // frame, measured just before.
    logo->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(engineSize(), std::make_pair(int(cgClient.right), int(cgClient.bottom)));

    logo->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ::MoveWindow(bar->m_hEngineView, 0, 0, 3, 3, FALSE);
    // 3 x 3 was set just above as a mark that no fit would produce; finding it unchanged means no
    // fit took place.
    cg->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(engineSize(), std::make_pair(3, 3));
    // Both globals are cleared before TearDown destroys the frames, so nothing there can reach the
    // deleted bar or a view that is going away.
    g_modeBars[0] = nullptr;
    delete bar;
    theAppState.m_pCGView = nullptr;
}

TEST_F(ChildFrames, TheLogoViewTakesItsComponentWindowAndIsInertInItsOwnMode)
{
    create();
    CFrameWnd* logo = open(135, "LogoDoc", "CLogoChildFrame", "LogoView");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(std::string(logo->GetActiveDocument()->GetTitle()), "Emblemkit");
    ASSERT_NE(theAppState.m_pLogoView, nullptr);
    CCGEditorBar* holder = EditorBarOfMode(6);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->m_hEngineView, nullptr);
    EXPECT_EQ(::GetParent(holder->m_hEngineView), theAppState.m_pLogoView->m_hWnd);
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"embInit", "embDlg init"}));
    // The component window fills the view.
    theAppState.m_pLogoView->MoveWindow(0, 0, 200, 150);
    RECT r, client;
    ::GetWindowRect(holder->m_hEngineView, &r);
    ::GetClientRect(theAppState.m_pLogoView->m_hWnd, &client);
    // Guards the comparison below: two empty rectangles would be equal too.
    EXPECT_GT(client.right, 150);
    EXPECT_EQ(r.right - r.left, client.right);
    EXPECT_EQ(r.bottom - r.top, client.bottom);

    // In mode 6 an activation changes nothing.
    theAppState.m_nMode = 6;
    app()->m_nPreviousSwitchMode = 6;
    g_log.calls.clear();
    auto* view = static_cast<LogoView*>(theAppState.m_pLogoView);
    view->OnActivateView(TRUE, view, nullptr);
    EXPECT_EQ(theAppState.m_nMode, 6);

    // The query value is asked once.
    auto* doc = static_cast<LogoDoc*>(logo->GetActiveDocument());
    EXPECT_EQ(doc->ComponentQueryValue(), 0x1234);
    EXPECT_EQ(doc->ComponentQueryValue(), 0x1234);
    // At most one and not exactly one, because the log was cleared above and a query asked before
    // that would no longer show.
    EXPECT_LE(std::count(g_log.calls.begin(), g_log.calls.end(), std::string("embQuery")), 1);

    // Destroying the frame ends the component and clears the holder.
    logo->DestroyWindow();
    EXPECT_EQ(EditorBarOfMode(6), nullptr);
    EXPECT_EQ(theAppState.m_pLogoView, nullptr);
    EXPECT_NE(std::find(g_log.calls.begin(), g_log.calls.end(), "embExit"), g_log.calls.end());
}

TEST_F(ChildFrames, TheFxViewActivatedInItsModeSwitchesNothingAndItsFrameEndsTheComponent)
{
    create();
    theAppState.m_nMode = 2;
    app()->m_nPreviousSwitchMode = 2;
    CFrameWnd* fx = open(132, "DVEDoc", "CDveChildFrame", "DVEView");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(std::string(fx->GetActiveDocument()->GetTitle()), "FX");
    ASSERT_NE(EditorBarOfMode(2), nullptr);
    auto* view = static_cast<DVEView*>(theAppState.m_pFxView);
    ASSERT_NE(view, nullptr);
    view->OnActivateView(TRUE, view, nullptr);
    EXPECT_EQ(theAppState.m_nMode, 2);
    fx->DestroyWindow();
    EXPECT_EQ(EditorBarOfMode(2), nullptr);
    EXPECT_NE(std::find(g_log.calls.begin(), g_log.calls.end(), "fxExit"), g_log.calls.end());
}

TEST_F(ChildFrames, TheFrameGrabViewKeepsAZeroSizeOutAndPassesTheFramesKeysOn)
{
    create();
    theAppState.m_nMode = 5;
    app()->m_nPreviousSwitchMode = 5;
    CFrameWnd* grab = open(134, "FrameDoc", "CFrameChildFrame", "FrameView");
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(std::string(grab->GetActiveDocument()->GetTitle()), "Frame Grab");
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"grabCreate", "grabPanel init"}));
    CView* view = theAppState.m_pFrameGrabView;
    ASSERT_NE(view, nullptr);
    HWND window = EditorBarOfMode(5)->m_hEngineView;
    // The size travels in the message itself, width in the low word and height in the high word,
    // so the view need not really be resized.
    view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 90));
    RECT r;
    ::GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 120);
    view->SendMessage(WM_SIZE, SIZE_RESTORED, 0);  // 0 x 0: the window stays
    ::GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 90);

    // A key of the main frame's table is posted to the frame and reported handled.
    ACCEL keys[] = {{FVIRTKEY, VK_F2, 9002}};
    HACCEL table = ::CreateAcceleratorTableA(keys, 1);
    HACCEL savedTable = frame->m_hAccelTable;
    frame->m_hAccelTable = table;
    MSG msg{view->m_hWnd, WM_KEYDOWN, VK_F2, 0, 0, {}};
    MSG drop;
    // Empties the frame's queue of older key messages, so the one found after the call must be the
    // one the view posted.
    while (PeekMessageA(&drop, frame->m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    EXPECT_TRUE(view->PreTranslateMessage(&msg));
    ASSERT_TRUE(PeekMessageA(&drop, frame->m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(drop.wParam, WPARAM(VK_F2));
    msg.wParam = VK_F3;  // not a key of the table
    EXPECT_FALSE(view->PreTranslateMessage(&msg));
    // The frame's own table goes back before the test's is destroyed; otherwise the frame would
    // keep a dead handle.
    frame->m_hAccelTable = savedTable;
    ::DestroyAcceleratorTable(table);

    grab->DestroyWindow();
    EXPECT_EQ(theAppState.m_pFrameGrabView, nullptr);
    EXPECT_EQ(g_log.calls.back(), "grabClose");
}

// A frame's window rectangle in its parent's client coordinates.
RECT placeOf(CWnd* w)
{
    // GetWindowRect answers in screen coordinates, but a child is moved in its parent's. Mapping
    // both corners makes the result comparable with what was passed to MoveWindow.
    RECT r;
    ::GetWindowRect(w->m_hWnd, &r);
    ::MapWindowPoints(nullptr, ::GetParent(w->m_hWnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(ChildFrames, TheCgFrameRefitsAfterASizeOrMoveWithinTheVideoFrameKeepingItsCorner)
{
    create();
    CFrameWnd* cg = open(128, "CHalden2Doc", "CChildFrame", "PlainTestView");
    ASSERT_NE(cg, nullptr);
    ASSERT_FALSE(::IsZoomed(cg->m_hWnd));
    cg->MoveWindow(30, 20, 700, 500);
    // The pair of messages that brackets a drag is sent by hand; painting is barred between them
    // and the refit comes with the second.
    cg->SendMessage(WM_ENTERSIZEMOVE);
    EXPECT_EQ(g_bPaintingAllowed, 0);
    // Meanwhile the frame leaves its background.
    HDC dc = ::CreateCompatibleDC(nullptr);
    EXPECT_EQ(cg->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)), 0);
    cg->SendMessage(WM_EXITSIZEMOVE);
    EXPECT_EQ(g_bPaintingAllowed, 1);
    EXPECT_EQ(cg->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)), 1);
    ::DeleteDC(dc);
    const RECT fitted = placeOf(cg);
    EXPECT_EQ(fitted.left, 30);
    EXPECT_EQ(fitted.top, 20);
    const int w = fitted.right - fitted.left, h = fitted.bottom - fitted.top;
    // Within the edges of its client area the frame is the video frame's size at
    // 4:3 (no hardware resolution is set): 320 x 240.
    RECT client;
    cg->GetClientRect(&client);
    // With an edge of 2 pixels, for instance, the client area would be 324 wide: 320 and 2 on each
    // side.
    EXPECT_EQ(client.right - 2 * ::GetSystemMetrics(SM_CXEDGE), 320);
    EXPECT_EQ(client.bottom - 2 * ::GetSystemMetrics(SM_CYEDGE), 240);
    // A move refits to the same size.
    cg->MoveWindow(50, 40, w, h);
    cg->SendMessage(WM_ENTERSIZEMOVE);
    cg->SendMessage(WM_EXITSIZEMOVE);
    const RECT moved = placeOf(cg);
    EXPECT_EQ(moved.left, 50);
    EXPECT_EQ(moved.right - moved.left, w);
    EXPECT_EQ(moved.bottom - moved.top, h);
}

// The logo component's window limits its tracking size to 200 x 150.
WNDPROC g_staticProc = nullptr;
LRESULT CALLBACK limitedComponent(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_GETMINMAXINFO) {
        // Only the largest tracking size is given; the rest of the structure stays as the asker
        // filled it.
        reinterpret_cast<MINMAXINFO*>(lp)->ptMaxTrackSize = POINT{200, 150};
        return 0;
    }
    return CallWindowProcA(g_staticProc, w, m, wp, lp);
}

TEST_F(ChildFrames, TheLogoFrameKeepsWithinItsComponentsLimitAndSavesTheAskedPlace)
{
    create();
    CFrameWnd* logo = open(135, "LogoDoc", "CLogoChildFrame", "LogoView");
    ASSERT_NE(logo, nullptr);
    HWND component = EditorBarOfMode(6)->m_hEngineView;
    ASSERT_NE(component, nullptr);
    g_staticProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(component, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(limitedComponent)));
    // The limit is for the component, the cases are for the whole frame, so the borders are added.
    // Asked for 600 x 500, the frame must come out at 200 + frameX by 150 + frameY.
    const int frameX = 2 * ::GetSystemMetrics(SM_CXFRAME);
    const int frameY = ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYFRAME);
    const struct {
        int w, h;        // asked
        int wantW, wantH;  // got
    } cases[] = {
        {600, 500, 200 + frameX, 150 + frameY},   // both over the limit
        {150 + frameX, 400, 150 + frameX, 150 + frameY},  // only the height
        {120 + frameX, 100 + frameY, 120 + frameX, 100 + frameY},  // within
    };
    for (const auto& c : cases) {
        logo->MoveWindow(10, 10, c.w, c.h);
        const RECT r = placeOf(logo);
        EXPECT_EQ(r.right - r.left, c.wantW) << c.w << " x " << c.h;
        EXPECT_EQ(r.bottom - r.top, c.wantH) << c.w << " x " << c.h;
        // The place asked is the one saved, before the limit.
        EXPECT_EQ(readSetting("LogoViewdx"), std::to_string(c.w));
        EXPECT_EQ(readSetting("LogoViewdy"), std::to_string(c.h));
    }
    ::SetWindowLongPtrA(component, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_staticProc));
}

TEST_F(ChildFrames, AComponentFrameErasesOnceAndThenOnlyWhileMaximised)
{
    create();
    CFrameWnd* logo = open(135, "LogoDoc", "CLogoChildFrame", "LogoView");
    ASSERT_NE(logo, nullptr);
    ASSERT_FALSE(::IsZoomed(logo->m_hWnd));
    HDC dc = ::CreateCompatibleDC(nullptr);
    auto erase = [&] { return logo->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)); };
    // The class's one erase may have gone at an earlier showing; after it, none.
    erase();
    EXPECT_EQ(erase(), 0);
    EXPECT_EQ(erase(), 0);
    logo->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    ASSERT_TRUE(::IsZoomed(logo->m_hWnd));
    EXPECT_EQ(erase(), 1);
    EXPECT_EQ(erase(), 1);
    ::DeleteDC(dc);
}

TEST_F(ChildFrames, TheStoreFrameSnapsItsClientSizeWhileTheStoreViewExists)
{
    create();
    CFrameWnd* store = open(131, "CHalden2Doc", "CStoreChildFrame", "PlainTestView");
    ASSERT_NE(store, nullptr);
    const int bw = 2 * ::GetSystemMetrics(SM_CXFRAME) + 2 * ::GetSystemMetrics(SM_CXBORDER);
    const int bh = ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYFRAME) +
                   2 * ::GetSystemMetrics(SM_CYBORDER);
    const int askW = 517, askH = 389;
    int snapW = askW - bw, snapH = askH - bh;
    StoreCalcSize(&snapW, &snapH);
    // If 517 x 389 already fitted the grid, snapped and unsnapped would look alike and the test
    // would prove nothing.
    ASSERT_TRUE(snapW != askW - bw || snapH != askH - bh) << "the store's grid takes this size as it is";
    // Without the store view the size is taken as asked.
    store->MoveWindow(0, 0, askW, askH);
    RECT r = placeOf(store);
    EXPECT_EQ(r.right - r.left, askW);
    EXPECT_EQ(r.bottom - r.top, askH);
    // With it, the client size is the store's and the borders are added back.
    POSITION p = store->GetActiveDocument()->GetFirstViewPosition();
    theAppState.m_pStoreView = store->GetActiveDocument()->GetNextView(p);
    // The same size is asked for again, so the view pointer is the only thing that differs from
    // the first move.
    store->MoveWindow(0, 0, askW, askH);
    r = placeOf(store);
    EXPECT_EQ(r.right - r.left, snapW + bw);
    EXPECT_EQ(r.bottom - r.top, snapH + bh);
    // SetUp does not reset this pointer, and the view goes with its frame, so it must be cleared
    // here.
    theAppState.m_pStoreView = nullptr;
}

}  // namespace
