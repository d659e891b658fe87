// The splash window over the real frame, the start-up's end (the store told, the
// automation module started) and the automation object reached as a client reaches
// it: through the registered factory and IDispatch only.
#include <windows.h>
#include <tlhelp32.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "core/startup_rules.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/program_parts.h"
#include "hwb32.h"
#include "jobfile/win32/job_file_ops.h"
#include "job/job_host.h"
#include "playout/playout.h"
#include "shell/remote_cg.h"
#include "shell/splash_wnd.h"
#include "store.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace fs = std::filesystem;

namespace {

// The application whose main window the automation lock closes.
CWinApp g_testApp("titledesk shell tests");

// Drains the queue without waiting: posted messages run, but a timer that is not yet due is left
// for a later call, which is why timed waits go through pumpUntil.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Pumps until the condition holds or the time is up; the milliseconds it took.
long pumpUntil(const std::function<bool()>& done, long limitMs) {
    // The steady clock is not moved by changes of the system time, so limits and measured spans
    // hold.
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count());
    };
    // The condition is tested before the first pump, so one that already holds returns without
    // dispatching anything. The limit is only looked at between rounds, so a slow handler can
    // carry the wait past it.
    while (!done() && elapsed() < limitMs) {
        pump();
        Sleep(10);
    }
    return elapsed();
}

// The folder of the test program itself, from which installStub takes the stub; it does not depend
// on the current directory, which SetUp changes.
fs::path here() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// Counts the calls made through g_pfnStoreAppReady. Tests read 0 while the start-up is still open
// and exactly 1 after its end, so a second report would show as well.
int g_ready = 0;
void countReady() { ++g_ready; }

struct Box {
    std::string text, caption;
    UINT style;
};
// Boxes asked for through g_pfnStartupBox. recordBox copies the texts and answers OK at once, so
// no real box stops the test waiting for a user.
std::vector<Box> g_boxes;
int recordBox(const char* text, const char* caption, UINT style) {
    g_boxes.push_back({text ? text : "", caption ? caption : "", style});
    return IDOK;
}

