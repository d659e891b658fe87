// Windows: message maps, commands and updates, the thread filter, idle work,
// subclassing, lent windows and exceptions in handlers.
#include <gtest/gtest.h>

#include "test_app.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Stays 0 until one test assigns it after CRecordWnd's map has been used, so a number copied while
// the map was built would never match. The map has to read the variable at dispatch.
UINT g_lateMessage = 0;  // registered after the maps are built
UINT g_failedMessage = 0;  // a registration that failed stays 0

// A window that records what its handlers saw.
class CRecordWnd : public CWnd {
public:
    // Entries stand in call order. Creating a window can already add size entries, so tests that
    // compare the whole log clear it just before the message they are about.
    std::vector<std::string> log;
    std::vector<UINT> filtered;
    // Affects WM_KEYDOWN only; a WM_PAINT is recorded by the filter but passes on whatever this
    // says.
    BOOL consumeInFilter = FALSE;
    int idleUpdates = 0;
    int appMessages = 0;
    // Left empty, it keeps the window out of the shared Order() list.
    std::string name;

    BOOL CreateTop(const char* title) {
        // The Win32 convention for a system colour used as a class brush adds 1 to the index, so
        // that colour 0 does not look like a null brush.
        return CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), title,
                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr);
    }
    BOOL CreateChild(CWnd* parent, UINT id) {
        return Create(nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), parent, id);
    }
    // Records first and decides afterwards, so a window that consumes a key still shows up in
    // Order(). The base filter is not called.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_PAINT) filtered.push_back(pMsg->message);
        if (pMsg->message == WM_KEYDOWN && !name.empty()) Order().push_back(name);
        return pMsg->message == WM_KEYDOWN && consumeInFilter;
    }
    // One list shared by all windows of this class, which is what makes the order between
    // different windows visible. It lives as long as the process, so the fixture empties it before
    // each test.
    static std::vector<std::string>& Order() {
        static std::vector<std::string> o;
        return o;
    }

protected:
    afx_msg void OnFirst() { log.push_back("first"); }
    // Logs the offset within the range, so the text does not depend on the resource numbers: 32782
    // - 32780 gives "range 2".
    afx_msg void OnRange(UINT id) { log.push_back("range " + std::to_string(id - ID_CMD_RANGE_A)); }
    // FALSE means "not handled": the search for a handler goes on as if this entry had not
    // matched.
    afx_msg BOOL OnSecondEx(UINT) {
        log.push_back("second-ex declines");
        return FALSE;
    }
    // Reached in two ways: through CCmdUI::DoUpdate for a menu item, and while a WM_COMMAND is
    // being routed, where disabling the command stops OnFirst from running.
    afx_msg void OnUpdateFirst(CCmdUI* pCmdUI) {
        log.push_back("update first");
        pCmdUI->Enable(enableFirst);
        pCmdUI->SetCheck(1);
    }
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM) {
        ++idleUpdates;
        return 0;
    }
    // Returns 11 so that the sender can tell this handler's answer from the 0 an unhandled message
    // would give.
    afx_msg LRESULT OnLate(WPARAM w, LPARAM) {
        log.push_back("late " + std::to_string((int)w));
        return 11;
    }
    // Its variable stays 0, which is also the value of WM_NULL, so a plain comparison of numbers
    // would bring every WM_NULL here. The log entry exposes such a match.
    afx_msg LRESULT OnFailed(WPARAM, LPARAM) {
        log.push_back("failed registration matched");
        return 0;
    }
    // Counts before it throws, so a call that ends in the exception is counted too.
    afx_msg LRESULT OnApp(WPARAM w, LPARAM) {
        ++appMessages;
        if (w == 1) AfxThrowMemoryException();
        return 0;
    }
    afx_msg void OnKeyDown(UINT nChar, UINT, UINT) { log.push_back("key " + std::to_string(nChar)); }
    afx_msg void OnSize(UINT, int cx, int cy) { log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    DECLARE_MESSAGE_MAP()

public:
    BOOL enableFirst = TRUE;
};

