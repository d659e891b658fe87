// Dialogs and the modal run, module states and resources, message boxes,
// profiles and recent files, the start-up entry and the seams.
#include <gtest/gtest.h>

#include "td_testsupport.h"
#include "test_app.h"

#include <algorithm>
#include <string>

namespace {

// Ends itself from OnInitDialog by posting the given command.
class CAutoDialog : public CDialog {
public:
    using CDialog::CDialog;
    // Travels as the WPARAM of the posted WM_APP and so becomes the result of DoModal.
    UINT endWith = IDOK;
    bool escapeFirst = false;
    int cancels = 0;
    bool ownerWasDisabled = false;
    CString caption;
    bool ignoreCancel = false;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        GetWindowText(caption);
        CWnd* main = AfxGetMainWnd();
        // The owner's state is sampled here because DoModal has enabled it again by the time it
        // returns.
        ownerWasDisabled = main && !main->IsWindowEnabled();
        // Posted ahead of WM_APP, so Escape is handled while the dialog is still open.
        if (escapeFirst) PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessage(WM_APP, endWith);
        return TRUE;
    }
    // The call is counted even when it is ignored; without the base call the dialog stays open.
    void OnCancel() override {
        ++cancels;
        if (!ignoreCancel) CDialog::OnCancel();
    }

protected:
    // Runs from the modal loop, after OnInitDialog has returned, so the dialog has really started
    // before it ends.
    afx_msg LRESULT OnEnd(WPARAM w, LPARAM) {
        EndDialog((int)w);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAutoDialog, CDialog)
    ON_MESSAGE(WM_APP, OnEnd)
END_MESSAGE_MAP()

class CMainWnd : public CWnd {
public:
    BOOL CreateTop() {
        return CreateEx(0, AfxRegisterWndClass(0), "Dialog owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                        300, nullptr, nullptr);
    }
};

// Gives each test a real main window as dialog owner, and afterwards puts back the
// application-wide state the tests change: the main window, the resource handle and the dialog
// resource option.
struct DialogTest : ::testing::Test {
    CMainWnd main;
    void SetUp() override {
        EnsureInit();
        Drain();
        ASSERT_TRUE(main.CreateTop());
        TestApp().m_pMainWnd = &main;
        TestApp().filteredKeys.clear();
    }
    void TearDown() override {
        // Cleared first, so that the application does not point at a window being destroyed.
        TestApp().m_pMainWnd = nullptr;
        main.DestroyWindow();
        Drain();
        AfxSetResourceHandle(AfxGetInstanceHandle());
        TestApp().m_bDialogResourcesFromApp = FALSE;
    }
};

TEST_F(DialogTest, DoModalByIdAndByNameEndsWithThePostedCommand) {
    CAutoDialog byId(IDD_PROGRAM);
    EXPECT_EQ(byId.DoModal(), IDOK);
    EXPECT_STREQ(byId.caption, "Program Dialog");
    EXPECT_TRUE(byId.ownerWasDisabled);
    EXPECT_TRUE(main.IsWindowEnabled());
    // The window is gone but the C++ object lives on, which is why the caption was copied in
    // OnInitDialog.
    EXPECT_EQ(byId.m_hWnd, nullptr);

    CAutoDialog byName("NAMED_DLG");
    byName.endWith = IDCANCEL;
    EXPECT_EQ(byName.DoModal(), IDCANCEL);
    EXPECT_STREQ(byName.caption, "Named Dialog");
    EXPECT_TRUE(main.IsWindowEnabled());
}

TEST_F(DialogTest, DoNothingOnCancelSurvivesEscapeAndKeysPassTheAppFilter) {
    CAutoDialog dlg(IDD_PROGRAM);
    dlg.escapeFirst = true;
    dlg.ignoreCancel = true;
    // Escape reaches OnCancel once and is ignored, so the run goes on until the posted IDOK ends
    // it.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.cancels, 1);
    // CTestApp::PreTranslateMessage records these, so finding WM_KEYDOWN shows that the modal loop
    // offers its messages to the application first.
    auto& keys = TestApp().filteredKeys;
    EXPECT_NE(std::find(keys.begin(), keys.end(), (UINT)WM_KEYDOWN), keys.end());
}

TEST_F(DialogTest, MissingTemplateGivesMinusOneAndLeavesTheOwnerEnabled) {
    CAutoDialog missing(4321);
    // No window is made, so OnInitDialog cannot end anything and -1 comes from DoModal itself.
    // This path has to leave the owner enabled too, or the main window would take no more input.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(missing.m_hWnd, nullptr);
    EXPECT_TRUE(main.IsWindowEnabled());
    CAutoDialog missingName("NO_SUCH_DIALOG");
    EXPECT_EQ(missingName.DoModal(), -1);
    EXPECT_TRUE(main.IsWindowEnabled());
    CDialog modeless;
    // Modeless creation reports the same failure as FALSE.
    EXPECT_FALSE(modeless.Create(4321));
}

TEST_F(DialogTest, ResourceOptionMakesTheApplicationsModuleCurrent) {
    td_test::Module fixture("classlib_fixture.dll");
    ASSERT_TRUE(fixture);
    // IDD_SAME exists in both modules with different captions, so the caption tells which module
    // supplied the template.
    AfxSetResourceHandle(fixture.handle());
    CAutoDialog plain(IDD_SAME);
    EXPECT_EQ(plain.DoModal(), IDOK);
    EXPECT_STREQ(plain.caption, "Fixture Caption");  // the resource module comes first
    EXPECT_EQ(AfxGetResourceHandle(), fixture.handle());

    // With the option on, the dialog run makes the application's module the resource module, and
    // that outlasts the dialog, as the last check shows. TearDown resets both settings.
    TestApp().m_bDialogResourcesFromApp = TRUE;
    CAutoDialog withOption(IDD_SAME);
    EXPECT_EQ(withOption.DoModal(), IDOK);
    EXPECT_STREQ(withOption.caption, "Program Caption");
    EXPECT_EQ(AfxGetResourceHandle(), TestApp().m_hInstance);
}

TEST_F(DialogTest, ModuleStateSwitchShowsTheClientsOwnTemplate) {
    td_test::Module fixture("classlib_fixture.dll");
    ASSERT_TRUE(fixture);
    // The first argument of the exported function chooses whether the fixture switches to its own
    // module state: 1 shows the fixture's template, 0 the program's.
    auto show = fixture.named<int (*)(int, char*, int)>("FixtureShowDialog");
    ASSERT_NE(show, nullptr);
    char caption[64] = {};
    EXPECT_EQ(show(1, caption, sizeof caption), IDOK);
    EXPECT_STREQ(caption, "Fixture Caption");
    EXPECT_EQ(show(0, caption, sizeof caption), IDOK);
    EXPECT_STREQ(caption, "Program Caption");
    // The switch ends with its scope.
    EXPECT_EQ(AfxGetModuleState(), AfxModuleStateOf(GetModuleHandleA(nullptr)));
    EXPECT_TRUE(main.IsWindowEnabled());
}

TEST_F(DialogTest, ModelessDialogControlsAndRadioGroups) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_PROGRAM, &main));
    dlg.SetDlgItemText(IDC_EDIT1, "typed");
    CString s;
    dlg.GetDlgItemText(IDC_EDIT1, s);
    EXPECT_STREQ(s, "typed");
    // GetDlgItemInt returns an unsigned value, so the cast brings back -17. The flag tells a real
    // number from text that could not be read as one.
    dlg.SetDlgItemInt(IDC_EDIT1, -17);
    BOOL ok = FALSE;
    EXPECT_EQ((int)dlg.GetDlgItemInt(IDC_EDIT1, &ok), -17);
    EXPECT_TRUE(ok);
    // The high word carries a flag that a default button exists, so just the low word is compared.
    EXPECT_EQ(LOWORD(dlg.GetDefID()), IDOK);
    dlg.SetDefID(IDCANCEL);
    EXPECT_EQ(LOWORD(dlg.GetDefID()), IDCANCEL);
    CRect r(0, 0, 4, 8);
    // Turns dialog units into pixels. The result depends on the dialog's font, so the test asks
    // for no exact size.
    dlg.MapDialogRect(&r);
    EXPECT_GT(r.right, 0);
    EXPECT_GT(r.bottom, 0);
    CWnd* edit = dlg.GetDlgItem(IDC_EDIT1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetDlgCtrlID(), IDC_EDIT1);
    // List and combo boxes made on the dialog.
    CListBox list;
    // LBS_STANDARD includes sorting, so the items stand as alpha 0, beta 1, gamma 2 whatever the
    // order of adding. SetSel and GetSelCount need the multiple-selection style.
    ASSERT_TRUE(list.Create(WS_CHILD | LBS_STANDARD | LBS_MULTIPLESEL, CRect(0, 0, 80, 80), &dlg, 500));
    for (const char* item : {"beta", "alpha", "gamma"}) list.AddString(item);
    EXPECT_EQ(list.FindStringExact(-1, "gamma"), 2);  // sorted
    list.SetItemData(1, 99);
    EXPECT_EQ(list.GetItemData(1), 99u);
    list.SetSel(0);
    list.SetSel(2);
    EXPECT_EQ(list.GetSelCount(), 2);
    CString text;
    list.GetText(0, text);
    EXPECT_STREQ(text, "alpha");
    CComboBox combo;
    // Without CBS_SORT the items keep the order in which they were added, so index 1 is "two".
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWN, CRect(0, 0, 80, 120), &dlg, 501));
    combo.AddString("one");
    combo.AddString("two");
    combo.SetCurSel(1);
    combo.GetLBText(combo.GetCurSel(), text);
    EXPECT_STREQ(text, "two");
    // A modeless dialog has to be destroyed by its user. The list and the combo box are child
    // windows and go with it.
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// ---------------------------------------------------------------- message boxes and seams
TEST(MessageBoxes, EveryBoxEndsInTheScriptedLoggedFunction) {
    EnsureInit();
    // The log is shared by the whole program; clearing it makes this test's boxes start at index
    // 0.
    AfxTestClearMessageLog();
    // The scripted answer holds for every box until it is changed. It comes back even from the
    // MB_OK box, which has no such button.
    AfxTestScriptMessageBox(IDNO);
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(IDS_HELLO, MB_OK), IDNO);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "box owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(w.MessageBox("From a window", "Window Title", MB_OKCANCEL), IDNO);
    w.DestroyWindow();
    // Index -1 without buffers asks for the number of logged boxes.
    ASSERT_EQ(AfxTestMessageLog(-1, nullptr, 0, nullptr, 0), 3);
    char title[64], text[64];
    AfxTestMessageLog(0, title, sizeof title, text, sizeof text);
    // A box given no title of its own carries the application's name.
    EXPECT_STREQ(title, "ClasslibTests");
    EXPECT_STREQ(text, "Save changes?");
    AfxTestMessageLog(1, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(text, "Hello %s");
    AfxTestMessageLog(2, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "Window Title");
    EXPECT_STREQ(text, "From a window");
    // Takes the scripted IDNO away again, so that it does not answer boxes of later tests.
    AfxTestScriptMessageBox(0);
}