// The commands that reach the frame's window with the automation file name and the
// save answer as they stood; job file commands are kept from the frame. Command
// kModalCommand runs a modal box that a timer ends.
constexpr UINT kModalCommand = 40990;
// The records are static because a window procedure receives no object. Only one instance may live
// at a time: a second would store proc as its own predecessor, and CallWindowProcA would then
// recurse without end.
struct FrameCommands {
    struct Seen {
        UINT id;
        LPARAM lParam;
        std::string name;
        int answer;
    };
    static std::vector<Seen>& seen() {
        static std::vector<Seen> s;
        return s;
    }
    static WNDPROC& previous() {
        static WNDPROC p = nullptr;
        return p;
    }
    // Work that modalTick does while the box is open. It may capture a test's locals by reference,
    // so the destructor empties it before a later test can run it.
    static std::function<void()>& duringModal() {
        static std::function<void()> f;
        return f;
    }
    static void CALLBACK modalTick(HWND, UINT, UINT_PTR id, DWORD) {
        // The timer belongs to no window, so it is ended by the id passed in. It is ended first
        // because the work below may dispatch messages, and a second tick would then run it again.
        KillTimer(nullptr, id);
        if (duringModal()) duringModal()();
        // The box is the thread's active pop-up: closing it ends the modal loop.
        EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM) -> BOOL {
            char cls[16] = {};
            GetClassNameA(w, cls, sizeof cls);
            // "#32770" is the system's class for dialog boxes, message boxes included. The command
            // is posted, not sent, so the box closes from its own loop after this callback has
            // returned.
            if (std::string(cls) == "#32770") PostMessageA(w, WM_COMMAND, IDOK, 0);
            return TRUE;
        }, 0);
    }
    // Close requests are counted and kept from the frame (its own close is tested
    // with the frame).
    static int& closes() {
        static int n = 0;
        return n;
    }
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_CLOSE) {
            ++closes();
            return 0;
        }
        if (m == WM_COMMAND) {
            // Recorded before anything handles the command, because the automation name and prompt
            // mode hold only while the command runs; FileIO's test finds them empty and 0 again
            // after the call.
            seen().push_back({UINT(wp), lp, JobFiles().automationName, JobFiles().promptMode});
            const UINT id = LOWORD(wp);
            // 1 tells the sender that the command was handled, though the frame never sees it and
            // no job file is touched.
            if (id == 100 || id == 103 || id == 104 || id == 108 || (id >= 230 && id <= 234)) return 1;
            if (id == kModalCommand) {
                // The timer must be set before the box opens: MessageBoxA returns only when the
                // box has ended, and its own message loop is what delivers the tick.
                SetTimer(nullptr, 0, 100, modalTick);
                MessageBoxA(w, "modal", "automation", MB_OK);
                return 1;
            }
        }
        // Everything else gets the frame's real answer; command 40999 passes through here and
        // comes back as not handled.
        return CallWindowProcA(previous(), w, m, wp, lp);
    }
    HWND window;
    explicit FrameCommands(HWND frame) : window(frame) {
        // The statics outlive a test, so the records of the previous one are dropped before the
        // window procedure is exchanged.
        seen().clear();
        closes() = 0;
        previous() = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(frame, GWLP_WNDPROC, LONG_PTR(proc)));
    }
    // As a local of the test body this ends before TearDown runs, so the frame has its own
    // procedure back when it is destroyed.
    ~FrameCommands() {
        SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(previous()));
        duringModal() = nullptr;
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        FrameRuntimeClasses();
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        GetCurrentDirectoryA(sizeof oldDir, oldDir);
        SetCurrentDirectoryA(dir.path().string().c_str());
        fs::create_directories(dir.path() / "bin");
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        // SetUp makes the bin folder but no titledesk.exe in it. The path matters for its folder,
        // where module() and report() also point.
        const std::string program = (dir.path() / "bin" / "titledesk.exe").string();
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        theAppState.m_bCrashRecovery = 0;
        g_settings = ProgramSettings{};
        TundraScriptMessageBox(TUNDRA_ID_NO);
        TundraClearMessageLog();
        InstallProgramParts();
        InstallShellParts();
        g_splashPackName = "artpack.dll";
        // The recording hooks go in after InstallProgramParts and InstallShellParts, so that
        // nothing those two install can replace them.
        g_pfnStoreAppReady = countReady;
        g_pfnStartupBox = recordBox;
        g_ready = 0;
        g_boxes.clear();
    }
    void TearDown() override {
        // The application must not keep pointing at a frame that is about to go. The frame is then
        // destroyed while the hosts and hooks are still in place, and pump runs what that left in
        // the queue.
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
        // An MFC frame object deletes itself with its window, so the separately kept handle is
        // checked before the pointer is used.
        if (frame && IsWindow(frameWindow)) frame->DestroyWindow();
        frame = nullptr;
        pump();
        SB_Close();
        JobInstallHost(nullptr);
        PlayoutInstallHost(nullptr);
        g_pfnShowSplashWindow = nullptr;
        g_pfnStartWithoutSplash = nullptr;
        g_pfnStoreAppReady = StoreAppReady;
        g_pfnStartupBox = nullptr;
        g_splashPackName = "artpack.dll";
        theAppState.m_bCrashRecovery = 0;
        // The system does not remove a folder that is a process's current directory, so the old
        // one is restored before the dir member is destroyed.
        SetCurrentDirectoryA(oldDir);
        _putenv_s("TD_WORK_DIR", "");
    }
    // The real frame; its creation shows the splash. No messages are pumped.
    bool create() {
        frame = new CMainFrame;
        if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr)) {
            // The pointer is dropped without a delete, since an MFC frame disposes of itself when
            // its window cannot be made.
            frame = nullptr;
            return false;
        }
        frameWindow = frame->m_hWnd;
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = frame;
        return true;
    }
    fs::path module() const { return dir.path() / "bin" / "remote.exe"; }
    fs::path report() const { return dir.path() / "bin" / "remote_report.txt"; }
    // copy_file throws if the target exists, so a module left by an earlier case has to be removed
    // first.
    void installStub() { fs::copy_file(here() / "titledesk_remote_stub.exe", module()); }
    // A started stub may still be ending after its report is written, and its file
    // cannot be removed until it has: waits for every process running this module.
    void waitForTheModuleToEnd() const {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        // Without a snapshot there is nothing to wait on; the wait is given up without failing the
        // test.
        if (snap == INVALID_HANDLE_VALUE) return;
        PROCESSENTRY32 pe{};
        pe.dwSize = sizeof pe;
        for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe)) {
            if (lstrcmpiA(pe.szExeFile, "remote.exe") != 0) continue;
            HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pe.th32ProcessID);
            // A process that has ended since the snapshot, or that may not be opened, is passed
            // over.
            if (!p) continue;
            char image[MAX_PATH] = {};
            DWORD n = MAX_PATH;
            std::error_code ec;
            // Another folder may run a program of the same name, so the full path decides. With
            // the error code argument, equivalent answers false for a missing file instead of
            // throwing.
            if (QueryFullProcessImageNameA(p, 0, image, &n) && fs::equivalent(image, module(), ec)) {
                EXPECT_EQ(WaitForSingleObject(p, 30000), WAIT_OBJECT_0) << "the module did not end";
            }
            CloseHandle(p);
        }
        CloseHandle(snap);
    }
    std::vector<std::string> reportLines() const {
        std::ifstream f(report());
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }

    td_test::TempDir dir;
    char oldDir[MAX_PATH] = {};
    CMainFrame* frame = nullptr;
    HWND frameWindow = nullptr;
};

