// The tab container's protocol with its pages: the embedded form, enabling and
// selecting pages, the focus notice, accelerators and the Enter question.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "tundra32_tabs.h"

namespace {

// One message as it arrived; page is the window that received it, which can also be the parent.
struct Heard {
    HWND page;
    UINT message;
    WPARAM wp;
    LPARAM lp;
};
// Filled by both the page procedure and the parent procedure. Tests clear it just before the step
// they check, so that earlier traffic is not counted.
std::vector<Heard> g_heard;
LRESULT g_enterAnswer = 0;  // what the pages answer 0x478

// Records commands and the tab messages. The range test relies on the numeric order of the
// constants: a message below TUNDRA_TAB_QUERY_ENTER or above TUNDRA_TAB_PAGE_LEFT would go
// unrecorded.
INT_PTR CALLBACK recordingPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND || (msg >= TUNDRA_TAB_QUERY_ENTER && msg <= TUNDRA_TAB_PAGE_LEFT))
        g_heard.push_back({page, msg, wp, lp});
    if (msg == TUNDRA_TAB_QUERY_ENTER) {
        // TRUE from a dialog procedure only says that the message was handled; the answer itself
        // travels in DWLP_MSGRESULT.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, g_enterAnswer);
        return TRUE;
    }
    return msg == WM_INITDIALOG ? FALSE : FALSE;
}

// Counts the matching records. A wp of -1 stands for any value, so a message that really carries
// -1 cannot be asked for by itself.
int heard(HWND page, UINT msg, WPARAM wp = WPARAM(-1)) {
    int n = 0;
    for (const Heard& h : g_heard)
        if (h.page == page && h.message == msg && (wp == WPARAM(-1) || h.wp == wp)) ++n;
    return n;
}

// Twenty rounds with a short sleep also catch messages that are posted while others are handled.
// The loop calls neither TranslateAccelerator nor IsDialogMessage, so what accelerators and Enter
// do in these tests has to come from the toolkit's side.
void pump() {
    MSG m;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(1);
    }
}

// Notes the commands that get as far as the parent, which is how the Enter test sees the OK
// reported outside the pages.
LRESULT CALLBACK parentProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) g_heard.push_back({w, msg, wp, lp});
    return DefWindowProcA(w, msg, wp, lp);
}

// Each test calls make itself, since the flags choose between the embedded form (0) and the dialog
// form (0x30). A test that destroys the container or the parent early sets the member to null, so
// that TearDown does not destroy it again.
class TabProtocol : public ::testing::Test {
protected:
    HWND parent = nullptr;
    void* tabs = nullptr;
    HWND window = nullptr;
    HWND pages[2] = {};

    void make(uint32_t flags) {
        // A window class stays registered for the whole process, and registering the same name
        // again would fail, so this is done once for all tests.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = parentProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "TabProtocolParent";
            RegisterClassA(&wc);
            registered = true;
        }
        parent = CreateWindowExA(0, "TabProtocolParent", "tabs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(parent);
        tabs = TundraTabCreate(parent, GetModuleHandleA(nullptr), "", 0, 0, 0, flags, 0);
        ASSERT_NE(tabs, nullptr);
        window = static_cast<HWND>(TundraTabWindow(tabs));
        for (int i = 0; i < 2; ++i) {
            pages[i] = static_cast<HWND>(TundraTabAddPage(tabs, i ? "Second" : "First", GetModuleHandleA(nullptr),
                                                          "TWOFIELDS", reinterpret_cast<void*>(&recordingPage), 0, 0, 0));
            ASSERT_TRUE(pages[i]);
        }
        // Drops whatever was recorded while the pages were being added, so that each test counts
        // from zero.
        g_heard.clear();
        g_enterAnswer = 0;
    }
    void TearDown() override {
        if (tabs) TundraTabDestroy(tabs);
        if (parent) DestroyWindow(parent);
        pump();
    }
    // The two fields of a page have the ids 301 and 302, so which is 0 or 1.
    HWND field(int page, int which) { return GetDlgItem(pages[page], 301 + which); }
    // Posts a key press as if typed. The Ctrl state is set beforehand, because shortcuts are
    // matched against the thread's key state and not against the message; 0x80 is the bit for a
    // key held down. It is cleared after the pump, or the next key would count as Ctrl plus that
    // key.
    void key(HWND to, UINT vk, bool control = false) {
        BYTE state[256] = {};
        if (control) state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
        PostMessageA(to, WM_KEYDOWN, vk, 1);
        pump();
        BYTE none[256] = {};
        SetKeyboardState(none);
    }
};

}  // namespace