struct HelpCall {
    std::string file;
    UINT cmd;
    DWORD_PTR data;
};
// The seam takes a plain function without a context argument, so the recorded calls are gathered
// in a global.
std::vector<HelpCall> g_help;
// The file name is copied, with null stored as an empty string, because the pointer is not known
// to outlive the call.
void recordHelp(HWND, LPCSTR file, UINT cmd, DWORD_PTR data) { g_help.push_back({file ? file : "", cmd, data}); }

// Stands in for the system dialog: it checks what CFileDialog has prepared, then writes a path
// into the caller's buffer as a user's choice would.
INT_PTR scriptedFileDialog(CFileDialog* dlg, OPENFILENAMEA* ofn) {
    // The filter arrives NUL-separated; answer a name and the first type.
    EXPECT_STREQ(ofn->lpstrFilter, "Jobs (*.vlm)");
    // Steps over the first string and its NUL. The '|' signs of the filter given to the
    // constructor have become NULs.
    EXPECT_STREQ(ofn->lpstrFilter + strlen(ofn->lpstrFilter) + 1, "*.vlm");
    EXPECT_STREQ(ofn->lpstrDefExt, "vlm");
    EXPECT_STREQ(ofn->lpstrFile, "start.vlm");
    lstrcpynA(ofn->lpstrFile, "C:\\jobs\\night.show.vlm", (int)ofn->nMaxFile);
    (void)dlg;
    return IDOK;
}