// ---------------------------------------------------------------- the splash

int visibleWindowsOfClass(const std::string& cls) {
    // A lambda used as a system callback cannot capture, so the class name and the count travel
    // through the LPARAM.
    struct Count {
        std::string cls;
        int n;
    } count{cls, 0};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Count*>(p);
        char name[64] = {};
        GetClassNameA(h, name, sizeof name);
        if (c->cls == name && IsWindowVisible(h)) ++c->n;
        return TRUE;
    }, LPARAM(&count));
    return count.n;
}

// When this thread's windows were made and destroyed, taken as it happens: the
// splash's life is measured from its own creation, where its timer is set, whatever
// else the frame's creation does after it.
struct WindowLives {
    using Clock = std::chrono::steady_clock;
    static std::map<HWND, Clock::time_point>& made() {
        static std::map<HWND, Clock::time_point> m;
        return m;
    }
    static std::map<HWND, Clock::time_point>& gone() {
        static std::map<HWND, Clock::time_point> m;
        return m;
    }
    // The creation code arrives before the window gets its first messages, hence before it can set
    // a timer, so the measured life covers the whole timer. The next hook's answer is passed on
    // because a nonzero one would forbid the creation.
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) made()[HWND(wParam)] = Clock::now();
        if (code == HCBT_DESTROYWND) gone()[HWND(wParam)] = Clock::now();
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    WindowLives() : h(SetWindowsHookExA(WH_CBT, hook, nullptr, GetCurrentThreadId())) {
        made().clear();
        gone().clear();
    }
    ~WindowLives() { UnhookWindowsHookEx(h); }
    // -1 means the window was not seen being made, or has not been destroyed yet; it fails every
    // lower bound the splash test sets.
    long lifeMs(HWND w) const {
        if (!made().count(w) || !gone().count(w)) return -1;
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(gone()[w] - made()[w]).count());
    }
    HHOOK h;
};

