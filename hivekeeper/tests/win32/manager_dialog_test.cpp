// The two-pane manager created modeless: sides, categories, recent files and settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "manager_dialog.h"
#include "manager_fixture.h"

using namespace hivekeeper;

namespace {
// Reads log entry 0 into local buffers and counts only a return of exactly 1 as a logged message,
// so the answer covers everything since the last AfxTestClearMessageLog.
bool AnyMessage() {
    char title[64], text[128];
    return AfxTestMessageLog(0, title, sizeof title, text, sizeof text) == 1;
}
struct ManagerDialogTest : ::testing::Test {
    // Runs once for the whole fixture. MFC may be initialised only once per process, so this is
    // skipped when an instance handle already exists.
    static void SetUpTestSuite() {
        if (!AfxGetInstanceHandle()) AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOWNORMAL);
    }
    // The process id keeps test runs going on at the same time out of each other's settings.
    // TearDown deletes the whole tree, so each test starts with no stored values.
    std::string key = "Software\\Velmora\\hivekeeper-dialog-" + std::to_string(GetCurrentProcessId());
    td_test::TempDir dir;
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()); }
    void SetDword(const char* sub, const char* name, DWORD v) {
        RegistrySettingsStore(key).WriteDword(sub, name, v);
    }
    // With an empty key the category boxes have no entries, so tests that need categories call
    // this before they build the dialog.
    void ShowAll() {
        for (const LibraryCategory& row : kLibraryCategories) SetDword("Categories", row.name, 1);
    }
    // The buffer starts zeroed, so a control that doesn't exist gives the same empty string as one
    // without text. Text beyond 511 characters is cut.
    std::string Text(HWND dlg, int id) {
        char buf[512] = {};
        GetDlgItemTextA(dlg, id, buf, sizeof buf);
        return buf;
    }
    // Creates an empty database on disk and closes it before returning, so the dialog under test
    // can open the path. EXPECT is used because gtest's ASSERT macros need a void function; after
    // a failure the path is still returned.
    std::string NewFile(const char* name) {
        Win32LibraryPlatform p;
        LibraryDatabase db(&p);
        std::string path = dir.path().string() + "\\" + name;
        db.SetFile(path, "reg", nullptr);
        EXPECT_TRUE(db.Create(false));
        db.Close();
        return path;
    }
};
// Returns the item data of the selected entry, or -1 when nothing is selected. This isn't the
// number given to SelectCategory: with all categories shown, passing 11 reads back as 14 and
// passing 10 as 11.
int CategoryOf(HWND dlg, int id) {
    int i = (int)SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    return i < 0 ? -1 : (int)SendDlgItemMessageA(dlg, id, CB_GETITEMDATA, i, 0);
}
}  // namespace