// The range entry covers 32780 to 32782 inclusive. The two registered entries name variables
// rather than constants, unlike the WM_APP entry, whose number is fixed.
BEGIN_MESSAGE_MAP(CRecordWnd, CWnd)
    ON_COMMAND(ID_CMD_FIRST, OnFirst)
    ON_COMMAND_EX(ID_CMD_SECOND, OnSecondEx)
    ON_COMMAND_RANGE(ID_CMD_RANGE_A, ID_CMD_RANGE_C, OnRange)
    ON_UPDATE_COMMAND_UI(ID_CMD_FIRST, OnUpdateFirst)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
    ON_REGISTERED_MESSAGE(g_lateMessage, OnLate)
    ON_REGISTERED_MESSAGE(g_failedMessage, OnFailed)
    ON_MESSAGE(WM_APP, OnApp)
    ON_WM_KEYDOWN()
    ON_WM_SIZE()
END_MESSAGE_MAP()

// Adds its own handlers over the base map; the second command ends up in the base.
class CDerivedWnd : public CRecordWnd {
protected:
    // Its id, 32781, also lies inside the base map's range, so both maps could handle it; only the
    // derived one should.
    afx_msg void OnRangeB() { log.push_back("derived range b"); }
    // Passes zeros to the base instead of the real size. A WM_SIZE of 30 by 40 therefore logs
    // "derived size" and then "size 0x0", which shows that the base ran through this call and not
    // through its own map entry.
    afx_msg void OnSize(UINT, int, int) {
        log.push_back("derived size");
        CRecordWnd::OnSize(0, 0, 0);
    }
    DECLARE_MESSAGE_MAP()
};

// Naming CRecordWnd as the base links the two maps: ids without an entry here, such as
// ID_CMD_FIRST, are looked up there next.
BEGIN_MESSAGE_MAP(CDerivedWnd, CRecordWnd)
    ON_COMMAND(ID_CMD_RANGE_B, OnRangeB)
    ON_WM_SIZE()
END_MESSAGE_MAP()

class CExFirstWnd : public CWnd {
public:
    std::vector<std::string> log;

protected:
    afx_msg BOOL OnEx(UINT) {
        log.push_back("ex declines");
        return FALSE;
    }
    afx_msg void OnPlain() { log.push_back("plain"); }
    DECLARE_MESSAGE_MAP()
};
// Both entries carry the same id, and the declining one stands first. OnPlain can then run after
// OnEx only if a FALSE answer lets the search continue within the same map.
BEGIN_MESSAGE_MAP(CExFirstWnd, CWnd)
    ON_COMMAND_EX(ID_CMD_SECOND, OnEx)
    ON_COMMAND(ID_CMD_SECOND, OnPlain)
END_MESSAGE_MAP()

// Every queued message through the library's pump (and so its filters).
void PumpQueued() {
    MSG m;
    // PM_NOREMOVE only looks, leaving the message for AfxPumpMessage to fetch, filter and
    // dispatch. WM_QUIT stays in the queue. The limit of 100 ends the loop even if a window never
    // validates its area and WM_PAINT keeps coming back.
    for (int guard = 0; guard < 100 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_QUIT; ++guard)
        AfxPumpMessage();
}

struct WndTest : ::testing::Test {
    void SetUp() override {
        EnsureInit();
        Drain();
        CRecordWnd::Order().clear();
    }
    void TearDown() override {
        // The tests point this at a window object on their own stack. A failed ASSERT leaves the
        // test body before its own reset, so the pointer is cleared here as well.
        TestApp().m_pMainWnd = nullptr;
        Drain();
    }
};

