// The two-pane manager created modeless: sides, categories, recent files and settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "manager_dialog.h"
#include "manager_fixture.h"

using namespace hivekeeper;

namespace {
bool AnyMessage() {
    char title[64], text[128];
    return AfxTestMessageLog(0, title, sizeof title, text, sizeof text) == 1;
}
struct ManagerDialogTest : ::testing::Test {
    static void SetUpTestSuite() {
        if (!AfxGetInstanceHandle()) AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOWNORMAL);
    }
    std::string key = "Software\\Velmora\\hivekeeper-dialog-" + std::to_string(GetCurrentProcessId());
    td_test::TempDir dir;
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()); }
    void SetDword(const char* sub, const char* name, DWORD v) {
        RegistrySettingsStore(key).WriteDword(sub, name, v);
    }
    void ShowAll() {
        for (const LibraryCategory& row : kLibraryCategories) SetDword("Categories", row.name, 1);
    }
    std::string Text(HWND dlg, int id) {
        char buf[512] = {};
        GetDlgItemTextA(dlg, id, buf, sizeof buf);
        return buf;
    }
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
int CategoryOf(HWND dlg, int id) {
    int i = (int)SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    return i < 0 ? -1 : (int)SendDlgItemMessageA(dlg, id, CB_GETITEMDATA, i, 0);
}
}  // namespace

TEST_F(ManagerDialogTest, StartUpCheckFailsOnlyWhenEveryCategoryIsHidden) {
    for (const LibraryCategory& row : kLibraryCategories) SetDword("Categories", row.name, 0);
    AfxTestScriptMessageBox(IDOK);
    RecordManagerDialog hidden(0, nullptr, nullptr, key);
    EXPECT_FALSE(hidden.CheckSettings());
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
        EXPECT_EQ(Text(dlg.m_hWnd, IDC_LEFT_LABEL).rfind("Left: ", 0), 0u);
        AfxTestClearMessageLog();
        AfxTestScriptMessageBox(IDOK);
        EXPECT_FALSE(dlg.OpenSide(1, a, 0));   // already open on the left
        EXPECT_TRUE(AnyMessage());
        AfxTestScriptMessageBox(0);
        EXPECT_TRUE(dlg.OpenSide(1, "  " + b + " ", 0));
        EXPECT_EQ(Text(dlg.m_hWnd, IDC_RIGHT_FILE), b);
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
        dlg.DestroyWindow();
    }
    ManagerSettings s = LoadManagerSettings(*std::make_unique<RegistrySettingsStore>(key));
    ASSERT_EQ(s.recent[0].size(), 1u);
    EXPECT_EQ(s.recent[0][0], a);
    ASSERT_EQ(s.recent[1].size(), 1u);
    EXPECT_EQ(s.recent[1][0], b);
}

namespace {
// Closes the manager once it is up, as the user's "&Close".
void CALLBACK CloseManager(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dlg = FindWindowA(nullptr, "hivekeeper");
    if (!dlg) return;
    KillTimer(nullptr, id);
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
}
}  // namespace

TEST(ManagerExport, OrdinalElevenRunsTheManagerAndTheSettingsCheckStopsIt) {
    HMODULE dll = LoadLibraryA("hivekeeper.dll");
    ASSERT_TRUE(dll);
    using Show = int(WINAPI*)(const char*, const char*, UINT);
    auto show = reinterpret_cast<Show>(GetProcAddress(dll, MAKEINTRESOURCEA(11)));
    ASSERT_TRUE(show);
    EXPECT_FALSE(GetProcAddress(dll, "ShowRecordManager"));   // exported without a name

    RegistrySettingsStore store;   // the library's own key
    for (const LibraryCategory& row : kLibraryCategories) store.WriteDword("Categories", row.name, 1);
    SetTimer(nullptr, 0, 50, CloseManager);
    EXPECT_EQ(show(nullptr, nullptr, kFlagExitButton), 1);

    for (const LibraryCategory& row : kLibraryCategories) store.WriteDword("Categories", row.name, 0);
    AfxTestScriptMessageBox(IDOK);
    EXPECT_EQ(show(nullptr, nullptr, 0), 0);
    AfxTestScriptMessageBox(0);
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    FreeLibrary(dll);
}