TEST_F(ManagerDialogTest, StartUpCheckFailsOnlyWhenEveryCategoryIsHidden) {
    for (const LibraryCategory& row : kLibraryCategories) SetDword("Categories", row.name, 0);
    // Scripts the answer to the message box that the failing check brings up, so the test doesn't
    // wait for a user. The script stays set until it is reset to 0 at the end.
    AfxTestScriptMessageBox(IDOK);
    RecordManagerDialog hidden(0, nullptr, nullptr, key);
    EXPECT_FALSE(hidden.CheckSettings());
    // Separates stored zeros from no values at all: with the key gone the check passes, although
    // the category boxes then come up empty.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    RecordManagerDialog none(0, nullptr, nullptr, key);
    ASSERT_TRUE(none.CheckSettings());
    ASSERT_TRUE(none.Create(IDD_MANAGER));
    EXPECT_EQ(SendDlgItemMessageA(none.m_hWnd, IDC_LEFT_CATEGORY, CB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(none.IsSideOpen(0));
    EXPECT_FALSE(none.IsSideOpen(1));
    none.DestroyWindow();
    AfxTestScriptMessageBox(0);
}

TEST_F(ManagerDialogTest, MissingInitialFilesLeaveBothSidesClosedAndSilent) {
    ShowAll();
    // The log outlives a single test, so it is cleared first to keep older messages from being
    // counted here.
    AfxTestClearMessageLog();
    std::string missing = dir.path().string() + "\\nothing.reg";
    RecordManagerDialog dlg(0, missing.c_str(), missing.c_str(), key);
    ASSERT_TRUE(dlg.CheckSettings());
    ASSERT_TRUE(dlg.Create(IDD_MANAGER));
    EXPECT_FALSE(dlg.IsSideOpen(0));
    EXPECT_FALSE(dlg.IsSideOpen(1));
    EXPECT_TRUE(!AnyMessage());
    dlg.DestroyWindow();
}

TEST_F(ManagerDialogTest, CategoryBoxesPairUpExceptCgAnimationAgainstDigitalVideoEffects) {
    ShowAll();
    RecordManagerDialog dlg(0, nullptr, nullptr, key);
    ASSERT_TRUE(dlg.CheckSettings());
    ASSERT_TRUE(dlg.Create(IDD_MANAGER));
    HWND h = dlg.m_hWnd;
    dlg.SelectCategory(0, 11);   // Styles, both sides
    EXPECT_EQ(CategoryOf(h, IDC_RIGHT_CATEGORY), 14);
    dlg.SelectCategory(1, 1);    // CG Animation FX, both sides
    EXPECT_EQ(CategoryOf(h, IDC_LEFT_CATEGORY), 2);
    // Moves both boxes away and the next call brings both back to 1, so the right side shows
    // category 2 before the exception is tried. The left then goes to 11 while the right must stay
    // at 2.
    dlg.SelectCategory(0, 11);
    dlg.SelectCategory(1, 1);
    dlg.SelectCategory(0, 10);   // Digital Video Effects facing CG Animation FX
    EXPECT_EQ(CategoryOf(h, IDC_LEFT_CATEGORY), 11);
    EXPECT_EQ(CategoryOf(h, IDC_RIGHT_CATEGORY), 2);
    dlg.SelectCategory(0, 5);    // Paint Brushes moves the right too
    EXPECT_EQ(CategoryOf(h, IDC_RIGHT_CATEGORY), 6);
    dlg.DestroyWindow();
}

TEST_F(ManagerDialogTest, OpenedFilesAreRecentAndTheWindowComesBackOnScreen) {
    ShowAll();
    // Values are stored as DWORDs, so -300 is written as 4294966996 and has to be read back as
    // signed. The four numbers describe a window off the screen, which must come back with its top
    // at 0 and its left edge inside the screen.
    SetDword("Windows", "Main Window pos 0", (DWORD)-300);
    SetDword("Windows", "Main Window pos 1", 5000);
    SetDword("Windows", "Main Window pos 2", 100);
    SetDword("Windows", "Main Window pos 3", 5400);
    std::string a = NewFile("a.reg"), b = NewFile("b.reg");
    {
        RecordManagerDialog dlg(0, a.c_str(), nullptr, key);
        ASSERT_TRUE(dlg.CheckSettings());
        ASSERT_TRUE(dlg.Create(IDD_MANAGER));
        RECT r;
        GetWindowRect(dlg.m_hWnd, &r);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.left, GetSystemMetrics(SM_CXSCREEN) - 10);
        EXPECT_EQ(r.top, 0);
        EXPECT_TRUE(dlg.IsSideOpen(0));
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(Text(dlg.m_hWnd, IDC_LEFT_LABEL).rfind("Left: ", 0), 0u);
        AfxTestClearMessageLog();
        AfxTestScriptMessageBox(IDOK);
        EXPECT_FALSE(dlg.OpenSide(1, a, 0));   // already open on the left
        EXPECT_TRUE(AnyMessage());
        AfxTestScriptMessageBox(0);
        // The blanks around the path must be trimmed, since the file box and the recent list are
        // both compared with the bare path.
        EXPECT_TRUE(dlg.OpenSide(1, "  " + b + " ", 0));
        EXPECT_EQ(Text(dlg.m_hWnd, IDC_RIGHT_FILE), b);
        // Cancel is sent while the window and its controls still exist, so the dialog's own close
        // handling runs before the window is destroyed.
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
        dlg.DestroyWindow();
    }
    ManagerSettings s = LoadManagerSettings(*std::make_unique<RegistrySettingsStore>(key));
    ASSERT_EQ(s.recent[0].size(), 1u);
    EXPECT_EQ(s.recent[0][0], a);
    // Each side keeps its own list. The refused attempt to open the left file on the right must
    // leave no entry, so only the second file is here.
    ASSERT_EQ(s.recent[1].size(), 1u);
    EXPECT_EQ(s.recent[1][0], b);
}

namespace {
// Closes the manager once it is up, as the user's "&Close".
void CALLBACK CloseManager(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dlg = FindWindowA(nullptr, "hivekeeper");
    // Returning without killing the timer means another try 50 ms later, until the window exists.
    if (!dlg) return;
    KillTimer(nullptr, id);
    // Posted, not sent, so the callback returns before the dialog's message loop handles the
    // close.
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
}
}  // namespace

TEST(ManagerExport, OrdinalElevenRunsTheManagerAndTheSettingsCheckStopsIt) {
    HMODULE dll = LoadLibraryA("hivekeeper.dll");
    ASSERT_TRUE(dll);
    using Show = int(WINAPI*)(const char*, const char*, UINT);
    // MAKEINTRESOURCEA puts the ordinal in the low word of the name pointer, which GetProcAddress
    // takes as a lookup by number.
    auto show = reinterpret_cast<Show>(GetProcAddress(dll, MAKEINTRESOURCEA(11)));
    ASSERT_TRUE(show);
    EXPECT_FALSE(GetProcAddress(dll, "ShowRecordManager"));   // exported without a name

    // This test has no fixture, and the exported function takes no key, so it works on the
    // library's own key and must delete that itself at the end.
    RegistrySettingsStore store;   // the library's own key
    for (const LibraryCategory& row : kLibraryCategories) store.WriteDword("Categories", row.name, 1);
    // Must be set before the call below, which doesn't return until the manager closes. A timer
    // without a window is delivered through this thread's queue, so the manager's own message loop
    // runs the callback.
    SetTimer(nullptr, 0, 50, CloseManager);
    EXPECT_EQ(show(nullptr, nullptr, kFlagExitButton), 1);

    for (const LibraryCategory& row : kLibraryCategories) store.WriteDword("Categories", row.name, 0);
    AfxTestScriptMessageBox(IDOK);
    // No timer is needed here: the settings check fails, the scripted answer dismisses its
    // message, and the call returns 0.
    EXPECT_EQ(show(nullptr, nullptr, 0), 0);
    AfxTestScriptMessageBox(0);
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    FreeLibrary(dll);
}

TEST_F(ManagerDialogTest, PreviewCaptionsFollowTheRecordUnderTheCaret) {
    ShowAll();
    std::string path = dir.path().string() + "\\p.reg";
    // The second entry shares the number 5 with the first and serves as its companion preview;
    // number 6 has none. A hex escape takes in every hex digit after it, so a name starting with A
    // to F would need a split literal after the prefix byte.
    hivetest::MakeFile(path, {
                                 {hivetest::K(1, 5), "\x01With", "l"},
                                 {hivetest::K(12, 5), kCompanionName, std::string(kPlainPreviewSize, '\x7f')},
                                 {hivetest::K(1, 6), "\x01Without", "l"},
                                 {hivetest::K(5, 7), "\x05News", "n"},
                             });
    RecordManagerDialog dlg(0, path.c_str(), nullptr, key);
    ASSERT_TRUE(dlg.CheckSettings());
    ASSERT_TRUE(dlg.Create(IDD_MANAGER));
    HWND h = dlg.m_hWnd, list = GetDlgItem(h, IDC_LEFT_LIST);
    ASSERT_TRUE(dlg.IsSideOpen(0));
    auto pick = [&](int index) {
        // Clears the whole selection first, because in a multiple-selection list choosing a row
        // doesn't deselect the others.
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        SendMessageA(list, LB_SETSEL, TRUE, index);
        SendMessageA(list, LB_SETCARETINDEX, index, 0);
        // List boxes send no LBN_SELCHANGE for selections made by message, so the notification is
        // sent by hand to make the dialog update the caption.
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_LEFT_LIST, LBN_SELCHANGE), (LPARAM)list);
    };
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    pick(0);
    EXPECT_TRUE(dlg.Preview(0));
    // A record with a preview has its number padded to five digits and followed by a blank; the
    // one without shows a plain 6.
    EXPECT_EQ(Text(h, 1051), "00005 ");
    pick(1);
    EXPECT_FALSE(dlg.Preview(0));
    EXPECT_EQ(Text(h, 1051), "6");
    dlg.SelectCategory(0, 4);   // News Edit Tables
    EXPECT_EQ(Text(h, 1051), "");
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    // Picking a row in this category leaves the caption empty, unlike the two records above.
    pick(0);
    EXPECT_EQ(Text(h, 1051), "");
    dlg.DestroyWindow();
}