TEST_F(ShellTest, TheSplashShowsOverTheFrameUntilItsTimerEndsTheStartup) {
    // One second, three after a crash. A loaded machine can only lengthen a life, so
    // the two starts are also told apart by their difference.
    struct Case {
        // The bounds lie 50 ms under the nominal one and three seconds, so a slightly early tick
        // is no failure. took is filled in by the loop for the comparison after it.
        int recovery;
        long atLeastMs;
        long took;
    } cases[] = {{0, 950, 0}, {1, 2950, 0}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.recovery);
        // Set before create(), because creating the frame already shows the splash; the hook below
        // must be in place by then for the same reason.
        theAppState.m_bCrashRecovery = c.recovery;
        g_ready = 0;
        WindowLives lives;
        ASSERT_NE(lives.h, nullptr);
        ASSERT_TRUE(create());
        CSplashWnd* splash = CSplashWnd::Current();
        ASSERT_NE(splash, nullptr);
        // Kept apart from the object: after the timer has ended the splash, only the handle is
        // used, to ask whether the window still exists and how long it lived.
        HWND w = splash->m_hWnd;
        EXPECT_TRUE(IsWindowVisible(w));
        const LONG style = GetWindowLongA(w, GWL_STYLE);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_FALSE(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME));
        EXPECT_EQ(GetWindow(w, GW_OWNER), frameWindow);
        BITMAP b{};
        GetObjectA(splash->m_bitmap.m_hObject, sizeof b, &b);
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_EQ(r.right - r.left, b.bmWidth);
        EXPECT_EQ(r.bottom - r.top, b.bmHeight);
        char cls[64] = {};
        GetClassNameA(w, cls, sizeof cls);
        EXPECT_EQ(GetClassLongPtrA(w, GCLP_HBRBACKGROUND), 0);
        EXPECT_EQ(GetClassLongPtrA(w, GCLP_HICON), 0);
        EXPECT_EQ(HCURSOR(GetClassLongPtrA(w, GCLP_HCURSOR)), LoadCursor(nullptr, IDC_ARROW));

        // Painted at once: the window shows the bitmap's pixels.
        HDC screen = GetDC(w);
        // The test has pumped nothing since create(), so any picture found here was painted while
        // the frame was being made.
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, splash->m_bitmap.m_hObject);
        int differing = 0;
        // Seven points along a diagonal, edges left out. For a bitmap of 800 by 400, k = 1 reads
        // (100, 350) and k = 7 reads (700, 50).
        for (int k = 1; k < 8; ++k) {
            const int x = b.bmWidth * k / 8, y = b.bmHeight * (8 - k) / 8;
            if (GetPixel(screen, x, y) != GetPixel(memory, x, y)) ++differing;
        }
        // The bitmap belongs to the splash, so it is taken out of the memory context before that
        // is deleted.
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(w, screen);
        EXPECT_EQ(differing, 0);

        // A second ShowSplash keeps the one splash.
        ShowSplash(frame);
        EXPECT_EQ(CSplashWnd::Current(), splash);
        EXPECT_EQ(visibleWindowsOfClass(cls), 1);
        EXPECT_EQ(g_ready, 0);

        // Eight seconds leave room for the longer, three-second case on a slow machine; a splash
        // that never ends fails the checks below instead of hanging the run.
        pumpUntil([] { return CSplashWnd::Current() == nullptr; }, 8000);
        const long took = lives.lifeMs(w);
        EXPECT_EQ(CSplashWnd::Current(), nullptr);
        EXPECT_FALSE(IsWindow(w));
        EXPECT_GE(took, c.atLeastMs);
        c.took = took;
        EXPECT_EQ(g_ready, 1);
        EXPECT_TRUE(g_boxes.empty());  // no automation module: nothing started, nothing said
        frame->DestroyWindow();
        // The next case makes a frame of its own, and TearDown must not touch this one.
        frame = nullptr;
        pump();
    }
    // The nominal difference is 2000 ms, and half of it is asked for. Lives of 1600 and 3010 ms
    // differ by 1410 and pass; 3000 and 3010 differ by 10 and fail.
    EXPECT_GE(cases[1].took - cases[0].took, 1000) << "a plain start's splash stays as long as a recovery's";
}