TEST(Seams, HelpAndFileDialogGoThroughTheirSeams) {
    EnsureInit();
    g_help.clear();
    AfxTestSetHelpSeam(recordHelp);
    TestApp().WinHelp(42, HELP_CONTEXT);
    CWnd w;
    w.WinHelp(7, HELP_CONTEXTPOPUP);
    // Removed before the checks, because a failing ASSERT leaves the test at once and would leave
    // the recorder installed.
    AfxTestSetHelpSeam(nullptr);
    ASSERT_EQ(g_help.size(), 2u);
    EXPECT_EQ(g_help[0].cmd, (UINT)HELP_CONTEXT);
    EXPECT_EQ(g_help[0].data, 42u);
    EXPECT_STREQ(g_help[0].file.c_str(), TestApp().m_pszHelpFilePath);
    EXPECT_EQ(g_help[1].data, 7u);

    AfxTestSetFileDialogSeam(scriptedFileDialog);
    CFileDialog dlg(TRUE, "vlm", "start.vlm", OFN_HIDEREADONLY, "Jobs (*.vlm)|*.vlm|All Files (*.*)|*.*||");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    AfxTestSetFileDialogSeam(nullptr);
    EXPECT_STREQ(dlg.GetPathName(), "C:\\jobs\\night.show.vlm");
    // Just the last extension is split off: night.show.vlm has the extension "vlm", without its
    // dot, and the title "night.show".
    EXPECT_STREQ(dlg.GetFileName(), "night.show.vlm");
    EXPECT_STREQ(dlg.GetFileExt(), "vlm");
    EXPECT_STREQ(dlg.GetFileTitle(), "night.show");
}