TEST_F(WndTest, CommandsRouteThroughTheMapChain) {
    CDerivedWnd w;
    ASSERT_TRUE(w.CreateTop("derived"));
    struct Case {
        UINT id;
        std::vector<std::string> expected;
    } cases[] = {
        {ID_CMD_FIRST, {"update first", "first"}},         // base-map command, its update asked first
        {ID_CMD_RANGE_A, {"range 0"}},                      // range in the base
        {ID_CMD_RANGE_B, {"derived range b"}},              // the derived entry wins over the base range
        {ID_CMD_RANGE_C, {"range 2"}},
        {ID_CMD_SECOND, {"second-ex declines"}},            // declined and nobody else handles it
    };
    for (const Case& c : cases) {
        w.log.clear();
        // A high word and an lParam of 0 are what a menu choice sends. The later check uses a high
        // word of 1, the accelerator form, for the same command.
        w.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        EXPECT_EQ(w.log, c.expected) << c.id;
    }
    w.log.clear();
    w.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(30, 40));
    EXPECT_EQ(w.log, (std::vector<std::string>{"derived size", "size 0x0"}));

    // A command whose update handler disables it is not carried out.
    w.enableFirst = FALSE;
    w.log.clear();
    w.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_FIRST, 1), 0);
    EXPECT_EQ(w.log, (std::vector<std::string>{"update first"}));
    w.DestroyWindow();
}

TEST_F(WndTest, ExHandlerAnsweringFalseLetsTheSearchGoOn) {
    CExFirstWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "ex", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
    // Asks the map directly instead of sending WM_COMMAND, so only the handler search is tested.
    // TRUE comes from OnPlain, since OnEx has declined.
    EXPECT_TRUE(w.OnCmdMsg(ID_CMD_SECOND, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(w.log, (std::vector<std::string>{"ex declines", "plain"}));
    w.DestroyWindow();
}

TEST_F(WndTest, UpdateHandlerSeesTheCmdUIAndDoUpdateFindsHandlers) {
    CRecordWnd w;
    ASSERT_TRUE(w.CreateTop("update"));
    w.log.clear();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_TESTMENU));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 2u);

    // Filled by hand the way a menu update loop would do it. m_nIndex and m_nID must describe the
    // same item: the index picks the item to change, the id picks the handler.
    CCmdUI ui;
    ui.m_pMenu = popup;
    ui.m_nIndexMax = 2;
    ui.m_nIndex = 0;
    ui.m_nID = popup->GetMenuItemID(0);
    w.enableFirst = FALSE;
    // TRUE reports that an update handler ran. OnUpdateFirst disables the item and checks it, so
    // both flags must show up in the menu state below.
    EXPECT_TRUE(ui.DoUpdate(&w, TRUE));
    EXPECT_EQ(w.log, (std::vector<std::string>{"update first"}));
    UINT state = popup->GetMenuState(0, MF_BYPOSITION);
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_TRUE(state & MF_CHECKED);

    // No update handler: enabled exactly when a command handler exists.
    ui.m_nIndex = 1;
    ui.m_nID = popup->GetMenuItemID(1);  // the _EX handler counts as a handler
    // FALSE only says that no update handler was found. The item still stays enabled, because the
    // map has a command handler for its id.
    EXPECT_FALSE(ui.DoUpdate(&w, TRUE));
    EXPECT_FALSE(popup->GetMenuState(1, MF_BYPOSITION) & MF_GRAYED);
    // 40000 has no entry in the map. The modified item starts out enabled, as no MF_GRAYED is
    // given, so the grey state seen next must come from DoUpdate.
    popup->ModifyMenu(1, MF_BYPOSITION | MF_STRING, 40000, "Nobody");
    ui.m_nID = 40000;
    ui.DoUpdate(&w, TRUE);
    EXPECT_TRUE(popup->GetMenuState(1, MF_BYPOSITION) & MF_GRAYED);
    ui.SetText("Renamed");
    CString text;
    popup->GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Renamed");
    EXPECT_TRUE(popup->GetMenuState(1, MF_BYPOSITION) & MF_GRAYED);  // state kept
    w.DestroyWindow();
}