TEST_F(ManagerDialogTest, FlagsShapeTheMenuButtonsAndSystemMenu) {
    ShowAll();
    // About appears only with its flag, and goes to the menu bar if there is one, otherwise to the
    // system menu. The Help button exists only without a menu bar.
    struct Case {
        unsigned flags;
        bool menu, helpButton, aboutInMenu, aboutInSystemMenu;
        const char* close;
    } cases[] = {
        {0, false, true, false, false, "&Close"},
        {kFlagAbout | kFlagSystemMenu, false, true, false, true, "&Close"},
        {kFlagMenuBar | kFlagSystemMenu, true, false, false, false, "&Close"},
        {kFlagMenuBar | kFlagAbout | kFlagExitButton | kFlagSystemMenu, true, false, true, false, "E&xit"},
    };
    // Set by the rows without a menu bar, which must therefore come before the rows that compare
    // their height with it plus 20.
    int plainHeight = 0;
    for (const Case& c : cases) {
        RecordManagerDialog dlg(c.flags, nullptr, nullptr, key);
        ASSERT_TRUE(dlg.CheckSettings());
        ASSERT_TRUE(dlg.Create(IDD_MANAGER));
        HWND h = dlg.m_hWnd;
        HMENU menu = GetMenu(h);
        EXPECT_EQ(menu != nullptr, c.menu) << c.flags;
        EXPECT_EQ(GetDlgItem(h, IDC_HELP_BUTTON) != nullptr, c.helpButton) << c.flags;
        // GetMenuState returns (UINT)-1 when the menu has no such command.
        if (menu) EXPECT_EQ(GetMenuState(menu, 32781, MF_BYCOMMAND) != (UINT)-1, c.aboutInMenu) << c.flags;
        HMENU system = GetSystemMenu(h, FALSE);
        // The handle is tested first because a window without a system menu may give null.
        EXPECT_EQ(system && GetMenuState(system, kAboutCommand, MF_BYCOMMAND) != (UINT)-1, c.aboutInSystemMenu)
            << c.flags;
        EXPECT_EQ(Text(h, IDCANCEL), c.close);
        EXPECT_EQ((GetWindowLongA(h, GWL_STYLE) & WS_SYSMENU) != 0, (c.flags & kFlagSystemMenu) != 0);
        RECT r;
        GetWindowRect(h, &r);
        if (!c.menu) plainHeight = r.bottom - r.top;
        else EXPECT_EQ(r.bottom - r.top, plainHeight + 20);
        dlg.DestroyWindow();
    }
}