// ---------------------------------------------------------------- profiles
struct ProfileTest : ::testing::Test {
    // The process id keeps test programs that run at the same time out of each other's registry
    // key.
    std::string key = "TitledeskClasslibTests" + std::to_string(GetCurrentProcessId());
    void SetUp() override { EnsureInit(); }
    void TearDown() override {
        CWinApp& app = TestApp();
        if (app.m_pszRegistryKey) {
            std::string path = "Software\\" + key;
            RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
        }
        // Frees the key name the application holds; free accepts null, as in the test that sets no
        // key. With the pointer null again, profile calls go back to the file.
        free((void*)app.m_pszRegistryKey);
        app.m_pszRegistryKey = nullptr;
        delete app.m_pRecentFileList;
        app.m_pRecentFileList = nullptr;
    }
};

TEST_F(ProfileTest, RegistryValuesOfTheWrongTypeOrTooLongCountAsMissing) {
    CWinApp& app = TestApp();
    app.SetRegistryKey(key.c_str());
    // With a registry key set, the profile name is the application's name and no longer names a
    // file.
    EXPECT_STREQ(app.m_pszProfileName, app.m_pszAppName);
    ASSERT_TRUE(app.WriteProfileInt("Settings", "Count", 12));
    ASSERT_TRUE(app.WriteProfileString("Settings", "Name", "abc"));
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 5), 12u);
    EXPECT_STREQ(app.GetProfileString("Settings", "Name", "x"), "abc");
    // The stored type decides: no conversion is tried, and the caller's default comes back.
    EXPECT_EQ(app.GetProfileInt("Settings", "Name", 5), 5u);  // a string is no number
    EXPECT_STREQ(app.GetProfileString("Settings", "Count", "dflt"), "dflt");
    EXPECT_STREQ(app.GetProfileString("Settings", "Missing", "dflt"), "dflt");

    // What any program of the user may write into the recent file list.
    HKEY h = app.GetSectionKey("Recent File List");
    ASSERT_NE(h, nullptr);
    // 1003 characters, far beyond MAX_PATH (260), so the loader has to drop this entry.
    std::string longPath = "C:\\" + std::string(1000, 'p');
    RegSetValueExA(h, "File1", 0, REG_SZ, (const BYTE*)longPath.c_str(), (DWORD)longPath.size() + 1);
    // Begins like a path, but is stored as binary and must be refused for its type.
    const BYTE binary[] = {'C', ':', '\\', 'x', 1, 2, 3};
    RegSetValueExA(h, "File2", 0, REG_BINARY, binary, sizeof binary);
    // The registry stores the bytes as given, without adding a NUL, so the reader has to end the
    // string itself.
    const char unterminated[] = {'C', ':', '\\', 'o', 'k', '.', 'v', 'l', 'm'};
    RegSetValueExA(h, "File3", 0, REG_SZ, (const BYTE*)unterminated, sizeof unterminated);
    RegCloseKey(h);
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File2", "none"), "none");
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File3", "none"), "C:\\ok.vlm");

    // The two refused entries leave no holes: File3 becomes index 0, and the other three places
    // are empty.
    app.LoadStdProfileSettings(4);
    ASSERT_NE(app.m_pRecentFileList, nullptr);
    EXPECT_STREQ((*app.m_pRecentFileList)[0], "C:\\ok.vlm");
    for (int i = 1; i < 4; ++i) EXPECT_TRUE((*app.m_pRecentFileList)[i].IsEmpty()) << i;

    // A new name goes to the front, and one already in the list is moved there instead of being
    // added twice. The order goes from ok to new, ok and then to ok, new.
    app.AddToRecentFileList("C:\\new.vlm");
    app.AddToRecentFileList("C:\\ok.vlm");
    EXPECT_STREQ((*app.m_pRecentFileList)[0], "C:\\ok.vlm");
    EXPECT_STREQ((*app.m_pRecentFileList)[1], "C:\\new.vlm");
    // Value names count from 1, so index 1 is saved as File2. The old File3 has no entry any more
    // and is deleted, or the next load would bring it back.
    app.SaveStdProfileSettings();
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File2", ""), "C:\\new.vlm");
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File3", "gone"), "gone");
}