TEST_F(WndTest, RegisteredMessagesAreReadAtDispatchAndZeroNeverMatches) {
    CRecordWnd w;
    ASSERT_TRUE(w.CreateTop("registered"));
    w.log.clear();
    w.SendMessage(WM_NULL, 0, 0);  // the map is built; both numbers are still 0
    EXPECT_TRUE(w.log.empty());
    g_lateMessage = RegisterWindowMessageA("classlib-tests-late");
    ASSERT_NE(g_lateMessage, 0u);
    EXPECT_EQ(w.SendMessage(g_lateMessage, 5, 0), 11);
    // Sent again after a registered message has been dispatched; a match on 0 would add OnFailed's
    // entry to the log compared below.
    w.SendMessage(WM_NULL, 0, 0);
    EXPECT_EQ(w.log, (std::vector<std::string>{"late 5"}));
    w.DestroyWindow();
}

class COwnerButton : public CButton {
public:
    int drawn = 0;
    UINT lastAction = 0;
    void DrawItem(LPDRAWITEMSTRUCT p) override {
        ++drawn;
        lastAction = p->itemAction;
    }
};

TEST_F(WndTest, DrawItemReachesTheOwnerDrawnButton) {
    CRecordWnd parent;
    ASSERT_TRUE(parent.CreateTop("owner"));
    COwnerButton button;
    ASSERT_TRUE(button.Create("b", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 60, 20), &parent, 77));
    // The structure is filled by hand and no messages are pumped, so the one draw counted below
    // comes from this send and not from a real paint.
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 77;
    dis.itemAction = ODA_SELECT;
    dis.hwndItem = button.m_hWnd;
    dis.hDC = ::GetDC(button.m_hWnd);
    // Windows sends WM_DRAWITEM to the owner, not to the button. The parent has to find the
    // button's object through hwndItem or the id and call its DrawItem.
    EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 77, (LPARAM)&dis), TRUE);
    ::ReleaseDC(button.m_hWnd, dis.hDC);
    EXPECT_EQ(button.drawn, 1);
    EXPECT_EQ(button.lastAction, (UINT)ODA_SELECT);
    button.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(WndTest, FilterWalkGoesFromTheWindowUpToTheMainWindow) {
    CRecordWnd main, grand, parent, child;
    main.name = "main";
    grand.name = "grandparent";
    parent.name = "parent";
    child.name = "child";
    ASSERT_TRUE(main.CreateTop("main"));
    ASSERT_TRUE(grand.CreateChild(&main, 1));
    ASSERT_TRUE(parent.CreateChild(&grand, 2));
    ASSERT_TRUE(child.CreateChild(&parent, 3));
    TestApp().m_pMainWnd = &main;
    // Clears out what the creation queued, so that the records emptied next hold only the key
    // message.
    PumpQueued();
    TestApp().filteredKeys.clear();
    child.log.clear();
    CRecordWnd::Order().clear();

    // Posted, because only queued messages pass the filters. 'A' is also the virtual key code, 65.
    // Translating it queues a WM_CHAR, which PumpQueued picks up on a later turn.
    child.PostMessage(WM_KEYDOWN, 'A', 0);
    PumpQueued();
    EXPECT_EQ(CRecordWnd::Order(), (std::vector<std::string>{"child", "parent", "grandparent", "main"}));
    EXPECT_EQ(child.log, (std::vector<std::string>{"key 65"}));
    // The character the translation made passes the application's filter too.
    EXPECT_EQ(TestApp().filteredKeys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));

    // The first filter that answers TRUE consumes the message.
    CRecordWnd::Order().clear();
    child.log.clear();
    // The walk starts at the child, so the child is still asked before the parent stops it. The
    // grandparent and the main window are not asked, and the key reaches no handler.
    parent.consumeInFilter = TRUE;
    child.PostMessage(WM_KEYDOWN, 'B', 0);
    PumpQueued();
    EXPECT_EQ(CRecordWnd::Order(), (std::vector<std::string>{"child", "parent"}));
    EXPECT_TRUE(child.log.empty());

    // Sent messages meet no filter.
    CRecordWnd::Order().clear();
    // SendMessage calls the window procedure directly and bypasses the pump where the filters are,
    // so the handler runs while Order() stays empty.
    child.SendMessage(WM_KEYDOWN, 'C', 0);
    EXPECT_TRUE(CRecordWnd::Order().empty());
    EXPECT_EQ(child.log, (std::vector<std::string>{"key 67"}));
    TestApp().m_pMainWnd = nullptr;
    main.DestroyWindow();
}