TEST_F(ManagerDialogTest, StoredRecentFilesThatDoNotFitAreLeftOut) {
    ShowAll();
    HKEY k;
    std::string sub = key + "\\MRU Files";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // Too long a path: 1001 bytes are stored, counting the terminator.
    std::string huge(1000, 'a');
    RegSetValueExA(k, "Left 0", 0, REG_SZ, (const BYTE*)huge.c_str(), (DWORD)huge.size() + 1);
    // Eight bytes with no terminating zero, stored as REG_BINARY, so reading them as a string
    // could run past the end. Both values must leave the file boxes empty.
    const char bare[] = {'C', ':', '\\', 'r', '.', 'r', 'e', 'g'};
    RegSetValueExA(k, "Right 0", 0, REG_BINARY, (const BYTE*)bare, sizeof bare);
    RegCloseKey(k);
    RecordManagerDialog dlg(0, nullptr, nullptr, key);
    ASSERT_TRUE(dlg.CheckSettings());
    ASSERT_TRUE(dlg.Create(IDD_MANAGER));
    EXPECT_EQ(SendDlgItemMessageA(dlg.m_hWnd, IDC_LEFT_FILE, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageA(dlg.m_hWnd, IDC_RIGHT_FILE, CB_GETCOUNT, 0, 0), 0);
    dlg.DestroyWindow();
}

TEST_F(ManagerDialogTest, EnterOpensTheTypedPathAndDropsCopyAcross) {
    ShowAll();
    std::string a = dir.path().string() + "\\a.reg";
    hivetest::MakeFile(a, {{hivetest::K(1, 5), "\x01One", "x"}, {hivetest::K(1, 6), "\x01Two", "y"}});
    std::string b = NewFile("b.reg");
    std::vector<std::string> more;
    // Together with the first file these make six opened on the left, one more than the recent
    // list holds.
    for (int i = 0; i < 5; ++i) more.push_back(NewFile(("m" + std::to_string(i) + ".reg").c_str()));
    {
        RecordManagerDialog dlg(0, nullptr, nullptr, key);
        ASSERT_TRUE(dlg.CheckSettings());
        ASSERT_TRUE(dlg.Create(IDD_MANAGER));
        HWND h = dlg.m_hWnd;
        HWND box = GetDlgItem(h, IDC_LEFT_FILE);
        SetWindowTextA(box, a.c_str());
        // Setting the text doesn't move the focus, so this notification tells the dialog which
        // file box the Enter key, arriving as IDOK, is meant for.
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_LEFT_FILE, CBN_SETFOCUS), (LPARAM)box);
        SendMessageA(h, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindow(h));   // Enter never ends the dialog
        ASSERT_TRUE(dlg.IsSideOpen(0));
        ASSERT_TRUE(dlg.OpenSide(1, b, 0));
        HWND left = GetDlgItem(h, IDC_LEFT_LIST), right = GetDlgItem(h, IDC_RIGHT_LIST);
        // Index -1 selects every row, so the drop that follows copies both records to the right
        // list. The message names the source list in its WPARAM.
        SendMessageA(left, LB_SETSEL, TRUE, -1);
        SendMessageA(h, MSG_DROP_COPY, (WPARAM)left, 0);
        EXPECT_EQ(SendMessageA(right, LB_GETCOUNT, 0, 0), 2);
        for (const std::string& m : more) ASSERT_TRUE(dlg.OpenSide(0, m, 0));
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
        dlg.DestroyWindow();
    }
    ManagerSettings s = LoadManagerSettings(*std::make_unique<RegistrySettingsStore>(key));
    ASSERT_EQ(s.recent[0].size(), 5u);   // the five newest of six
    // Newest first: the last file opened leads, and the first one opened has dropped out.
    EXPECT_EQ(s.recent[0][0], more[4]);
    HKEY k;
    std::string sub = key + "\\MRU Files";
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    // Five entries use the numbers 0 to 4, so a value numbered 5 would mean the limit wasn't
    // applied to what is stored.
    EXPECT_NE(RegQueryValueExA(k, "Left 5", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
}
