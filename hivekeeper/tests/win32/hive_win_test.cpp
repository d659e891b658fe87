// The Windows side of the library manager: file checks and backups with the
// system's file times, preview bitmaps, and the dialogs driven as a user would.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "classlib.h"
#include "datakeep.h"
#include "library_dialogs.h"
#include "manager_fixture.h"
#include "preview_bitmap.h"
#include "record_list_box.h"
#include "win32_platform.h"

using namespace hivekeeper;
using namespace hivetest;

namespace {

// ---------------------------------------------------------------- a manager window
struct Sent {
    UINT message;
    WPARAM w;
    LPARAM l;
};
// The private messages in order of arrival. SetUp empties it, so counts start at zero in each
// test.
std::vector<Sent> g_sent;
std::function<void(HWND)> g_step;   // run once by the owner's timer while a modal dialog is up
RecordManager* g_manager = nullptr;  // runs bound to the private messages

// Finds the dialog that is up for owner. Requiring it to be visible and enabled skips one still
// being built or blocked by another window; "#32770" is the system's class name for dialogs. The
// search data travels through the LPARAM because a lambda with captures cannot serve as a Windows
// callback.
HWND FindDialogOf(HWND owner) {
    struct Find {
        HWND owner, found;
    } f{owner, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Find*>(p);
            char cls[16];
            GetClassNameA(h, cls, sizeof cls);
            if (GetWindow(h, GW_OWNER) == f->owner && IsWindowVisible(h) && IsWindowEnabled(h) &&
                strcmp(cls, "#32770") == 0) {
                // FALSE ends the enumeration at the first match.
                f->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// Stands in for the manager's window. Private messages are recorded first and then passed to
// g_manager if one is set, so a test can either just watch the messages or let them drive a real
// run.
LRESULT CALLBACK ManagerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= 0x8000 && m <= 0x8007) {
        g_sent.push_back({m, w, l});
        if (g_manager && m == MSG_COPY_NEXT) g_manager->OnCopyNext();
        if (g_manager && m == MSG_COPY_END) g_manager->OnCopyEnd();
        // w carries the conflict mode, and l is 0 when prompting is on and 1 for automatic.
        if (g_manager && m == MSG_OPTIONS_CHANGED) g_manager->options = {(int)w, l == 0};
        return 0;
    }
    // The timer keeps firing until a dialog is found. It is then stopped and the step taken out of
    // g_step before it runs, because the step itself handles messages and must not be started a
    // second time.
    if (m == WM_TIMER && w == 7) {
        HWND dlg = FindDialogOf(h);
        if (dlg && g_step) {
            KillTimer(h, 7);
            auto step = std::move(g_step);
            // A moved-from function has no guaranteed state, so it is emptied explicitly.
            g_step = nullptr;
            step(dlg);
        }
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// BM_CLICK is sent, not posted: the dialog's handler has finished when Click returns, and its
// effects can be checked at once.
void Click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
std::string Text(HWND dlg, int id) {
    char buf[512];
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}
bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

// Gives each test a visible manager window wrapped in a CWnd, an empty message record and a
// temporary folder.
struct WinTest : ::testing::Test {
    HWND managerHwnd = nullptr;
    CWnd manager;
    td_test::TempDir dir;

    static void SetUpTestSuite() {
        // The window class and the library are set up once per process, even if the suite is set
        // up again, as happens with repeated runs.
        static bool done = false;
        if (done) return;
        done = true;
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOWNORMAL);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ManagerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "HiveTestManager";
        RegisterClassA(&wc);
    }
    void SetUp() override {
        managerHwnd = CreateWindowExA(0, "HiveTestManager", "manager", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                      300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(managerHwnd);
        // The options dialog writes its summary into this child, found by its control id, which
        // for a child window is passed in the menu argument.
        CreateWindowExA(0, "STATIC", "Copy Options:", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, managerHwnd,
                        (HMENU)(INT_PTR)IDC_OPTIONS_TEXT, GetModuleHandleA(nullptr), nullptr);
        manager.Attach(managerHwnd);
        g_sent.clear();
        AfxTestClearMessageLog();
    }
    void TearDown() override {
        g_step = nullptr;
        // The test's own objects are already gone when TearDown runs, so g_manager would point at
        // a dead RecordManager while the window is being destroyed.
        g_manager = nullptr;
        AfxTestScriptMessageBox(0);
        // Detached first, so the wrapper no longer holds the handle when the window goes.
        manager.Detach();
        DestroyWindow(managerHwnd);
    }
    // Runs the modal call with step done once the dialog is up.
    template <class F> auto Modal(F run, std::function<void(HWND)> step) {
        // The step must be in place before run is called, since run blocks in the dialog's message
        // loop and that loop is what delivers the timer to ManagerProc. The step has to close the
        // dialog, or run does not return.
        g_step = std::move(step);
        SetTimer(managerHwnd, 7, 30, nullptr);
        return run();
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
};

// Two sides over the Windows platform, closed at the end.
struct WinSides {
    // Declared first because both databases keep its address; members are destroyed in reverse
    // order, so it outlives them. The sides point at the other members too, so a WinSides must
    // stay where it was built.
    Win32LibraryPlatform p;
    LibraryDatabase leftDb{&p}, rightDb{&p};
    TestList leftList, rightList;
    ManagerSide left, right;
    explicit WinSides(int category) {
        left = {&leftDb, &leftList, "left", false, category};
        right = {&rightDb, &rightList, "right", false, category};
    }
    ~WinSides() {
        leftDb.Close();
        rightDb.Close();
    }
};

// A failed read is reported but does not stop the test; the time is then 0.
uint64_t CreatedAt(const std::string& path) {
    Win32LibraryPlatform p;
    uint64_t t = 0;
    EXPECT_TRUE(p.CreationTime(path, &t)) << path;
    return t;
}

void SetCreated(const std::string& path, uint64_t value) {
    // Asks only for the right to change attributes, which is enough to set file times.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A file time counts steps of 100 nanoseconds and is split here into its low and high 32 bits.
    FILETIME t{(DWORD)value, (DWORD)(value >> 32)};
    SetFileTime(h, &t, &t, &t);
    CloseHandle(h);
}

}  // namespace

// ---------------------------------------------------------------- the platform
TEST_F(WinTest, FileChecksFollowTheSystemsOpensAndAttributes) {
    Win32LibraryPlatform p;
    std::string path = dir.file("a.reg");
    MakeFile(path, {{K(5, 1), "\x05One", "x"}});
    EXPECT_TRUE(p.FileExists(path));
    EXPECT_TRUE(p.OpenExclusively(path));
    EXPECT_FALSE(p.IsReadOnly(path));
    // Holds the file open through the data layer, so that existence and exclusive access give
    // different answers.
    int h = DkOpenDual(nullptr, path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_TRUE(p.FileExists(path));
    EXPECT_FALSE(p.OpenExclusively(path));   // open elsewhere
    DkClose(h);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(p.IsReadOnly(path));
    // Cleared again so that the file can later be replaced or deleted.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::string missing = dir.file("none.reg");
    EXPECT_FALSE(p.FileExists(missing));
    // A missing file counts as read-only, so a false result also means that the file is there.
    EXPECT_TRUE(p.IsReadOnly(missing));
    uint64_t t;
    EXPECT_FALSE(p.CreationTime(missing, &t));

    // A copy replaces an older one and carries the time of the copy.
    std::string backup = dir.file("a.re_");
    MakeFile(backup, {});
    // Ages the existing backup, so that a creation time kept from it would stand out from a fresh
    // one.
    SetCreated(backup, 125911584000000000ull);   // 2000-01-01
    uint64_t before = p.Now();
    std::string error;
    ASSERT_TRUE(p.CopyWithFreshTimes(path, backup, &error)) << error;
    // 20,000,000 steps of 100 nanoseconds are two seconds.
    EXPECT_GE(CreatedAt(backup) + 20000000ull, before);   // within two seconds of the file system's clock
    EXPECT_FALSE(p.CopyWithFreshTimes(path, dir.file("no\\such\\folder.re_"), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(WinTest, MessageBoxesAreOwnedByTheManagerAndScriptable) {
    Win32LibraryPlatform p;
    // Sets the answer in advance, so the box returns IDYES with no one at the screen.
    AfxTestScriptMessageBox(IDYES);
    EXPECT_EQ(p.ShowMessage(managerHwnd, "Question?", "Delete Records", MB_YESNO), IDYES);
    char title[64], text[64];
    // The log was emptied in SetUp, so the count of 1 is this box alone.
    ASSERT_EQ(AfxTestMessageLog(0, title, sizeof title, text, sizeof text), 1);
    EXPECT_STREQ(title, "Delete Records");
    EXPECT_STREQ(text, "Question?");
    EXPECT_TRUE(IsWindow(managerHwnd));
}

TEST_F(WinTest, BackupIsMadeOncePerRunWithFreshTimes) {
    WinSides sides(5);
    auto& p = sides.p;
    auto& leftDb = sides.leftDb;
    auto &left = sides.left, &right = sides.right;
    std::string path = dir.file("lib.reg"), backup = dir.file("lib.re_");
    MakeFile(path, {{K(5, 1), "\x05One", "x"}});
    // Answers the error box that the second open of the same file brings up.
    AfxTestScriptMessageBox(IDOK);
    {
        RecordManager run(&p, nullptr, managerHwnd);
        ASSERT_TRUE(run.OpenDatabase(left, path, true));
        uint64_t first = CreatedAt(backup);
        EXPECT_GE(first + 20000000ull, run.startTime);
        // Open on one side: the other side cannot open it.
        EXPECT_FALSE(run.OpenDatabase(right, path, true));
        char title[64], text[128];
        ASSERT_EQ(AfxTestMessageLog(0, title, sizeof title, text, sizeof text), 1);
        EXPECT_STREQ(text, "The file is already open.     ");
        EXPECT_STREQ(title, "Error Opening File");
        // The file must be closed before the same run may open it again.
        leftDb.Close();
        // One step after the start marks the backup as made in this run, with a value no real copy
        // would be likely to have. If it is still there after the next open, no copy was made.
        SetCreated(backup, run.startTime + 1);
        ASSERT_TRUE(run.OpenDatabase(left, path, true));
        EXPECT_EQ(CreatedAt(backup), run.startTime + 1);   // no second backup in the run
        leftDb.Close();
        // One second before the start, so the next manager has to see it as left from an earlier
        // run.
        SetCreated(backup, run.startTime - 10000000ull);   // made before this run
    }
    RecordManager next(&p, nullptr, managerHwnd);
    ASSERT_TRUE(next.OpenDatabase(left, path, true));
    EXPECT_GE(CreatedAt(backup) + 20000000ull, next.startTime);
    // The two-second allowance above could also be met by the old backup. This stricter bound
    // cannot: the old time is one second before the first run's start, and the next run started no
    // earlier.
    EXPECT_GT(CreatedAt(backup), next.startTime - 10000000ull);
}

// ---------------------------------------------------------------- previews
TEST_F(WinTest, PreviewBitmapsHaveTheRecordsSizesOrNone) {
    // Copies the words into a string, since MakeFile takes record data as one. total must leave
    // room for four bytes a word.
    auto words = [](std::initializer_list<uint32_t> w, size_t total) {
        std::string d(total, '\0');
        size_t i = 0;
        for (uint32_t v : w) {
            memcpy(&d[i], &v, 4);
            i += 4;
        }
        return d;
    };
    std::string path = dir.file("p.reg");
    // Layouts in category 1 are paired by number with companions in category 12; layout 4 has
    // none. The style's offset of 3 puts its pixels at byte 23, off a four-byte boundary. The news
    // record has style-like words but a category without previews.
    MakeFile(path, {
                       {K(1, 1), "\x01Layout", "l"},
                       {K(12, 1), kCompanionName, words({0x11223344u, 0x55667788u, 0, 2, 3, 0}, 24 + 24)},
                       {K(1, 2), "\x01Plain", "l"},
                       {K(12, 2), kCompanionName, std::string(kPlainPreviewSize, '\x7f')},
                       {K(1, 3), "\x01Huge", "l"},
                       {K(12, 3), kCompanionName, words({0x11223344u, 0x55667788u, 0, 1000, 1000, 0}, 100)},
                       {K(14, 1), "\x0EStyle", words({0, 4, 1, 0, 3}, 20 + 3 + 16)},
                       {K(5, 1), "\x05News", words({0, 4, 1, 0, 0}, 40)},
                       {K(1, 4), "\x01None", "l"},
                   });
    Win32LibraryPlatform p;
    LibraryDatabase db(&p);
    db.SetFile(path, "reg", nullptr);
    ASSERT_TRUE(db.Open(true));
    struct Case {
        uint32_t key;
        int width, height;   // 0: no bitmap
    } cases[] = {{K(1, 1), 2, 3}, {K(1, 2), 136, 102}, {K(1, 3), 0, 0}, {K(14, 1), 4, 1}, {K(5, 1), 0, 0},
                 {K(1, 4), 0, 0}};
    for (const Case& c : cases) {
        // The caller owns the bitmap and deletes it below.
        HBITMAP b = MakePreviewBitmap(db, c.key);
        if (!c.width) {
            EXPECT_EQ(b, nullptr) << std::hex << c.key;
            continue;
        }
        ASSERT_NE(b, nullptr) << std::hex << c.key;
        BITMAP info;
        ASSERT_TRUE(GetObjectA(b, sizeof info, &info));
        EXPECT_EQ(info.bmWidth, c.width);
        // A bitmap's height may be negative when its rows run from the top, so only its size is
        // compared.
        EXPECT_EQ(abs(info.bmHeight), c.height);
        DeleteObject(b);
    }
    db.Close();
}

// ---------------------------------------------------------------- dialogs
TEST_F(WinTest, CopyOptionsOpenWithTheOptionsAndOnlyOkChangesThem) {
    CopyOptions options{kRenumberTarget, false};
    bool seen = false;
    bool ok = Modal([&] { return RunCopyOptions(&manager, 0, nullptr, &options); },
                    [&](HWND dlg) {
                        seen = Checked(dlg, IDC_RENUMBER_TARGET) && Checked(dlg, IDC_AUTOMATIC) &&
                               !Checked(dlg, IDC_PROMPT);
                        // Changes the choice before cancelling, so the checks below show that the
                        // change is dropped and not merely absent.
                        Click(dlg, IDC_SKIP);
                        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
                    });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(ok);
    EXPECT_EQ(options.mode, kRenumberTarget);
    EXPECT_FALSE(options.prompt);
    // Cancel leaves the manager's text alone as well; the OK run below rewrites it.
    EXPECT_EQ(Text(managerHwnd, IDC_OPTIONS_TEXT), "Copy Options:");

    ok = Modal([&] { return RunCopyOptions(&manager, 0, nullptr, &options); },
               [&](HWND dlg) {
                   Click(dlg, IDC_SKIP);
                   Click(dlg, IDC_PROMPT);
                   Click(dlg, IDOK);
               });
    EXPECT_TRUE(ok);
    EXPECT_EQ(options.mode, kSkip);
    EXPECT_TRUE(options.prompt);
    EXPECT_EQ(Text(managerHwnd, IDC_OPTIONS_TEXT), "Copy Options (for conflicts):  Skip");
}

TEST_F(WinTest, CopyRecordPromptTakesItsPlaceWordingAndTellsTheManager) {
    // The process id keeps test runs going on at the same time out of each other's registry keys.
    std::string base = "Software\\Velmora\\hivekeeper-test-" + std::to_string(GetCurrentProcessId());
    std::string key = base + "\\Copy Record Dialog";
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // -20 is stored as a large unsigned number. Read back as signed it is off the screen and
    // becomes 50, while 30 is kept.
    DWORD x = (DWORD)-20, y = 30;
    RegSetValueExA(k, "xPos", 0, REG_DWORD, (const BYTE*)&x, sizeof x);
    RegSetValueExA(k, "yPos", 0, REG_DWORD, (const BYTE*)&y, sizeof y);
    RegCloseKey(k);

    // Held by pointer because the position is written by the time the object is gone, and reset
    // lets the test choose that moment.
    auto prompt = std::make_unique<CopyRecordDialog>(0u, nullptr);
    ASSERT_TRUE(prompt->CreatePrompt(&manager, base.c_str()));
    HWND dlg = prompt->m_hWnd;
    EXPECT_FALSE(IsWindowVisible(dlg));
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 30);

    prompt->ShowPrompt("00005 Source", "00005 Target", true, {kWriteOver, true});
    EXPECT_TRUE(IsWindowVisible(dlg));
    // The prompt has no message loop of its own as a modal dialog would; disabling the manager
    // keeps the user in it.
    EXPECT_FALSE(IsWindowEnabled(managerHwnd));
    EXPECT_EQ(Text(dlg, IDC_SOURCE_LINE), "00005 Source");
    EXPECT_EQ(Text(dlg, IDC_TARGET_LINE), "00005 Target");
    EXPECT_TRUE(Checked(dlg, IDC_WRITE_OVER));
    EXPECT_TRUE(Checked(dlg, IDC_PROMPT));
    char caption[64];
    GetWindowTextA(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "hivekeeper: Move Record");
    EXPECT_EQ(Text(dlg, IDCANCEL), "&Stop Moving");
    EXPECT_EQ(Text(dlg, IDC_SKIP), "S&kip. (Don't move the source record).");
    EXPECT_EQ(Text(dlg, IDC_CONTINUE), "Move and &Continue");
    // Stop is the default button, so a stray Enter ends the run instead of writing over a record.
    // The low word is the button's id; the high word only says that there is one.
    EXPECT_EQ(LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)), IDCANCEL);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
    // Continue must not look like the default button as well.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg, IDC_CONTINUE), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);

    // The Continue button's wording follows the chosen option at once.
    Click(dlg, IDC_SKIP);
    EXPECT_EQ(Text(dlg, IDC_CONTINUE), "Skip and &Continue");
    Click(dlg, IDC_AUTOMATIC);
    Click(dlg, IDC_CONTINUE);
    // Choosing Skip and choosing Automatic each report the options, and Continue asks for the next
    // record. The first report still has 0 for prompting, the second has 1.
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[0].message, (UINT)MSG_OPTIONS_CHANGED);
    EXPECT_EQ(g_sent[0].w, (WPARAM)kSkip);
    EXPECT_EQ(g_sent[0].l, 0);
    EXPECT_EQ(g_sent[1].l, 1);   // automatic
    EXPECT_EQ(g_sent[2].message, (UINT)MSG_COPY_NEXT);

    // Stop hides the prompt and enables the manager again before the test looks, and the end
    // message is the last one recorded.
    Click(dlg, IDCANCEL);   // Stop
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_TRUE(IsWindowEnabled(managerHwnd));
    EXPECT_EQ(g_sent.back().message, (UINT)MSG_COPY_END);

    // The same prompt can serve a copy after a move, so the wording has to change back in each
    // place.
    prompt->SetMove(false);
    GetWindowTextA(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "hivekeeper: Copy Record");
    EXPECT_EQ(Text(dlg, IDCANCEL), "&Stop Copying");
    EXPECT_EQ(Text(dlg, IDC_SKIP), "S&kip. (Don't copy the source record).");

    // The place it was moved to is kept.
    SetWindowPos(dlg, nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    prompt.reset();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    // The size is also an output of the query, so it is set afresh before the second one.
    DWORD size = sizeof x;
    RegQueryValueExA(k, "xPos", nullptr, nullptr, (BYTE*)&x, &size);
    size = sizeof y;
    RegQueryValueExA(k, "yPos", nullptr, nullptr, (BYTE*)&y, &size);
    RegCloseKey(k);
    EXPECT_EQ(x, 120u);
    EXPECT_EQ(y, 80u);
    RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
}

TEST_F(WinTest, RenameDialogReadsTheNumberAsDigitsOnly) {
    struct Case {
        const char* typed;
        int number;
    } cases[] = {{" 00042 ", 42}, {"4294967301", 65536}, {"65536", 65536}, {"4 2", -1}, {"42a", -1}, {"", -1}};
    for (const Case& c : cases) {
        // A new dialog for each row, so nothing typed in one carries over to the next.
        RenameDialog dlg(&manager, 0, nullptr, 7, "Old title");
        std::string oldNumber, newNumber, oldDescription;
        DWORD caretStart = 0, caretEnd = 0;
        bool focused = false;
        INT_PTR r = Modal([&] { return dlg.DoModal(); },
                          [&](HWND h) {
                              oldNumber = Text(h, IDC_OLD_NUMBER);
                              newNumber = Text(h, IDC_NEW_NUMBER);
                              oldDescription = Text(h, IDC_OLD_DESCRIPTION);
                              focused = GetFocus() == GetDlgItem(h, IDC_NEW_NUMBER);
                              SendDlgItemMessageA(h, IDC_NEW_NUMBER, EM_GETSEL, (WPARAM)&caretStart,
                                                  (LPARAM)&caretEnd);
                              // OK closes the dialog even when the number is unusable. It only
                              // hands over -1 or 65536, and the judgement is left to a check such
                              // as CheckRename.
                              SetDlgItemTextA(h, IDC_NEW_NUMBER, c.typed);
                              SetDlgItemTextA(h, IDC_NEW_DESCRIPTION, "New title");
                              Click(h, IDOK);
                          });
        EXPECT_EQ(r, IDOK);
        EXPECT_EQ(oldNumber, "00007");
        EXPECT_EQ(newNumber, "7");
        EXPECT_EQ(oldDescription, "Old title");
        EXPECT_TRUE(focused);
        // Start and end are both 1: the caret stands behind the "7" with nothing selected, so
        // typing adds to the number.
        EXPECT_EQ(caretStart, 1u);
        EXPECT_EQ(caretEnd, 1u);
        EXPECT_EQ(dlg.m_newNumber, c.number) << c.typed;
        EXPECT_EQ(dlg.m_newDescription, "New title");
    }
}

TEST_F(WinTest, RenameDialogCutsALongOldDescription) {
    // 200 wide letters are sure to overrun the label.
    std::string old(200, 'W');
    RenameDialog dlg(&manager, 0, nullptr, 1, old);
    std::string shown, kept;
    Modal([&] { return dlg.DoModal(); },
          [&](HWND h) {
              shown = Text(h, IDC_OLD_DESCRIPTION);
              // Only the label is cut. The edit field gets the full text, otherwise pressing OK
              // would shorten the description.
              kept = Text(h, IDC_NEW_DESCRIPTION);
              Click(h, IDCANCEL);
          });
    // Guards the substr below, whose start would wrap round for text shorter than three
    // characters.
    ASSERT_GT(shown.size(), 3u);
    EXPECT_LT(shown.size(), old.size());
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(kept, old);
}

TEST_F(WinTest, AboutBoxShowsItsIconsAndVersion) {
    AboutDialog about(&manager, 0, nullptr);
    HICON first = nullptr, second = nullptr;
    std::string line;
    INT_PTR r = Modal([&] { return about.DoModal(); },
                      [&](HWND h) {
                          first = (HICON)SendDlgItemMessageA(h, 1101, STM_GETICON, 0, 0);
                          second = (HICON)SendDlgItemMessageA(h, 1102, STM_GETICON, 0, 0);
                          line = Text(h, 1103);
                          Click(h, IDOK);
                      });
    EXPECT_EQ(r, IDOK);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    // Two different handles show that the second control did not simply get the first icon again.
    EXPECT_NE(first, second);
    EXPECT_EQ(line, "hivekeeper Version 2.20");
}

TEST_F(WinTest, TexturedButtonsShareTheBrushAndDrawFocusDots) {
    // Made outside the block so that it outlives the buttons that draw with it; the test deletes
    // it at the end.
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    {
        CopyRecordDialog prompt(kFlagTextured, brush);
        ASSERT_TRUE(prompt.CreatePrompt(&manager, "Software\\Velmora\\hivekeeper-test-textured"));
        HWND cont = GetDlgItem(prompt.m_hWnd, IDC_CONTINUE);
        EXPECT_EQ(GetWindowLongA(cont, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_EQ(TexturedButton::SharedBrush(), brush);
        // Continue and Stop are the two textured buttons, and both draw with the one shared brush.
        EXPECT_EQ(TexturedButton::Instances(), 2);
        prompt.ShowPrompt("a", "b", false, {});
        // Continue keeps its owner-drawn style; Stop is the default and has the focus.
        EXPECT_EQ(GetWindowLongA(cont, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_EQ(LOWORD(SendMessageA(prompt.m_hWnd, DM_GETDEFID, 0, 0)), IDCANCEL);
        // Gives the C++ object attached to the handle, or null if Stop had not been made a
        // TexturedButton.
        auto* stop = dynamic_cast<TexturedButton*>(CWnd::FromHandlePermanent(GetDlgItem(prompt.m_hWnd, IDCANCEL)));
        ASSERT_NE(stop, nullptr);
        EXPECT_TRUE(stop->HasFocus());

        // Drawn into a bitmap of the button's size.
        RECT r;
        GetClientRect(stop->m_hWnd, &r);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // Made from the screen and not from dc: a new memory context holds a one-colour bitmap,
        // and a bitmap compatible with it would have no colours to check.
        HBITMAP bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bmp);
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = stop->m_hWnd;
        item.hDC = dc;
        item.rcItem = r;
        // Called directly with the structure Windows would send, so the result does not depend on
        // when the window is painted.
        stop->DrawItem(&item);
        EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));        // the dotted focus frame
        EXPECT_EQ(GetPixel(dc, 4, 3), RGB(10, 200, 30));    // every second pixel only
        EXPECT_EQ(GetPixel(dc, 5, 5), RGB(10, 200, 30));    // the shared brush inside
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        prompt.EndPrompt();
        prompt.DestroyWindow();
    }
    // The last button to go also clears the shared brush, so a later dialog cannot pick up a
    // deleted handle.
    EXPECT_EQ(TexturedButton::Instances(), 0);
    EXPECT_EQ(TexturedButton::SharedBrush(), nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora\\hivekeeper-test-textured");
    DeleteObject(brush);
}

// A paused run resumes through the prompt's Continue and ends through Stop.
TEST_F(WinTest, RunPausesInThePromptAndContinuesFromIt) {
    WinSides sides(5);
    auto& p = sides.p;
    auto& rightDb = sides.rightDb;
    auto &left = sides.left, &right = sides.right;
    std::string src = dir.file("s.reg"), dst = dir.file("d.reg");
    MakeFile(src, {{K(5, 1), "\x05S1", "s1"}, {K(5, 2), "\x05S2", "s2"}, {K(5, 3), "\x05S3", "s3"}});
    MakeFile(dst, {{K(5, 1), "\x05T1", "t1"}, {K(5, 2), "\x05T2", "t2"}});
    CopyRecordDialog prompt(0, nullptr);
    ASSERT_TRUE(prompt.CreatePrompt(&manager, "Software\\Velmora\\hivekeeper-test-run"));
    // The prompts and the manager need each other. The prompts are built without options, the
    // manager takes their address, and then they are assigned again with the manager's options.
    // The address stays the same, so the manager's pointer remains good.
    ManagerPrompts dialogs(&manager, &prompt, nullptr, 0, nullptr);
    RecordManager bound(&p, &dialogs, managerHwnd);
    dialogs = ManagerPrompts(&manager, &prompt, &bound.options, 0, nullptr);
    // From here ManagerProc passes the prompt's messages to this manager; without it the Continue
    // click would be recorded but nothing copied.
    g_manager = &bound;
    // Writing over with prompting on makes the run stop at each number that exists on both sides.
    bound.options = {kWriteOver, true};
    ASSERT_TRUE(bound.OpenDatabase(left, src, true));
    ASSERT_TRUE(bound.OpenDatabase(right, dst, true));
    ManagerTest::Fill(left);
    ManagerTest::Fill(right);

    // The target comes first, then the source. The call returns as soon as the run pauses at
    // record 1, which both files have.
    bound.CopyRecords(right, left, kCopyCategory);
    ASSERT_TRUE(bound.RunPaused());
    EXPECT_TRUE(IsWindowVisible(prompt.m_hWnd));
    EXPECT_EQ(Text(prompt.m_hWnd, IDC_SOURCE_LINE), "00001 S1");
    // The click reaches OnCopyNext through ManagerProc before it returns, so the copy and the next
    // pause can be checked at once.
    Click(prompt.m_hWnd, IDC_CONTINUE);   // 1 written over; paused at 2
    EXPECT_EQ(ManagerTest::Data(rightDb, K(5, 1)), "s1");
    EXPECT_EQ(Text(prompt.m_hWnd, IDC_TARGET_LINE), "00002 T2");
    // Changes the manager's options through the message, in the middle of the paused run.
    Click(prompt.m_hWnd, IDC_AUTOMATIC);
    Click(prompt.m_hWnd, IDC_CONTINUE);   // the rest without prompts
    EXPECT_FALSE(bound.RunActive());
    EXPECT_FALSE(IsWindowVisible(prompt.m_hWnd));
    EXPECT_TRUE(IsWindowEnabled(managerHwnd));
    EXPECT_EQ(ManagerTest::Data(rightDb, K(5, 2)), "s2");
    // Number 3 is free in the target, so it is copied without a conflict.
    EXPECT_EQ(ManagerTest::Data(rightDb, K(5, 3)), "s3");
    prompt.DestroyWindow();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora\\hivekeeper-test-run");
}

// ---------------------------------------------------------------- record lists
TEST_F(WinTest, RecordListsKeepAClickedSelectionForDraggingAndDropCopiesOnTheOtherList) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // Extended selection is what allows several lines to be marked and dragged together.
    DWORD style = WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    HWND lh = CreateWindowExA(0, "LISTBOX", "", style, 10, 30, 150, 200, managerHwnd, (HMENU)1000, inst, nullptr);
    HWND rh = CreateWindowExA(0, "LISTBOX", "", style, 200, 30, 150, 200, managerHwnd, (HMENU)1001, inst, nullptr);
    RecordListBox left, right;
    ASSERT_TRUE(left.SubclassWindow(lh));
    ASSERT_TRUE(right.SubclassWindow(rh));
    // Tells each list which side it is; the drag state uses the same number, with -1 for no drag.
    SendMessageA(lh, MSG_LIST_SIDE, 0, 0);
    SendMessageA(rh, MSG_LIST_SIDE, 1, 0);
    EXPECT_EQ(left.Side(), 0);
    EXPECT_EQ(right.Side(), 1);
    for (const char* line : {"00001 A", "00002 B", "00003 C"}) SendMessageA(lh, LB_ADDSTRING, 0, (LPARAM)line);
    // h + h / 2 is the middle of the second line, whatever the font.
    int h = (int)SendMessageA(lh, LB_GETITEMHEIGHT, 0, 0);
    auto selectTwo = [&] {
        // Index -1 stands for every line, so this clears the selection before two lines are
        // marked.
        SendMessageA(lh, LB_SETSEL, FALSE, -1);
        SendMessageA(lh, LB_SETSEL, TRUE, 0);
        SendMessageA(lh, LB_SETSEL, TRUE, 1);
    };
    auto dropAt = [&](HWND on) {
        RECT r;
        GetClientRect(on, &r);
        POINT c = {r.right / 2, r.bottom / 2};
        ClientToScreen(on, &c);
        // The message still gives a point in the left list, yet the drop lands on the list under
        // the real mouse pointer, so the pointer must be moved before the button is released.
        SetCursorPos(c.x, c.y);
        SendMessageA(lh, WM_LBUTTONUP, 0, MAKELPARAM(30, h + h / 2));
    };
    LPARAM onLine1 = MAKELPARAM(20, h + h / 2);

    // A click on a selected line, released in place, selects only that line.
    selectTwo();
    SendMessageA(lh, WM_LBUTTONDOWN, MK_LBUTTON, onLine1);
    // Pressing the button must not yet reduce the selection, or a drag could not take both lines
    // along. The release does that.
    EXPECT_EQ(SendMessageA(lh, LB_GETSELCOUNT, 0, 0), 2);
    SendMessageA(lh, WM_LBUTTONUP, 0, onLine1);
    EXPECT_EQ(SendMessageA(lh, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_GT(SendMessageA(lh, LB_GETSEL, 1, 0), 0);

    // 4 pixels start nothing, 5 a drag with the several-records cursor; the drop on the right copies.
    selectTwo();
    SendMessageA(lh, WM_LBUTTONDOWN, MK_LBUTTON, onLine1);
    // The press was at x = 20, so 24 is four pixels away and 25 is five.
    SendMessageA(lh, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(24, h + h / 2));
    EXPECT_EQ(RecordListBox::DragState().dragging, -1);
    SendMessageA(lh, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, h + h / 2));
    EXPECT_EQ(RecordListBox::DragState().dragging, 0);
    // A cursor loaded from a resource is shared, so loading it again gives the same handle and the
    // two can be compared.
    EXPECT_EQ(GetCursor(), LoadCursorA(inst, MAKEINTRESOURCEA(IDC_RECORDS_CURSOR)));
    EXPECT_EQ(GetCapture(), lh);
    dropAt(rh);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].message, (UINT)MSG_DROP_COPY);
    // The message names the list the records come from.
    EXPECT_EQ(g_sent[0].w, (WPARAM)lh);
    EXPECT_NE(GetCapture(), lh);

    // A drop back on its own list sends nothing.
    selectTwo();
    SendMessageA(lh, WM_LBUTTONDOWN, MK_LBUTTON, onLine1);
    SendMessageA(lh, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, h + h / 2));
    dropAt(lh);
    // Still the one message from the drop before.
    EXPECT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(RecordListBox::DragState().dragging, -1);

    // A right drop on the other list shows the menu; leaving it without a choice sends nothing.
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        // Fires once, inside the menu's own message loop, and closes the menu. Without it the
        // release of the right button below would wait for a user.
        KillTimer(nullptr, id);
        EndMenu();
    });
    SendMessageA(lh, WM_RBUTTONDOWN, MK_RBUTTON, onLine1);
    SendMessageA(lh, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(40, h + h / 2));
    ASSERT_EQ(RecordListBox::DragState().dragging, 0);
    RECT r;
    GetClientRect(rh, &r);
    POINT c = {r.right / 2, r.bottom / 2};
    ClientToScreen(rh, &c);
    SetCursorPos(c.x, c.y);
    // Returns only after the menu has closed.
    SendMessageA(lh, WM_RBUTTONUP, 0, MAKELPARAM(40, h + h / 2));
    EXPECT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(RecordListBox::DragState().dragging, -1);

    // The list boxes get their own window procedure back before their windows are destroyed.
    left.UnsubclassWindow();
    right.UnsubclassWindow();
    DestroyWindow(lh);
    DestroyWindow(rh);
}