TEST_F(ProfileTest, BeforeTheRegistryKeyTheProfileFileIsUsed) {
    CWinApp& app = TestApp();
    td_test::TempDir dir;
    std::string ini = dir.file("tests.ini");
    // The profile name is about to point into a local string, so the old pointer must be back
    // before that string dies. The checks in between are EXPECTs, so a failed one still reaches
    // the restore.
    char* saved = (char*)app.m_pszProfileName;
    app.m_pszProfileName = ini.c_str();
    EXPECT_TRUE(app.WriteProfileString("Prefs", "Colour", "red"));
    EXPECT_TRUE(app.WriteProfileInt("Prefs", "Size", 9));
    EXPECT_STREQ(app.GetProfileString("Prefs", "Colour"), "red");
    EXPECT_EQ(app.GetProfileInt("Prefs", "Size", 0), 9u);
    CFileStatus st;
    EXPECT_TRUE(CFile::GetStatus(ini.c_str(), st));
    app.m_pszProfileName = saved;
}

// ---------------------------------------------------------------- start-up entry
TEST(WinMain, FailedInitInstanceRunsExitInstanceOnceAndGivesItsResult) {
    CTestApp& app = TestApp();
    Drain();
    // InitInstance returns this, so AfxWinMain goes straight to ExitInstance without running the
    // message loop.
    app.initResult = FALSE;
    app.exitResult = 21;
    app.exitCalls = 0;
    EXPECT_EQ(AfxWinMain(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOW), 21);
    EXPECT_EQ(app.exitCalls, 1);

    // A started run ends with ExitInstance's result when the loop meets WM_QUIT.
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    app.initResult = TRUE;
    // -99 lets the library's own result through, here the 7 that InitInstance posts with WM_QUIT.
    app.exitResult = -99;
    app.exitCalls = 0;
    // InitInstance makes this the main window. It also posts WM_QUIT before the loop starts, so
    // the loop ends as soon as it meets that message.
    app.mainForInit = &main;
    app.postQuitInInit = true;
    EXPECT_EQ(AfxWinMain(GetModuleHandleA(nullptr), nullptr, (LPSTR) "job.vlm", SW_SHOW), 7);
    EXPECT_EQ(app.exitCalls, 1);
    EXPECT_STREQ(app.m_lpCmdLine, "job.vlm");
    // The application object is shared with the other tests, so it must not go on quitting at
    // start-up or pointing at this local window.
    app.postQuitInInit = false;
    app.mainForInit = nullptr;
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

}  // namespace
