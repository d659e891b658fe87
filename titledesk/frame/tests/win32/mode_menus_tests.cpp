// The main frame's mode menus: the per-mode accelerator tables, the tools menu and
// the play list menu by host type, the edit commands, and the FX item's update that
// makes the FX window follow the CG page's event type.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/mode_menus.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/component_entries.h"
#include "views/win32/frame/engine_services.h"

namespace {

// Stands in for every bar listed in kBars: a bare dialog bar from template 30001 that takes only
// its docking side and id from the caller. The second parameter is ignored. When the window cannot
// be made, the object is deleted here and the caller gets null, so no half-made bar reaches the
// frame.
CControlBar* plainBar(CMainFrame* frame, UINT, DWORD alignment, UINT barId)
{
    auto* bar = new CDialogBar;
    if (!bar->Create(frame, MAKEINTRESOURCEA(30001), alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    return bar;
}
// SetUp registers plainBar for these ids and TearDown sets the same ids back to null, so an id
// added here is covered on both sides.
const UINT kBars[] = {501, 506, 502, 11051, 11055, 11040, 11041, 11043, 11065, 11066};

int g_accelQueries = 0;
HACCEL g_engineTable = nullptr;
// Answers in place of the engine's accelerator query. The table goes into the second pointer slot
// of the caller's record, and the first slot is left as it was; the counter lets a test tell a
// fresh query from a reused table.
void* recordAccelerators(void* record)
{
    ++g_accelQueries;
    static_cast<void**>(record)[1] = g_engineTable;
    return record;
}
// What the engine will say the page's event type is. SetUp does not reset it, so a test sets it
// before each update that depends on it.
int g_eventType = 0;
int32_t recordEventType(void*) { return g_eventType; }
std::vector<std::pair<UINT, WPARAM>> g_fxDeliveries;
// Makes a real child window, because the FX test checks that showing and hiding work on actual
// window styles. As a child of the view it is destroyed along with it.
HWND recordFxInit(intptr_t, HWND view, HWND, HMENU, void*, HWND)
{
    return ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, view, nullptr, nullptr, nullptr);
}
// Keeps the message and its command id in order of arrival; the window and the last argument are
// dropped.
LRESULT recordFxDlg(HWND, UINT message, WPARAM wParam, LPARAM)
{
    g_fxDeliveries.push_back({message, wParam});
    return 0;
}

// Swaps the program-wide entry tables for nearly empty ones, so that only the recorders above
// answer, and puts the real ones back afterwards. Each test calls create() itself, since the host
// type has to be chosen before the frame is made.
class ModeMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // MFC is initialised once per process; later tests find the instance handle set and skip
        // this.
        if (!AfxGetInstanceHandle())
            AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        FrameRuntimeClasses();
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        theAppState.m_nOemFlags = 0;
        theAppState.m_bShowMaximized = 0;
        theAppState.m_nMode = 0;
        theAppState.m_nVideoProcessorVersion = 0;
        g_settings = ProgramSettings{};
        app()->m_nPreviousSwitchMode = -1;
        app()->m_bServerStart = 0;
        app()->m_bSplashOff = 1;
        g_pfnFrameScreenMetric = nullptr;
        g_pfnFrameSetTimer = nullptr;
        for (UINT id : kBars)
            RegisterFrameBarMaker(id, plainBar);
        g_frameHooks = FrameHooks{};
        TundraScriptMessageBox(TUNDRA_ID_NO);
        // The copies must be taken before the tables are cleared below, or TearDown would restore
        // empty tables to the tests that follow.
        savedComponents = ComponentEntryTable();
        savedEngine = EngineEntries();
        savedBridge = BridgeEntryTable();
        ComponentEntryTable() = ComponentEntries{};
        ComponentEntryTable().cgGetAccelerators = recordAccelerators;
        ComponentEntryTable().fxInit = recordFxInit;
        EngineEntries() = PageEngineEntries{};
        EngineEntries().getEventType = recordEventType;
        BridgeEntryTable() = BridgeEntries{};
        BridgeEntryTable().fxDlg = recordFxDlg;
        // A table kept from an earlier test could otherwise satisfy the first mode entry, and the
        // query count would stay at 0 instead of 1.
        ResetModeAcceleratorCache();
        g_accelQueries = 0;
        g_fxDeliveries.clear();
        // One key, Ctrl+Q with command 9001, is enough to recognise the engine's part in a merged
        // table.
        ACCEL engine[] = {{FVIRTKEY | FCONTROL, 'Q', 9001}};
        g_engineTable = ::CreateAcceleratorTableA(engine, 1);
    }
    void TearDown() override
    {
        // MFC posts a quit message when the window being destroyed is the application's main
        // window. Clearing the pointer first keeps that message out of the next test's queue.
        app()->m_pMainWnd = nullptr;
        if (frame)
            frame->DestroyWindow();
        // An MFC frame deletes its own object once its window is gone, so the pointer is only
        // dropped here, not deleted.
        frame = nullptr;
        ComponentEntryTable() = savedComponents;
        EngineEntries() = savedEngine;
        BridgeEntryTable() = savedBridge;
        ResetModeAcceleratorCache();
        for (UINT id : kBars)
            RegisterFrameBarMaker(id, nullptr);
        _putenv_s("TD_WORK_DIR", "");
    }
    static CTitlerApp* app() { return static_cast<CTitlerApp*>(AfxGetApp()); }
    void create(int host)
    {
        // Set before LoadFrame so that whatever the frame decides by host type while it is being
        // created already sees this value.
        theAppState.m_nHostType = host;
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr));
        app()->m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOWNOACTIVATE);
        frame->RecalcLayout();
    }
    // Looks for an exact match, ampersand included, among the menu bar's own items and not inside
    // the popups. Without a menu the item count is -1, the loop does not run and the answer is
    // false.
    bool topLevel(const char* text)
    {
        HMENU bar = ::GetMenu(frame->m_hWnd);
        for (int i = 0, n = ::GetMenuItemCount(bar); i < n; ++i) {
            char item[64] = {};
            ::GetMenuStringA(bar, i, item, sizeof item, MF_BYPOSITION);
            if (std::string(item) == text)
                return true;
        }
        return false;
    }

    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
    ComponentEntries savedComponents{};
    PageEngineEntries savedEngine{};
    BridgeEntries savedBridge{};
};