TEST_F(ShellTest, WithoutThePackTheStartupStillEndsOnceTheFrameIsMade) {
    g_splashPackName = "no_such_pack.dll";
    installStub();
    ASSERT_TRUE(create());
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(LoadSplashBitmap(kSplashBitmapId), nullptr);
    EXPECT_EQ(g_ready, 0);  // posted: it follows the frame's creation
    // Waits for the report, which can only appear after the start-up's end has run, so the ready
    // count can be checked straight after.
    pumpUntil([&] { return fs::exists(report()); }, 10000);
    EXPECT_EQ(g_ready, 1);
    const std::vector<std::string> lines = reportLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(fs::equivalent(lines[0], dir.path()), true) << lines[0];  // started in ".\"
    // The stub writes the show state as a number, here 2, or -1 if it was started without one, so
    // a plain start would fail this.
    EXPECT_EQ(lines[1], std::to_string(SW_SHOWMINIMIZED));
    EXPECT_TRUE(g_boxes.empty());
}

// A silent start (splash switched off) still tells the store and starts the module.
TEST_F(ShellTest, AStartWithTheSplashSwitchedOffStillEnds) {
    // No frame is made in this test: the posted end of the start-up is delivered by pumpUntil
    // alone.
    installStub();
    StartWithoutSplash();
    EXPECT_EQ(g_ready, 0);  // posted, as the splash's timer would run it
    pumpUntil([&] { return fs::exists(report()); }, 10000);
    EXPECT_EQ(g_ready, 1);
    EXPECT_TRUE(fs::exists(report()));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(ShellTest, TheStartupsEndStartsTheModuleBesideTheProgramOrSaysWhyNot) {
    struct Case {
        const char* name;
        int module;  // 0 none, 1 the stub, 2 a file that is no program
        bool started, box;
    } cases[] = {{"no module", 0, false, false}, {"stub", 1, true, false}, {"not a program", 2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The system refuses to delete a program file that is still running, and the stub case's
        // process may outlast its report.
        waitForTheModuleToEnd();
        fs::remove(module());
        fs::remove(report());
        if (c.module == 1) installStub();
        // The file exists but cannot be run, so this case separates a failed start, which is
        // reported, from a missing module, which is not.
        if (c.module == 2) std::ofstream(module(), std::ios::binary) << "this is no program";
        g_ready = 0;
        g_boxes.clear();
        CompleteStartup();
        // Checked before any pumping: CompleteStartup tells the store within the call itself,
        // whether or not a module could be started.
        EXPECT_EQ(g_ready, 1);
        // Where no start is expected, half a second is spent watching for a report that must not
        // come.
        pumpUntil([&] { return fs::exists(report()); }, c.started ? 10000 : 500);
        EXPECT_EQ(fs::exists(report()), c.started);
        // An assertion, not an expectation, because g_boxes[0] is read next.
        ASSERT_EQ(g_boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(g_boxes[0].text, "Error launching automation module (remote.exe)");
            EXPECT_EQ(g_boxes[0].caption, GetProductString());
            EXPECT_EQ(g_boxes[0].style, UINT(MB_OK));
        }
    }
}

// ---------------------------------------------------------------- the automation object

// {87D2F27D-470E-47A6-BAAA-FE23B0FB9E98}
const CLSID kRemoteClass = {0x87d2f27d, 0x470e, 0x47a6, {0xba, 0xaa, 0xfe, 0x23, 0xb0, 0xfb, 0x9e, 0x98}};

// The constructors are implicit, so a braced list picks the variant type from the C++ type:
// short(5) becomes VT_I2, a plain 5 VT_I4. There is no destructor; copies share one string, and
// whoever passes the variant on must clear it once, as call and setResult do.
struct Arg {
    VARIANT v;
    Arg(short s) { V_VT(&v) = VT_I2; V_I2(&v) = s; }
    Arg(int i) { V_VT(&v) = VT_I4; V_I4(&v) = i; }
    Arg(const char* text) {
        V_VT(&v) = VT_BSTR;
        // The length includes the ending null: "ab" gives 3. SysAllocString stops at that null, so
        // the string sent has 2 characters, and "" becomes an empty string rather than a null one.
        const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        std::wstring w(size_t(n), L'\0');
        MultiByteToWideChar(CP_ACP, 0, text, -1, &w[0], n);
        V_BSTR(&v) = SysAllocString(w.c_str());
    }
};

class RemoteObjectTest : public ShellTest {
protected:
    void SetUp() override {
        // The base class sets the splash pack's name, so it has to run before the name is changed
        // here.
        ShellTest::SetUp();
        g_splashPackName = "no_such_pack.dll";  // no splash in these tests
        ASSERT_TRUE(AfxOleInit());
        ASSERT_TRUE(COleObjectFactory::RegisterAll());
        ASSERT_TRUE(create());
        // Runs the start-up's end that create() left posted, so that it does not fall into the
        // middle of a test.
        pump();
        // The factories registered above serve this request inside the test's own process, so the
        // object works on the frame just made. They have to be registered before this call.
        ASSERT_EQ(CoCreateInstance(kRemoteClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&d)),
                  S_OK);
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override {
        // Null if SetUp stopped early or the test released the object itself. The release comes
        // before the factories are revoked and while the frame still exists.
        if (d) d->Release();
        d = nullptr;
        COleObjectFactory::RevokeAll();
        // One test switches user control off; this puts it back so that the next test begins as a
        // user's start.
        AfxOleSetUserCtrl(TRUE);
        ShellTest::TearDown();
    }
    DISPID id(const wchar_t* name) {
        DISPID n = DISPID_UNKNOWN;
        LPOLESTR s = const_cast<LPOLESTR>(name);
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &s, 1, 0, &n), S_OK) << name;
        return n;
    }
    // A method called by name; its result (VT_EMPTY when the call failed).
    VARIANT call(const wchar_t* name, std::vector<Arg> args) {
        // IDispatch takes arguments last first: FileIO's {1, path, 2} is passed as {2, path, 1}.
        std::vector<VARIANT> reversed;
        for (auto a = args.rbegin(); a != args.rend(); ++a) reversed.push_back(a->v);
        DISPPARAMS p = {reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(d->Invoke(id(name), IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr), S_OK) << name;
        // The caller owns the arguments it passes, so their strings are freed here, whether or not
        // the call succeeded.
        for (VARIANT& v : reversed) VariantClear(&v);
        return r;
    }
    std::wstring result() {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
        // "?" stands for anything but a real string, so a wrong type or a null string cannot pass
        // for an empty Result. The text is copied before the variant that owns it is cleared.
        std::wstring s = V_VT(&r) == VT_BSTR && V_BSTR(&r) ? V_BSTR(&r) : L"?";
        VariantClear(&r);
        return s;
    }
    void setResult(const char* text) {
        Arg a(text);
        // A property put has to pass its value as a named argument with this identifier, hence one
        // argument of which one is named.
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS p = {&a.v, &put, 1, 1};
        EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
        VariantClear(&a.v);
    }
    IDispatch* d = nullptr;
};

TEST_F(RemoteObjectTest, MembersKeepTheirIdsWhateverTheCase) {
    const wchar_t* names[] = {L"Result", L"Take", L"Setup", L"FileIO", L"Command",
                              L"ShotBoxControl", L"StoreCommand", L"GetWindow", L"CGControl", L"AppControl"};
    // The identifiers count from 1 in this order: Result is 1, which result() and setResult use
    // directly, and AppControl is 10.
    for (DISPID i = 0; i < 10; ++i) EXPECT_EQ(id(names[i]), i + 1) << i;
    EXPECT_EQ(id(L"getwindow"), 8);
    EXPECT_EQ(id(L"RESULT"), 1);
    DISPID n = 0;
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Print");
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &n), DISP_E_UNKNOWNNAME);
    // The dispatch interface also answers under its own identifier.
    IUnknown* same = nullptr;
    EXPECT_EQ(d->QueryInterface(kRemoteClass, reinterpret_cast<void**>(&same)), S_OK);
    if (same) same->Release();
}