TEST_F(TabProtocol, EmbeddedContainerHasNoButtonsAndFillsItsParent) {
    make(0);
    EXPECT_FALSE(GetDlgItem(window, IDOK));
    EXPECT_FALSE(GetDlgItem(window, IDCANCEL));
    // The parent is made first smaller than its starting 400 by 300 and then wider, so the
    // container has to follow both changes.
    for (SIZE s : {SIZE{300, 200}, SIZE{520, 260}}) {
        SetWindowPos(parent, nullptr, 0, 0, s.cx, s.cy, SWP_NOZORDER | SWP_NOMOVE);
        RECT p, c;
        GetClientRect(parent, &p);
        GetClientRect(window, &c);
        EXPECT_EQ(c.right, p.right);
        EXPECT_EQ(c.bottom, p.bottom);
    }
    TundraTabDestroy(tabs);
    tabs = nullptr;
    make(0x30);  // the dialog form keeps its pair
    EXPECT_TRUE(GetDlgItem(window, IDOK));
}

TEST_F(TabProtocol, DisabledPageIsNotTakenFromItsTabButCanBeSelected) {
    make(0);
    HWND tabControl = FindWindowExA(window, nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_TRUE(tabControl);
    // The first parameter is the page's index and the second turns it off or on; the result tells
    // whether the page exists.
    EXPECT_EQ(SendMessageA(window, TUNDRA_TAB_ENABLE, 1, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(pages[1]));
    EXPECT_EQ(SendMessageA(window, TUNDRA_TAB_ENABLE, 5, 0), 0);  // no such page
    // The operator's click on the disabled tab.
    TabCtrl_SetCurSel(tabControl, 1);
    // TabCtrl_SetCurSel sends no notification, so the notice that a real click would cause is sent
    // by hand. The container answers it by putting the tab back to 0, and the disabled page hears
    // nothing.
    NMHDR n{tabControl, UINT_PTR(GetDlgCtrlID(tabControl)), UINT(TCN_SELCHANGE)};
    SendMessageA(window, WM_NOTIFY, n.idFrom, LPARAM(&n));
    EXPECT_EQ(TabCtrl_GetCurSel(tabControl), 0);
    EXPECT_EQ(heard(pages[1], TUNDRA_TAB_PAGE_ENTERED), 0);
    // The program selects it all the same, then enables it.
    EXPECT_EQ(SendMessageA(window, TUNDRA_TAB_SELECT, 1, 1), 1);
    EXPECT_EQ(heard(pages[0], TUNDRA_TAB_PAGE_LEFT), 1);
    EXPECT_EQ(heard(pages[1], TUNDRA_TAB_PAGE_ENTERED), 1);
    SendMessageA(window, TUNDRA_TAB_ENABLE, 1, 1);
    EXPECT_TRUE(IsWindowEnabled(pages[1]));
}

TEST_F(TabProtocol, FocusMovesWithinTheCurrentPageAreTold) {
    make(0);
    SetForegroundWindow(parent);
    SetFocus(field(0, 0));
    g_heard.clear();
    // The focus goes from the first field to the second on the same page, which must give exactly
    // one notice: the field left in wp, the field reached in lp.
    SetFocus(field(0, 1));
    ASSERT_EQ(heard(pages[0], TUNDRA_TAB_FOCUS_MOVE), 1);
    for (const Heard& h : g_heard)
        if (h.message == TUNDRA_TAB_FOCUS_MOVE) {
            EXPECT_EQ(HWND(h.wp), field(0, 0));
            EXPECT_EQ(HWND(h.lp), field(0, 1));
        }
    SetFocus(parent);  // leaving the page is no move between its controls
    EXPECT_EQ(heard(pages[0], TUNDRA_TAB_FOCUS_MOVE), 1);
}

TEST_F(TabProtocol, AcceleratorsOfThePageAndTheContainerReachTheCurrentPage) {
    make(0);
    ACCEL own[] = {{FVIRTKEY, VK_F5, 778}};
    ACCEL all[] = {{FVIRTKEY | FCONTROL, 'K', 777}, {FVIRTKEY, VK_F5, 779}};
    // F5 stands in both tables with different commands, 778 for the page and 779 for the
    // container, so the command received tells which table was used.
    HACCEL ownTable = CreateAcceleratorTableA(own, 1), allTable = CreateAcceleratorTableA(all, 2);
    SendMessageA(pages[0], TUNDRA_TAB_ACCELERATORS, WPARAM(ownTable), 0);
    SendMessageA(window, TUNDRA_TAB_ACCELERATORS, WPARAM(allTable), 0);
    EXPECT_EQ(heard(pages[0], TUNDRA_TAB_ACCELERATORS), 1);  // the page hears its table too
    struct Case {
        int page;
        UINT vk;
        bool control;
        WPARAM command;  // what the page gets, 0 none
    } cases[] = {
        {0, VK_F5, false, 778},   // the page's own table first
        {0, 'K', true, 777},      // then the container's
        {1, VK_F5, false, 779},   // the second page has no table of its own
        {1, 'Q', false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SendMessageA(window, TUNDRA_TAB_SELECT, c.page, 1);
        // Cleared after the selection and before the key, so that only what the key causes is
        // counted.
        g_heard.clear();
        key(field(c.page, 0), c.vk, c.control);
        int commands = 0;
        // Only the low word holds the command id; for an accelerator the high word is 1, so
        // comparing the whole value with 778 would fail.
        for (const Heard& h : g_heard)
            if (h.message == WM_COMMAND && h.page == pages[c.page] && LOWORD(h.wp) == c.command) ++commands;
        EXPECT_EQ(commands, c.command ? 1 : 0);
        EXPECT_EQ(heard(pages[1 - c.page], WM_COMMAND), 0);
    }
    DestroyAcceleratorTable(ownTable);
    DestroyAcceleratorTable(allTable);
}

// With answer 1 the page keeps Enter for itself and no OK follows. With answer 0 Enter counts as
// OK: each of the two pages gets the command once, which makes 2, and the parent gets it once.
TEST_F(TabProtocol, EnterIsAskedForBeforeItCountsAsOk) {
    for (LRESULT answer : {LRESULT(1), LRESULT(0)}) {
        SCOPED_TRACE(answer);
        make(0x30);
        g_enterAnswer = answer;
        key(field(0, 0), VK_RETURN);
        EXPECT_EQ(heard(pages[0], TUNDRA_TAB_QUERY_ENTER), 1);
        const int oks = heard(pages[0], WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)) + heard(pages[1], WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        EXPECT_EQ(oks, answer == 1 ? 0 : 2);
        EXPECT_EQ(heard(parent, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)), answer == 1 ? 0 : 1);
        // Container and parent are taken down in every round, because make builds a new pair for
        // the next answer.
        TundraTabDestroy(tabs);
        tabs = nullptr;
        DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(TabProtocol, CurrentPageFollowsSelectionAndTabClicks) {
    make(0);
    EXPECT_EQ(TundraTabCurrentPage(tabs), 0) << "the first page added is current";
    EXPECT_EQ(TundraTabSelect(tabs, 1), 1);
    EXPECT_EQ(TundraTabCurrentPage(tabs), 1);
    HWND tabControl = FindWindowExA(window, nullptr, WC_TABCONTROLA, nullptr);
    TabCtrl_SetCurSel(tabControl, 0);
    NMHDR n{tabControl, UINT_PTR(GetDlgCtrlID(tabControl)), UINT(TCN_SELCHANGE)};
    // Sent by hand, as setting the tab from code gives no notice; the current page changes through
    // this message and not through the call before it.
    SendMessageA(window, WM_NOTIFY, n.idFrom, LPARAM(&n));
    EXPECT_EQ(TundraTabCurrentPage(tabs), 0);
    EXPECT_EQ(TundraTabCurrentPage(nullptr), -1);
}