TEST_F(ModeMenus, AModeEnteredTwiceLoadsItsTableOnceWithTheEnginesKeysMerged)
{
    create(0);
    frame->SetupModeMenus(128, 0);
    HACCEL first = frame->m_hAccelTable;
    ASSERT_NE(first, nullptr);
    frame->SetupModeMenus(128, 1);  // another mode: its own table, no engine query
    frame->SetupModeMenus(128, 0);
    // The same handle shows that the second entry reused the table. The count of 1 shows that
    // neither that return nor the visit to mode 1 asked the engine again.
    EXPECT_EQ(frame->m_hAccelTable, first);
    EXPECT_EQ(g_accelQueries, 1);
    // The engine's key comes first in the merged table.
    ACCEL entries[256];
    const int n = ::CopyAcceleratorTableA(first, entries, 256);
    // One entry would be the engine's key alone; more than one proves that the frame's own keys
    // were merged in as well.
    ASSERT_GT(n, 1);
    EXPECT_EQ(entries[0].cmd, 9001);
}

TEST_F(ModeMenus, ToolsMenuAndPlaylistByHostType)
{
    // The four host types cover the four combinations of a filled or untouched tools menu and a
    // kept or removed play list menu.
    const struct {
        int host;
        bool tools, playlist;
    } cases[] = {{5, true, false}, {0, false, true}, {6, true, true}, {9, false, false}};
    for (const auto& c : cases) {
        create(c.host);
        // A document menu: "&Playlist", and "&Tools" (411) holding one separator.
        HMENU bar = ::CreateMenu(), playlist = ::CreatePopupMenu(), tools = ::CreatePopupMenu();
        ::AppendMenuA(playlist, MF_STRING, 502, "Job List");
        ::AppendMenuA(tools, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(playlist), "&Playlist");
        ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "&Tools");
        // For a popup, AppendMenu takes the submenu handle where the id would go, so id 411 has to
        // be given afterwards, by position 1.
        MENUITEMINFOA id{sizeof id, MIIM_ID};
        id.wID = 411;
        ::SetMenuItemInfoA(bar, 1, TRUE, &id);
        // SetMenu does not free the menu it replaces, so the old one is fetched first and
        // destroyed once it is no longer attached.
        HMENU old = ::GetMenu(frame->m_hWnd);
        ::SetMenu(frame->m_hWnd, bar);
        ::DestroyMenu(old);
        ASSERT_TRUE(topLevel("&Playlist")) << c.host;
        frame->SetupModeMenus(128, 0);
        // An untouched tools menu still has its separator at position 0, whose id is 0, so the
        // comparison is false for hosts 0 and 9 and true for 5 and 6.
        EXPECT_EQ(::GetMenuItemID(tools, 0) == 128, c.tools) << c.host;
        EXPECT_EQ(topLevel("&Playlist"), c.playlist) << c.host;
        if (c.tools) {
            char text[64] = {};
            ::GetMenuStringA(tools, 1, text, sizeof text, MF_BYPOSITION);
            EXPECT_EQ(std::string(text), "FX\tShift+F6");
            EXPECT_EQ(::GetMenuItemID(tools, 7), 29000u);
            EXPECT_EQ(::GetMenuItemID(tools, 9), 501u);  // the CG mode's bars from 9 on
            // A second entry adds nothing.
            const int count = ::GetMenuItemCount(tools);
            frame->SetupModeMenus(128, 0);
            EXPECT_EQ(::GetMenuItemCount(tools), count);
        }
        // Each case makes a new frame, while TearDown only destroys the one still held in the
        // member, so every frame is closed here in the same order as there.
        app()->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        frame = nullptr;
    }
}