TEST_F(RemoteObjectTest, GetWindowAnswersTheFramesWindowsByIndex) {
    VARIANT r = call(L"GetWindow", {short(0)});
    EXPECT_EQ(V_VT(&r), VT_I4);
    // Window handles carry only 32 significant bits, so a 32-bit answer loses nothing even in a
    // 64-bit program.
    EXPECT_EQ(V_I4(&r), int32_t(uintptr_t(frameWindow)));
    for (short i : {short(6), short(16), short(-1), short(3)}) {  // 3: the engine has not started
        r = call(L"GetWindow", {i});
        EXPECT_EQ(V_I4(&r), 0) << i;
    }
}

TEST_F(RemoteObjectTest, FileOperationsSendTheFramesOwnCommandsAndAlwaysAnswerFalse) {
    FrameCommands seen(frameWindow);
    // With its ending null, a path of 259 characters fills MAX_PATH exactly and is still sent; one
    // of 260 sends no command at all.
    const std::string fits(259, 'p'), tooLong(260, 'p');
    // named is the automation name at the moment the command arrives. For {2, "anything", 1},
    // command 103 must arrive with the name "Save" and answer 1: the path given is not used.
    struct Case {
        short operation;
        std::string path;
        short answer;
        UINT command;  // 0: nothing sent
        std::string named;
    } cases[] = {
        {1, "", 0, 0, ""},
        {1, "C:\\jobs\\a.vlm", 2, 108, "C:\\jobs\\a.vlm"},
        {2, "anything", 1, 103, "Save"},
        {3, "C:\\jobs\\b.vlm", 0, 104, "C:\\jobs\\b.vlm"},
        {0, "", 1, 100, "Save"},
        {9, "", 2, 234, "Save"},
        {4, "C:\\jobs\\a.vlm", 1, 0, ""},
        {-1, "C:\\jobs\\a.vlm", 1, 0, ""},
        {1, fits, 2, 108, fits},
        {1, tooLong, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + " " + std::to_string(c.path.size()));
        FrameCommands::seen().clear();
        VARIANT r = call(L"FileIO", {c.operation, c.path.c_str(), c.answer});
        EXPECT_EQ(V_VT(&r), VT_BOOL);
        // The commands are answered with 1 by FrameCommands, yet the client still gets false, so
        // FileIO's result says nothing about success.
        EXPECT_EQ(V_BOOL(&r), VARIANT_FALSE);
        // Both values must be cleared after the call, or a later command by the user would run
        // with the client's file name and save answer.
        EXPECT_STREQ(JobFiles().automationName, "");
        EXPECT_EQ(JobFiles().promptMode, 0);
        if (!c.command) {
            EXPECT_TRUE(FrameCommands::seen().empty());
            continue;
        }
        ASSERT_EQ(FrameCommands::seen().size(), 1u);
        EXPECT_EQ(FrameCommands::seen()[0].id, c.command);
        EXPECT_EQ(FrameCommands::seen()[0].name, c.named);
        EXPECT_EQ(FrameCommands::seen()[0].answer, c.answer);
    }
}