class CFilterDialog : public CDialog {
public:
    explicit CFilterDialog(UINT id) : CDialog(id) {}
    std::vector<UINT> filtered;
    BOOL PreTranslateMessage(MSG* pMsg) override {
        // Recorded before the base call, because the dialog's own filter may consume the message.
        filtered.push_back(pMsg->message);
        return CDialog::PreTranslateMessage(pMsg);
    }
};

TEST_F(WndTest, PaintOfAChildDialogPassesItsParentDialogsFilter) {
    CFilterDialog parent(IDD_PARENT), child(IDD_CHILD_PANEL);
    ASSERT_TRUE(parent.Create(IDD_PARENT, nullptr));
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(child.Create(IDD_CHILD_PANEL, &parent));
    Drain();
    parent.filtered.clear();
    child.filtered.clear();
    // Only marks the area as dirty. Windows hands out WM_PAINT when the queue has nothing more
    // urgent, so it arrives through the pump and its filters.
    child.Invalidate();
    PumpQueued();
    // Looks for the message anywhere in the list, since other messages may pass the filter during
    // the same pumping.
    auto has = [](const std::vector<UINT>& v, UINT msg) { return std::find(v.begin(), v.end(), msg) != v.end(); };
    EXPECT_TRUE(has(child.filtered, WM_PAINT));
    EXPECT_TRUE(has(parent.filtered, WM_PAINT));
    child.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(WndTest, IdlePassUpdatesEveryDescendantOnceAndFreesTemporaries) {
    CRecordWnd main, a, b, a1;
    ASSERT_TRUE(main.CreateTop("idle"));
    ASSERT_TRUE(a.CreateChild(&main, 1));
    ASSERT_TRUE(b.CreateChild(&main, 2));
    ASSERT_TRUE(a1.CreateChild(&a, 3));
    HWND raw = MakeRawWindow(main.m_hWnd);  // no object: not sent to
    TestApp().m_pMainWnd = &main;

    // TRUE asks for another idle pass. Pass 0 sends the updates, also to the nested a1; pass 1
    // below frees the temporary objects and answers FALSE.
    EXPECT_TRUE(TestApp().OnIdle(0));
    for (CRecordWnd* w : {&main, &a, &b, &a1}) EXPECT_EQ(w->idleUpdates, 1);

    // Empties the temporary maps first, so the count can rise by exactly one for raw.
    AfxDeleteTempMaps();
    int before = AfxTestTemporaryCount();
    CWnd* temp = CWnd::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    EXPECT_EQ(CWnd::FromHandle(raw), temp);  // the same temporary until the idle pass
    EXPECT_EQ(AfxTestTemporaryCount(), before + 1);
    EXPECT_FALSE(TestApp().OnIdle(1));
    // temp is gone from here on and must not be used, though the window it wrapped lives on.
    EXPECT_EQ(AfxTestTemporaryCount(), 0);
    EXPECT_TRUE(::IsWindow(raw));  // freeing the object leaves the window
    TestApp().m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(WndTest, IdleMessagesTable) {
    CWinThread& th = TestApp();
    MSG m = {};
    struct Case {
        UINT msg;
        POINT pt;
        bool resets;
    } cases[] = {
        {WM_PAINT, {0, 0}, false},     {WM_SYSTIMER, {0, 0}, false},  {WM_KEYDOWN, {0, 0}, true},
        {WM_USER, {0, 0}, true},       {WM_MOUSEMOVE, {5, 5}, true},  {WM_MOUSEMOVE, {5, 5}, false},
        {WM_MOUSEMOVE, {6, 5}, true},  {WM_TIMER, {0, 0}, true},
    };
    for (const Case& c : cases) {
        m.message = c.msg;
        m.pt = c.pt;
        EXPECT_EQ(th.IsIdleMessage(&m) != 0, c.resets) << c.msg;
    }
}

TEST_F(WndTest, RunIdlesUntilFalseAndAPostedMessageResetsTheCount) {
    CRecordWnd main;
    ASSERT_TRUE(main.CreateTop("run"));
    TestApp().m_pMainWnd = &main;
    TestApp().idleCounts.clear();
    TestApp().recordIdle = true;
    TestApp().postOnFirstIdleEnd = main.m_hWnd;  // after the first OnIdle(1), one message
    TestApp().quitAfterIdlePasses = 1;            // after the second, WM_QUIT
    TestApp().exitResult = -99;
    // The application object is shared by the tests, so the count is compared with its earlier
    // value instead of with 1.
    int exitBefore = TestApp().exitCalls;
    int r = TestApp().Run();
    TestApp().recordIdle = false;
    EXPECT_EQ(r, 3);  // ExitInstance's result: the quit code
    EXPECT_EQ(TestApp().exitCalls, exitBefore + 1);
    // The first 0 and 1 run until OnIdle answers FALSE. The posted message restarts the count,
    // giving 0 and 1 again, and then WM_QUIT ends the loop.
    EXPECT_EQ(TestApp().idleCounts, (std::vector<LONG>{0, 1, 0, 1}));
    TestApp().m_pMainWnd = nullptr;
    main.DestroyWindow();
}

// An edit control whose object sees characters first.
class CSpyEdit : public CEdit {
public:
    std::string seen;

protected:
    afx_msg void OnChar(UINT nChar, UINT, UINT) {
        seen += (char)nChar;
        // Hands the current message on to the edit control's own procedure. Without it the
        // character would be seen here but never appear in the text.
        Default();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSpyEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

TEST_F(WndTest, SubclassedEditSeesCharsFirstAndUnsubclassRestores) {
    CRecordWnd main;
    ASSERT_TRUE(main.CreateTop("edit"));
    HWND hEdit = MakeRawWindow(main.m_hWnd, "EDIT", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
    ASSERT_NE(hEdit, nullptr);
    // Kept so that the check after UnsubclassWindow can prove that exactly this procedure is back.
    LONG_PTR original = GetWindowLongPtrA(hEdit, GWLP_WNDPROC);
    CSpyEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(hEdit));
    EXPECT_EQ(CWnd::FromHandlePermanent(hEdit), &edit);
    edit.SendMessage(WM_CHAR, 'x', 1);
    EXPECT_EQ(edit.seen, "x");
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "x");  // Default reached the edit control
    // 0 to -1 selects the whole text, so ReplaceSel replaces the "x" instead of adding to it. The
    // caret ends up behind "abc", which is why the later 'y' gives "abcy".
    edit.SetSel(0, -1);
    edit.ReplaceSel("abc");
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "abc");

    EXPECT_EQ(edit.UnsubclassWindow(), hEdit);
    EXPECT_EQ(GetWindowLongPtrA(hEdit, GWLP_WNDPROC), original);
    EXPECT_EQ(CWnd::FromHandlePermanent(hEdit), nullptr);
    // The window now has no object, so the character goes straight to the control: the text grows
    // while seen stays "x".
    SendMessageA(hEdit, WM_CHAR, 'y', 1);
    EXPECT_EQ(edit.seen, "x");
    char buf[16];
    GetWindowTextA(hEdit, buf, sizeof buf);
    EXPECT_STREQ(buf, "abcy");
    main.DestroyWindow();
}

TEST_F(WndTest, LentWindowReturnsToItsOwner) {
    CRecordWnd a;
    ASSERT_TRUE(a.CreateTop("lender"));
    HWND h = a.m_hWnd;
    {
        CRecordWnd* b = new CRecordWnd;
        // While b is attached, the permanent map leads to b, so messages reach b alone. a keeps
        // its m_hWnd and takes over again when b lets go.
        ASSERT_TRUE(b->Attach(h));
        EXPECT_EQ(CWnd::FromHandlePermanent(h), b);
        ::SendMessageA(h, WM_APP, 0, 0);
        EXPECT_EQ(b->appMessages, 1);
        EXPECT_EQ(a.appMessages, 0);
        // Detached before the delete, so the destructor has no window left to give back. The
        // second block leaves this step out on purpose.
        EXPECT_EQ(b->Detach(), h);
        delete b;
    }
    EXPECT_TRUE(::IsWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &a);
    ::SendMessageA(h, WM_APP, 0, 0);
    EXPECT_EQ(a.appMessages, 1);

    // A borrower deleted without detaching gives the window back instead of destroying it.
    {
        CRecordWnd* c = new CRecordWnd;
        ASSERT_TRUE(c->Attach(h));
        delete c;
    }
    EXPECT_TRUE(::IsWindow(h));
    ::SendMessageA(h, WM_APP, 0, 0);
    EXPECT_EQ(a.appMessages, 2);
    EXPECT_EQ(a.m_hWnd, h);
    // Only the owner ends the window's life, and doing so also clears its handle.
    a.DestroyWindow();
    EXPECT_EQ(a.m_hWnd, nullptr);
}

TEST_F(WndTest, ExceptionInAHandlerIsReportedAndTheLoopRunsOn) {
    CRecordWnd w;
    ASSERT_TRUE(w.CreateTop("throws"));
    AfxTestClearMessageLog();
    AfxTestScriptMessageBox(IDOK);
    // The wParam of 1 makes OnApp throw. The second message, with 0, shows that dispatching still
    // works after the exception.
    w.PostMessage(WM_APP, 1, 0);  // throws the out-of-memory exception
    w.PostMessage(WM_APP, 0, 0);
    ASSERT_TRUE(AfxPumpMessage());
    ASSERT_TRUE(AfxPumpMessage());
    EXPECT_EQ(w.appMessages, 2);
    // An index of -1 returns the number of logged boxes; an index from 0 copies that entry's title
    // and text.
    ASSERT_EQ(AfxTestMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[64], text[128];
    AfxTestMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(text, "Out of memory.");
    EXPECT_STREQ(title, "ClasslibTests");
    AfxTestScriptMessageBox(0);
    w.DestroyWindow();
}

// Throws from inside WM_CREATE, while CreateEx has not returned yet. The exception must turn into
// a failed creation and not travel out to the caller.
class CFailCreateWnd : public CWnd {
protected:
    afx_msg int OnCreate(LPCREATESTRUCT) {
        AfxThrowMemoryException();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFailCreateWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(WndTest, ExceptionInCreateFailsTheCreation) {
    AfxTestScriptMessageBox(IDOK);
    CFailCreateWnd w;
    EXPECT_FALSE(w.CreateEx(0, AfxRegisterWndClass(0), "fails", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_EQ(w.m_hWnd, nullptr);
    AfxTestScriptMessageBox(0);
}

TEST_F(WndTest, WindowIsBoundBeforeNcCreateAndDestroyUnbinds) {
    struct CBound : CWnd {
        bool boundAtNcCreate = false;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            // WM_NCCREATE comes before CreateEx returns, so this holds only if the handle is tied
            // to the object during creation rather than afterwards.
            if (m == WM_NCCREATE) boundAtNcCreate = CWnd::FromHandlePermanent(m_hWnd) == this;
            return CWnd::WindowProc(m, w, l);
        }
    } w;
    ASSERT_TRUE(w.CreateEx(0, "BUTTON", "system class", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_TRUE(w.boundAtNcCreate);
    EXPECT_NE(w.m_pfnSuper, nullptr);  // the button's own procedure, subclassed
    // Copied because DestroyWindow clears m_hWnd, and the map must still be asked about the old
    // handle.
    HWND h = w.m_hWnd;
    w.DestroyWindow();
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(WndTest, GdiAndMenuWrappersKeepTheirHandleMaps) {
    CBrush brush(RGB(1, 2, 3));
    HGDIOBJ h = brush.m_hObject;
    ASSERT_NE(h, nullptr);
    // The map returns the brush object itself, not a new temporary wrapper for the same handle.
    EXPECT_EQ(CGdiObject::FromHandle(h), &brush);
    LOGBRUSH lb;
    ASSERT_EQ(brush.GetLogBrush(&lb), (int)sizeof lb);
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    CBitmap bmp;
    CClientDC screen(nullptr);
    // Made from the screen DC on purpose: a fresh memory DC holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 8, 4));
    BITMAP info;
    bmp.GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 8);
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap* old = mem.SelectObject(&bmp);
    EXPECT_NE(old, nullptr);
    mem.FillSolidRect(0, 0, 8, 4, RGB(10, 20, 30));
    EXPECT_EQ(mem.GetPixel(3, 2), RGB(10, 20, 30));
    // GDI cannot delete a bitmap while it is selected into a DC, so the old one goes back before
    // bmp is destroyed.
    mem.SelectObject(old);
    CFont font;
    // The size is in tenths of a point, so 100 means 10 points. A negative lfHeight asks for
    // character height; at 96 dpi, 10 points come to about -13.
    EXPECT_TRUE(font.CreatePointFont(100, "Arial"));
    LOGFONTA lf;
    font.GetLogFont(&lf);
    EXPECT_LT(lf.lfHeight, 0);

    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, 10, "Ten");
    popup.AppendMenu(MF_STRING, 20, "Twenty");
    // Inserts before position 1, so the ids become 10, 15, 20. Deleting position 0 later moves 15
    // to the front.
    popup.InsertMenu(1, MF_BYPOSITION | MF_STRING, 15, "Fifteen");
    EXPECT_EQ(popup.GetMenuItemCount(), 3u);
    EXPECT_EQ(popup.GetMenuItemID(1), 15u);
    popup.EnableMenuItem(20, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_TRUE(popup.GetMenuState(20, MF_BYCOMMAND) & MF_GRAYED);
    popup.DeleteMenu(0, MF_BYPOSITION);
    EXPECT_EQ(popup.GetMenuItemID(0), 15u);
    // After Detach the menu belongs to the caller, so it has to be destroyed by hand below.
    HMENU hm = popup.Detach();
    EXPECT_EQ(popup.m_hMenu, nullptr);
    ::DestroyMenu(hm);
}

}  // namespace

namespace {
class CColourParent : public CWnd {
public:
    std::vector<UINT> kinds;
    // A stock object belongs to the system and needs no deleting.
    HBRUSH brush = (HBRUSH)GetStockObject(GRAY_BRUSH);

protected:
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        kinds.push_back(nCtlColor);
        EXPECT_NE(pDC, nullptr);
        EXPECT_NE(pWnd, nullptr);
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColourParent, CWnd)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(CtlColor, EachColourMessageArrivesWithItsKind) {
    // This test does not use the WndTest fixture, so it has to do the initialisation itself.
    EnsureInit();
    CColourParent parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "colours", WS_OVERLAPPED, 0, 0, 80, 80, nullptr, nullptr));
    // The child has no object of its own, so the CWnd passed to OnCtlColor has to be made from the
    // raw handle.
    HWND child = MakeRawWindow(parent.m_hWnd);
    HDC dc = GetDC(child);
    // The seven colour messages have consecutive numbers in the same order as the CTLCOLOR_ kinds,
    // so the loop yields the list expected below. Each send must also return the handler's brush
    // as its result.
    for (UINT msg = WM_CTLCOLORMSGBOX; msg <= WM_CTLCOLORSTATIC; ++msg)
        EXPECT_EQ((HBRUSH)parent.SendMessage(msg, (WPARAM)dc, (LPARAM)child), parent.brush);
    ReleaseDC(child, dc);
    EXPECT_EQ(parent.kinds, (std::vector<UINT>{CTLCOLOR_MSGBOX, CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_BTN,
                                                CTLCOLOR_DLG, CTLCOLOR_SCROLLBAR, CTLCOLOR_STATIC}));
    parent.DestroyWindow();
}
}  // namespace