TEST_F(ModeMenus, EditCommandsGoToTheFocusedWindowAndWithoutFocusDoNothing)
{
    create(0);
    HWND edit = ::CreateWindowExA(0, "EDIT", "cut me", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame->m_hWnd, nullptr,
                                  nullptr, nullptr);
    ::SetFocus(nullptr);
    frame->SendMessage(WM_COMMAND, 162, 0);  // nothing has the focus
    char text[32] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), "cut me");
    ::SetFocus(edit);
    // A session without an active desktop may refuse the focus; the remaining checks would then
    // fail for reasons unrelated to the frame.
    if (::GetFocus() != edit)
        GTEST_SKIP() << "the window system gives no focus here";
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    // The whole text was selected just before, so command 162 empties the control; 164 below then
    // has to bring the same text back.
    frame->SendMessage(WM_COMMAND, 162, 0);
    ::GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), "");
    frame->SendMessage(WM_COMMAND, 164, 0);
    ::GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), "cut me");
}

TEST_F(ModeMenus, TheFxWindowFollowsTheCgPagesEventTypeAtTheIdleUpdate)
{
    create(0);
    // The engine runs (its editor bar exists) and the FX view holds its window.
    auto* cgBar = new CCGEditorBar;
    g_modeBars[0] = cgBar;
    auto* t = new CMultiDocTemplate(132, CRuntimeClass::FromName("DVEDoc"), CRuntimeClass::FromName("CDveChildFrame"),
                                    CRuntimeClass::FromName("DVEView"));
    ASSERT_NE(t->OpenDocumentFile(nullptr, TRUE), nullptr);
    CView* fxView = theAppState.m_pFxView;
    ASSERT_NE(fxView, nullptr);
    CWnd* fxFrame = fxView->GetParent();
    HWND fxWindow = EditorBarOfMode(2)->m_hEngineView;
    // Both windows start hidden, so a visible frame after the update can only be the update's
    // doing.
    fxFrame->ShowWindow(SW_HIDE);
    ::ShowWindow(fxWindow, SW_HIDE);
    // The update must start from mode 0, whatever opening the FX document did to the mode.
    theAppState.m_nMode = 0;

    CCmdUI update;
    update.m_nID = 132;
    g_eventType = 4;  // animation: shown and handed the page
    frame->OnUpdateModeCommand(&update);
    EXPECT_TRUE(fxFrame->GetStyle() & WS_VISIBLE);
    ASSERT_FALSE(g_fxDeliveries.empty());
    // Only the last delivery is compared, so earlier messages to the FX dialog do not matter.
    EXPECT_EQ(g_fxDeliveries.back(), std::make_pair(UINT(WM_COMMAND), WPARAM(997)));

    // Back to a still in FX mode: hidden, and the frame is told to go back to CG.
    ::ShowWindow(fxWindow, SW_SHOW);
    theAppState.m_nMode = 2;
    g_eventType = 0;
    MSG msg;
    // Drains the commands already posted to the frame, so that the 128 found after the second
    // update must come from that update. Peeking sees posted messages only, so a command sent
    // directly would not satisfy the check below.
    while (PeekMessageA(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    frame->OnUpdateModeCommand(&update);
    EXPECT_FALSE(fxFrame->GetStyle() & WS_VISIBLE);
    ASSERT_TRUE(PeekMessageA(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 128u);
    theAppState.m_nMode = 0;
    fxFrame->DestroyWindow();
    // The table entry is cleared before the bar is deleted, so that nothing reaches a dead bar
    // while the frame is closed in TearDown.
    g_modeBars[0] = nullptr;
    delete cgBar;
}

}  // namespace

namespace {

std::vector<std::pair<UINT, LPARAM>> g_engineMessages;
// Stands in for the engine's message procedure and keeps the message and its last argument; the
// popup handle is not recorded.
intptr_t recordEngineMessage(void*, uint32_t message, uintptr_t, intptr_t lParam)
{
    g_engineMessages.push_back({message, lParam});
    return 0;
}

TEST_F(ModeMenus, BarCommandsToggleTheirBarAndMenuOpeningsReachTheEngineOnlyInCgMode)
{
    create(0);
    CControlBar* scrapbook = frame->Bar(11055);
    ASSERT_NE(scrapbook, nullptr);
    // The checks are relative to this first state, so the test holds whether the bar starts shown
    // or hidden.
    const bool before = CMainFrame::IsBarVisible(scrapbook);
    frame->SendMessage(WM_COMMAND, 11055, 0);
    EXPECT_NE(CMainFrame::IsBarVisible(scrapbook), before);
    frame->SendMessage(WM_COMMAND, 11055, 0);
    EXPECT_EQ(CMainFrame::IsBarVisible(scrapbook), before);

    auto* cgBar = new CCGEditorBar;  // the engine runs
    g_modeBars[0] = cgBar;
    EngineEntries().messageProc = recordEngineMessage;
    g_engineMessages.clear();
    HMENU popup = ::GetSubMenu(::GetMenu(frame->m_hWnd), 0);
    // The same popup is opened in mode 1 and then in mode 0, so the mode alone explains the
    // difference. The position 2 in the second message makes it visible that the argument is
    // passed on unchanged.
    theAppState.m_nMode = 1;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_TRUE(g_engineMessages.empty());
    theAppState.m_nMode = 0;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(2, 0));
    ASSERT_EQ(g_engineMessages.size(), 1u);
    EXPECT_EQ(g_engineMessages[0], std::make_pair(UINT(WM_INITMENUPOPUP), LPARAM(MAKELPARAM(2, 0))));
    g_modeBars[0] = nullptr;
    delete cgBar;
}

}  // namespace

// The frame's key tables hold the keys of its commands: the take and setup keys and
// the playlist keys in every mode, the event bar's stamps and line keys in the
// sequencer's, and the store's browse, clipboard and scrap book keys in its own.
TEST(ModeKeyTables, EveryModeTableHoldsTheKeysOfItsCommands)
{
    // One expected key: the accelerator table's resource id, the virtual key, the exact modifiers
    // and the command it must give.
    struct Key {
        UINT table;
        WORD key;
        BYTE flags;  // FCONTROL, FSHIFT, FALT beside FVIRTKEY
        WORD command;
    };
    const Key keys[] = {
        {128, VK_F24, 0, 212},       {130, VK_F24, 0, 212},       {134, VK_F24, 0, 212},
        {135, VK_F24, 0, 212},       {128, VK_SUBTRACT, 0, 183},  {130, 'O', FCONTROL | FSHIFT, 185},
        {128, VK_F24, FCONTROL | FSHIFT, 11113}, {128, 'J', FCONTROL, 153}, {135, 'L', FCONTROL, 1218},
        {128, VK_F6, 0, 128},        {130, VK_F11, 0, 130},       {130, 'Q', FCONTROL, 157},
        {130, VK_F3, 0, 157},        {130, 'W', FCONTROL, 158},   {130, VK_F4, 0, 158},
        {130, 'L', FCONTROL | FSHIFT, 5744}, {130, 'A', FCONTROL, 5500}, {130, VK_HOME, 0, 5434},
        {130, VK_END, FCONTROL, 5435}, {130, VK_END, FCONTROL | FSHIFT, 5436}, {130, VK_UP, FSHIFT, 5438},
        {130, VK_DOWN, FCONTROL | FSHIFT, 5439}, {130, VK_DOWN, 0, 5800}, {130, VK_UP, 0, 5801},
        {131, VK_PRIOR, FCONTROL, 11021}, {131, VK_END, FCONTROL, 11112}, {131, 'X', FCONTROL | FSHIFT, 19624},
        {131, 'V', FCONTROL | FSHIFT, 19626}, {131, 'W', FCONTROL | FSHIFT, 21037}, {131, VK_F24, 0, 212},
    };
    for (const Key& k : keys) {
        HACCEL table = ::LoadAcceleratorsA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(k.table));
        ASSERT_NE(table, nullptr) << k.table;
        ACCEL entries[256];
        const int n = ::CopyAcceleratorTableA(table, entries, 256);
        // Stays -1 when the key is missing, which no WORD command can equal, so the check below
        // fails for it. The modifiers must match exactly: for 'O' with FCONTROL | FSHIFT in table
        // 130, a plain Ctrl+O entry is not accepted in place of command 185.
        int found = -1;
        for (int i = 0; i < n; ++i)
            if (entries[i].key == k.key && (entries[i].fVirt & (FCONTROL | FSHIFT | FALT)) == k.flags &&
                (entries[i].fVirt & FVIRTKEY))
                found = entries[i].cmd;
        EXPECT_EQ(found, int(k.command)) << "table " << k.table << " key " << k.key << " flags " << int(k.flags);
        // A key stands once in a table: a second entry would never be reached.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                EXPECT_FALSE(entries[i].key == entries[j].key && entries[i].fVirt == entries[j].fVirt)
                    << "table " << k.table << " holds key " << entries[i].key << " twice";
        ::DestroyAcceleratorTable(table);
    }
}