TEST_F(RemoteObjectTest, TheOtherMethodsAnswerWhatTheFrameAndTheBackEndAnswer) {
    FrameCommands seen(frameWindow);
    VARIANT r = call(L"Command", {40999, 7});  // no handler
    EXPECT_EQ(V_VT(&r), VT_BOOL);
    EXPECT_EQ(V_BOOL(&r), VARIANT_FALSE);
    ASSERT_EQ(FrameCommands::seen().size(), 1u);
    EXPECT_EQ(FrameCommands::seen()[0].id, 40999u);
    EXPECT_EQ(FrameCommands::seen()[0].lParam, 7);
    // The call returns only after the timer has closed the box; true is the 1 that proc answers.
    r = call(L"Command", {int(kModalCommand), 0});
    EXPECT_EQ(V_BOOL(&r), VARIANT_TRUE);

    // Take and Setup with no current line never fail towards the client.
    for (const wchar_t* m : {L"Take", L"Setup"}) {
        r = call(m, {short(5)});
        EXPECT_EQ(V_VT(&r), VT_BOOL) << m;
        EXPECT_EQ(V_BOOL(&r), VARIANT_TRUE) << m;
    }
    for (const wchar_t* m : {L"ShotBoxControl", L"StoreCommand"}) {
        r = call(m, {1, 2, 3, "text"});
        EXPECT_EQ(V_BOOL(&r), VARIANT_FALSE) << m;
    }
    // Result is filled first, so that finding it empty after CGControl shows that the call cleared
    // it.
    setResult("left by a client");
    EXPECT_EQ(result(), L"left by a client");
    r = call(L"CGControl", {"a", "b", "c"});
    EXPECT_EQ(V_VT(&r), VT_I4);
    EXPECT_EQ(V_I4(&r), 0);
    EXPECT_EQ(result(), L"");
    r = call(L"AppControl", {"a", "b"});
    EXPECT_EQ(V_I4(&r), 0);
    EXPECT_EQ(theAppState.m_bAutomationCall, 0);
}

TEST_F(RemoteObjectTest, CallsArriveWhileACommandRunsAModalBox) {
    FrameCommands seen(frameWindow);
    // Stays -1 if the nested call never ran, so a box closed without it cannot pass.
    long during = -1;
    // Runs from modalTick while the outer Command call is still on the stack: Command, proc, the
    // box's loop, the tick, then this GetWindow. Only afterwards is the box told to close and the
    // outer call answered.
    FrameCommands::duringModal() = [&] {
        VARIANT r = call(L"GetWindow", {short(0)});
        during = V_I4(&r);
    };
    VARIANT r = call(L"Command", {int(kModalCommand), 0});
    EXPECT_EQ(V_BOOL(&r), VARIANT_TRUE);
    EXPECT_EQ(during, long(int32_t(uintptr_t(frameWindow))));
}

TEST_F(RemoteObjectTest, EachObjectHoldsTheProgramAndTheLastReleaseEndsAnEmbeddedStart) {
    // Keeps the close request from the frame, so the window is still there for the checks and for
    // TearDown.
    FrameCommands seen(frameWindow);
    const LONG held = AfxOleLockCount();
    ASSERT_EQ(held, 1);  // this client's object alone
    IDispatch* second = nullptr;
    ASSERT_EQ(CoCreateInstance(kRemoteClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&second)),
              S_OK);
    EXPECT_NE(second, d);  // one object per creation request
    EXPECT_EQ(AfxOleLockCount(), held + 1);
    second->Release();
    EXPECT_EQ(AfxOleLockCount(), held);
    pump();
    // The second object is gone but the fixture's still holds the program, so the count of 1 must
    // not bring a close.
    EXPECT_EQ(FrameCommands::closes(), 0);  // objects remain: the program keeps running

    AfxOleSetUserCtrl(FALSE);  // as a start with -Embedding
    d->Release();
    // Keeps TearDown from releasing the same object again.
    d = nullptr;
    EXPECT_EQ(AfxOleLockCount(), held - 1);
    pumpUntil([&] { return FrameCommands::closes() > 0; }, 5000);
    EXPECT_EQ(FrameCommands::closes(), 1);  // the last release closes the program
}

TEST_F(RemoteObjectTest, TheLastReleaseOfAUsersStartLeavesTheProgramRunning) {
    FrameCommands seen(frameWindow);
    d->Release();
    d = nullptr;
    EXPECT_EQ(AfxOleLockCount(), 0);
    // The condition is not expected to come true, so a passing run spends the full half second
    // listening for a close request.
    pumpUntil([&] { return FrameCommands::closes() > 0; }, 500);
    EXPECT_EQ(FrameCommands::closes(), 0);
}

}  // namespace
