// The host link in the real main frame: a host window of the test's own answers
// the protocol, reads the program's block while it is told, and hands the titler
// its own block and title files. The page engine is a recording seam.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "fake_job_host.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "app/win32/progress_dlg.h"
#include "frame/win32/subtitle_text_export.h"
#include "frame/win32/title_import.h"
#include "hostlink/core/host_block.h"
#include "hostlink/win32/host_link.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "job/job_records.h"
#include "td_testsupport.h"
#include "views/win32/frame/engine_services.h"
#include "tundra32.h"
#include "pushkit.h"
#include "tundra32_dialogs.h"
#include "tundra32_files.h"

namespace enp = EditorNotifyProtocol;

namespace {

// Each test sends protocol codes to a real CMainFrame with notify() and looks at three records:
// what the host window was sent, what the page engine was told, and what became of the job.
// create() has to come before notify(), since it makes the frame for one host type and gives it
// the host window. Messages the frame puts off come back through the message queue, so such tests
// call pump() before they check. Most state is in program globals that SetUp resets, and what a
// test changes beyond those it puts back itself. TitleImport adds a filled layout line to show
// what a title file replaces.
CTitlerApp g_app;

struct EngineCall {
    UINT id;
    LPARAM arg;
};
std::vector<EngineCall> g_engine;
std::vector<int32_t> g_sizes884;  // what the last 884 pointed at
LRESULT recordEngine(UINT id, LPARAM arg) {
    g_engine.push_back({id, arg});
    // For 884 the argument is the address of five ints. They are copied during the call, because
    // nothing says the memory lasts longer than that.
    if (id == 884 && arg) g_sizes884.assign(reinterpret_cast<const int32_t*>(arg), reinterpret_cast<const int32_t*>(arg) + 5);
    return 1;
}
// Reports a running engine, so loads are carried out at once. LoadBeforeTheEngineRunsWaitsForIt
// puts its own function here.
int engineRuns() { return 1; }
// The layout lines' own send hook, with the line the engine's callbacks would read.
CJobAction* g_hookLine = nullptr;
// Passes the command on into the same list, so engineCalls() counts it whichever road it took. The
// line is noted only for 889 and during the call, because the frame clears CallbackTargetLine
// again afterwards.
intptr_t recordHook(void*, unsigned, uintptr_t id, intptr_t arg) {
    if (id == 889) g_hookLine = CallbackTargetLine;
    return recordEngine(UINT(id), LPARAM(arg));
}
// Both the id and the argument have to match, so a command sent with another argument isn't
// counted.
int engineCalls(UINT id, LPARAM arg) {
    int n = 0;
    for (const EngineCall& c : g_engine)
        if (c.id == id && c.arg == arg) ++n;
    return n;
}

// The fake host: records what it is sent, and copies the program's block when told
// of titles (the block exists only while the program is sending).
struct HostWindow {
    HWND hwnd = nullptr;
    // In the order of arrival, which some tests check by index.
    std::vector<std::pair<uint32_t, LPARAM>> got;
    std::vector<uint8_t> block;
    bool republish = false;
    // -1 means the host never asked. A refusal is 0, so the two can be told apart.
    int republishResult = -1;
};
// The window procedure gets no pointer to the fixture and finds the current host here. It is null
// between tests, and messages then go to DefWindowProc.
HostWindow* g_host = nullptr;

LRESULT CALLBACK hostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (g_host && msg == g_uEditorNotify) {
        g_host->got.push_back({uint32_t(wp), lp});
        if (wp == enp::QCG_SAVE || wp == enp::QCG_TAKE) {
            // Opens an existing mapping and never makes one, so without a block of the program's
            // the copy stays as it was.
            if (HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, "EDITOR_NOTIFY")) {
                if (auto* v = static_cast<const uint8_t*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0))) {
                    MEMORY_BASIC_INFORMATION info{};
                    VirtualQuery(v, &info, sizeof info);
                    // The region size is rounded up to whole pages, so the copy can be longer than
                    // the block's contents. Tests take lengths from the block's own fields and not
                    // from the size of this vector.
                    g_host->block.assign(v, v + info.RegionSize);
                    UnmapViewOfFile(v);
                }
                CloseHandle(m);
            }
            // Runs inside the message that the first publish is still sending, which is the one
            // moment when a second publish could disturb the block.
            if (g_host->republish) g_host->republishResult = g_pMainFrame->PublishToHost(0);
        }
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

void put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}
// A word past the end reads as 0, so a block that was never copied or is too short fails an
// expectation instead of reading foreign memory.
uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A named mapping the host makes and keeps while the test runs.
struct HostMapping {
    HANDLE h = nullptr;
    // A size larger than the bytes leaves zeros behind them, since Windows clears the pages of a
    // mapping that has no file. With size 0 the mapping is as large as the bytes.
    HostMapping(const char* name, const std::vector<uint8_t>& bytes, size_t size = 0) {
        const size_t n = size ? size : bytes.size();
        h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(n), name);
        if (auto* v = static_cast<uint8_t*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0))) {
            std::memcpy(v, bytes.data(), bytes.size() < n ? bytes.size() : n);
            UnmapViewOfFile(v);
        }
    }
    // The name disappears with the last handle, so the object has to stay in scope until the frame
    // has read the mapping.
    ~HostMapping() { CloseHandle(h); }
};

// Goes on for 50 rounds even when the queue is empty, because handling one posted message may post
// the next. The short sleeps give messages from elsewhere time to arrive.
void pump() {
    MSG m;
    for (int i = 0; i < 50; ++i) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(1);
    }
}

class HostLink : public ::testing::Test {
protected:
    td_test::TempDir dir;
    HostWindow host;
    CMainFrame* frame = nullptr;
    FakeJobHost* job = nullptr;
    JobSendHook savedHook = nullptr;

    void SetUp() override {
        // Setting up MFC and registering the window class are done once per process; registering
        // the same class name again would fail.
        static bool init = false;
        if (!init) {
            AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
            FrameRuntimeClasses();
            WNDCLASSA wc{};
            wc.lpfnWndProc = hostProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "TestEditingHost";
            RegisterClassA(&wc);
            init = true;
        }
        // Points the program's work folder at the test's own temporary folder. TearDown empties
        // the variable again.
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        const std::string program = (dir.path() / "titledesk.exe").string();
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nMode = 0;
        g_settings = ProgramSettings{};
        // A picture of 8 by 4 keeps the backgrounds at 32 pixels, few enough to write out in a
        // test.
        g_settings.horzResolution = 8;
        g_settings.vertResolution = 4;
        g_app.m_bServerStart = 1;
        g_app.m_bSplashOff = 1;
        // Hooks and seams are plain globals, so a function set by one test would otherwise still
        // be called in the next.
        g_frameHooks = FrameHooks{};
        g_hostLinkSeams = HostLinkSeams{};
        g_pfnSendPageEngineCommand = recordEngine;
        g_pfnPageEngineRuns = engineRuns;
        // The job code's hook isn't the fixture's own, so the old value is kept and put back in
        // TearDown.
        savedHook = g_jobSendPageEngineCommand;
        g_jobSendPageEngineCommand = recordHook;
        g_hookLine = nullptr;
        g_pfnPageEngineHostWindow = [] { return GetDesktopWindow(); };  // the CG editor bar is there
        g_engine.clear();
        // A test that fails halfway can leave these set, and a busy flag would make the next
        // test's messages wait in the queue.
        g_bHostMsgBusy = g_bHostActivated = g_bNewTitle = g_bPublishing = 0;
        g_deferredHostMessages.Clear();
        g_pHostBackground.clear();
        SetHostVideoSize(0, 0);
        FreeReceivedFileList();
        // Message boxes are answered by the script, so no test stops to wait for a user.
        TundraScriptMessageBox(TUNDRA_ID_OK);
        TundraClearMessageLog();
        job = new FakeJobHost;
        g_host = &host;
        host.hwnd = CreateWindowA("TestEditingHost", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // MFC posts a quit message when the application's main window is destroyed. Clearing the
        // pointer first keeps that message out of the queue the next test pumps.
        g_app.m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        // The pointer is cleared because several tests call TearDown and SetUp themselves; the
        // last TearDown then finds no frame and has nothing to destroy.
        frame = nullptr;
        DestroyWindow(host.hwnd);
        g_host = nullptr;
        for (CJobEvent* e = job->head; e;) {
            // Read before the delete, because the link is part of the event that goes.
            CJobEvent* next = e->m_next;
            delete e;
            e = next;
        }
        job->head = nullptr;
        delete job;
        FreeReceivedFileList();
        g_pfnSendPageEngineCommand = nullptr;
        g_pfnPageEngineRuns = nullptr;
        g_pfnPageEngineHostWindow = nullptr;
        g_jobSendPageEngineCommand = savedHook;
        _putenv_s("TD_WORK_DIR", "");
    }
    void create(int hostType) {
        // Set before the frame is made, so that the frame comes up for this type of host.
        theAppState.m_nHostType = hostType;
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr));
        g_app.m_pMainWnd = frame;
        // Set directly, which spares each test the handle message a real host would send first.
        frame->m_hHostWindow = host.hwnd;
    }
    // Sent and not posted, so the handler has finished and its reply is known on return. Message 0
    // stands for EDITOR_NOTIFY. A negative argument keeps its sign in the wider LPARAM.
    LRESULT notify(uint32_t code, int32_t arg, UINT message = 0) {
        return frame->SendMessage(message ? message : g_uEditorNotify, WPARAM(code), LPARAM(arg));
    }
    // Counts a code whatever its argument; tests that care about the argument look into host.got.
    int sent(uint32_t code) const {
        int n = 0;
        for (auto& g : host.got)
            if (g.first == code) ++n;
        return n;
    }
    std::string settingsValue(const char* key) {
        char v[64] = {};
        // A missing key gives an empty text, which tests use to show that nothing was written.
        GetPrivateProfileStringA("Configuration", key, "", v, sizeof v, SettingsFilePath());
        return v;
    }
    // A job of n events, each with one changed layout line holding a page.
    void makeJob(int n) {
        for (int i = 1; i <= n; ++i) {
            CJobEvent* e = JobPutEvent("", i, 4);
            ASSERT_NE(e, nullptr);
            CJobAction* line = FirstLayoutLine(e);
            ASSERT_NE(line, nullptr);
            line->m_mainBlock = JobHeapAlloc(HOST_PAGE_RECORD_BYTES);
            // The event number in the first bytes of the page lets a test tell in the published
            // block whose page it is.
            std::memset(line->m_mainBlock, i, 16);
            line->m_changed = 1;
            std::snprintf(line->m_sourceName1, sizeof line->m_sourceName1, "T%d.QCG", i);
        }
    }
};

// A record with a page and the parts asked for.
std::vector<uint8_t> titleRecord(uint32_t hostValue, size_t block2, const char* text) {
    std::vector<uint8_t> page(HOST_PAGE_RECORD_BYTES, 0x5A);
    if (block2) {
        page.insert(page.end(), block2, 0xB2);
        page.resize(page.size() + 4);
        // The length stands behind its block and counts as part of the page part: a block of 12
        // adds 16 bytes to the length at offset 12.
        put(page, page.size() - 4, uint32_t(block2));
    }
    std::vector<uint8_t> r(32, 0);
    put(r, 0, 32);
    put(r, 4, hostValue);
    put(r, 8, block2 ? 4 : 0);
    put(r, 12, uint32_t(page.size()));
    // The terminating zero is counted and written, so "one" is a text part of 4 bytes. A null text
    // gives length 0.
    const size_t textLen = text ? std::strlen(text) + 1 : 0;
    put(r, 24, uint32_t(textLen));
    r.insert(r.end(), page.begin(), page.end());
    if (text) r.insert(r.end(), text, text + textLen);
    return r;
}

}  // namespace

// Host type 1 talks through a message of its own. Pairs that arrive while the handler is busy are
// queued, and every message handled afterwards brings back one of them.
TEST_F(HostLink, Host1HearsHaldenAndDeferredPairsReturnAsEditorNotify) {
    create(1);
    EXPECT_EQ(g_uHostMessage, g_uHaldenNotify);
    g_bHostMsgBusy = 1;  // a reply arriving during one of the handler's own sends
    EXPECT_EQ(notify(enp::EDITOR_READ_CHANGE_RES, 0, g_uHaldenNotify), 0);  // queued: replies 0
    EXPECT_EQ(notify(enp::EDITOR_PARENT_HANDLE, 0x1234, g_uHaldenNotify), 0);
    EXPECT_EQ(g_deferredHostMessages.Size(), 2u);
    g_bHostMsgBusy = 0;
    // The next message handled reposts the first pair, as EDITOR_NOTIFY.
    EXPECT_EQ(notify(enp::EDITOR_READ_CHANGE_RES, 0, g_uHaldenNotify), 4 << 16 | 8);
    EXPECT_EQ(g_deferredHostMessages.Size(), 1u);
    pump();  // the reposted pair is handled and reposts the next
    EXPECT_TRUE(g_deferredHostMessages.Empty());
    // The window handle is only stored, so any number will do for it here.
    EXPECT_EQ(frame->m_hHostParentWindow, reinterpret_cast<HWND>(0x1234));
}

TEST_F(HostLink, Host11BackgroundWaitsForActivationAndReadsOnlyTheMapping) {
    create(11);
    std::vector<uint8_t> pixels(8 * 4 * 4, 0);
    // Each pixel carries its own byte offset, from 0 to 124, so a picture that was turned or
    // shifted would show at its ends.
    for (size_t i = 0; i < pixels.size(); i += 4) put(pixels, i, 0xFF00AA00u + uint32_t(i));
    HostMapping bg("RavelleBackground", pixels);
    // An address of the host's process as argument: kept as it came, never read.
    EXPECT_EQ(notify(enp::EDITOR_LOADBACKGRND, 0x10000), 0);
    ASSERT_EQ(g_deferredHostMessages.Size(), 1u);
    HostMessagePair first{};
    // Taken from a copy, because TakeFirst removes the pair and the real queue still has to
    // deliver it.
    DeferredHostMessages copy = g_deferredHostMessages;
    copy.TakeFirst(&first);
    EXPECT_EQ(first.argument, 0x10000);
    EXPECT_TRUE(g_pHostBackground.empty());
    // Activation is what the put-off background waits for; the queue then has to be pumped to
    // bring it back.
    notify(enp::HNX_ACTIVATE_QCG, 1);
    pump();
    ASSERT_EQ(g_pHostBackground.size(), 32u);
    EXPECT_EQ(g_pHostBackground[0], 0xFF00AA00u);
    EXPECT_EQ(g_pHostBackground[31], 0xFF00AA00u + 31 * 4);
    EXPECT_EQ(engineCalls(889, LPARAM(g_pHostBackground.data())), 1);
}

TEST_F(HostLink, Host11MappingSmallerThanThePictureGivesNone) {
    create(11);
    g_settings.horzResolution = 64;
    g_settings.vertResolution = 64;  // 16 KB wanted, the host's mapping holds 4 KB
    HostMapping bg("RavelleBackground", std::vector<uint8_t>(16, 1), 4096);
    // Already activated, so the message is dealt with at once and not put off as in the test
    // before.
    g_bHostActivated = 1;
    notify(enp::EDITOR_LOADBACKGRND, 0x10000);
    EXPECT_TRUE(g_pHostBackground.empty());
    // The engine must not be pointed at a picture that was never filled.
    for (const EngineCall& c : g_engine) EXPECT_NE(c.id, 889u);
}

TEST_F(HostLink, LoadExtImportsOneLinePerReceivedNameAndStopsAtTheLast) {
    create(9);
    // Static, because the seams are plain function pointers and a lambda that captures can't be
    // turned into one.
    static std::vector<std::string> imported;
    static int inserted;
    imported.clear();
    inserted = 0;
    g_hostLinkSeams.importQcgFile = [](CMainFrame*, const char* name, int mode) {
        imported.push_back(std::string(name) + (mode ? "/replace" : ""));
        return 1;
    };
    g_hostLinkSeams.insertLineAfterCurrent = [](CMainFrame*) { ++inserted; };
    // A count of 5 stops at the three names received. The counts 0 and 300 are out of range and
    // load one title. The first title goes into the current line, so there is one insert fewer
    // than there are titles.
    struct Case {
        int32_t count;
        std::vector<std::string> lines;
        int inserts;
    } cases[] = {
        {5, {"a.qcg", "b.qcg", "c.qcg"}, 2},  // 3 names: three lines, no reads past them
        {0, {"a.qcg"}, 0},
        {300, {"a.qcg"}, 0},
        {2, {"a.qcg", "b.qcg"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        imported.clear();
        inserted = 0;
        // The length leaves out the terminating zero, which would otherwise be counted as part of
        // the last name.
        const char names[] = "a.qcg*b.qcg*c.qcg";
        SetReceivedFileList(names, sizeof names - 1);
        // The expected names have no "/replace" behind them, so this also checks that each import
        // is asked for without replacing the job.
        notify(enp::EDITOR_LOAD_EXT, c.count);
        EXPECT_EQ(imported, c.lines);
        EXPECT_EQ(inserted, c.inserts);
        EXPECT_EQ(g_bNewTitle, 0);
    }
}

TEST_F(HostLink, LoadExtReadsARealTitleFileIntoTheLine) {
    // No import seam is set here, so the message goes all the way through the file reader into the
    // job.
    create(9);
    std::vector<uint8_t> file(144, 0);
    put(file, 0, TITLE_FILE_MAGIC);
    std::vector<uint8_t> rec = titleRecord(0, 12, "caption");
    file.insert(file.end(), rec.begin(), rec.end());
    const std::string path = (dir.path() / "one.qcg").string();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the import opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    SetReceivedFileList(path.c_str(), path.size());
    notify(enp::EDITOR_LOAD_EXT, 1);
    CJobAction* line = FirstLayoutLine(job->head);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->m_mainBlock, nullptr);
    // The title import keeps the whole page part as the page and reads no text part.
    EXPECT_EQ(JobHeapSize(line->m_mainBlock), size_t(HOST_PAGE_RECORD_BYTES) + 12 + 4);
    ASSERT_NE(line->m_thirdBlock, nullptr);
    // The 12 bytes exist twice now: as a block of their own and, with their length, at the end of
    // the page.
    EXPECT_EQ(JobHeapSize(line->m_thirdBlock), 12u);
    EXPECT_STREQ(line->m_sourceName1, path.c_str());
}

TEST_F(HostLink, SettingsCodesRepliesAndResolutionBounds) {
    create(9);
    g_settings.aspect = 1;
    // The aspect comes back as height and width in one number: 9 << 16 | 16.
    EXPECT_EQ(notify(enp::EDITOR_READ_CHANGE_ASPECT, 0), 0x90010);
    struct Case {
        // The height is in the upper half and the width in the lower. A width of 4 is too small
        // and 5000 too large, and both leave the setting alone; 1920 is kept.
        int32_t arg;
        const char* width;
    } cases[] = {{486 << 16 | 4, ""}, {486 << 16 | 5000, ""}, {1080 << 16 | 1920, "1920"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        g_engine.clear();
        // A null value deletes the key, so an empty result afterwards means that this message
        // wrote nothing.
        WritePrivateProfileStringA("Configuration", "HorzResolution", nullptr, SettingsFilePath());
        notify(enp::EDITOR_CHANGE_RES, c.arg);
        EXPECT_EQ(settingsValue("HorzResolution"), c.width);
        EXPECT_EQ(engineCalls(894, 3), 1);  // sent whether or not the size was kept
    }
    notify(enp::EDITOR_CHANGE_ASPECT, 9 << 16 | 16);
    EXPECT_EQ(settingsValue("Aspect"), "16:9");
    notify(enp::EDITOR_CHANGE_SCANMODE, -2);
    EXPECT_EQ(settingsValue("ScanMode"), "PAL");
}

TEST_F(HostLink, LimitTypeSwitchesTheTitleTypeList) {
    create(9);
    // The list is made by hand if the frame came up without it, since the message has to have a
    // control to switch.
    if (!frame->TitleTypeList().m_hWnd)
        frame->TitleTypeList().Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 50, 80), frame, 1209);
    // 3 fixes the title type and disables the list, and -3 enables it again. The third step starts
    // from an enabled list, so it shows that 9 doesn't disable it.
    notify(enp::EDITOR_LIMIT_TYPE, 3);
    EXPECT_FALSE(frame->TitleTypeList().IsWindowEnabled());
    EXPECT_EQ(g_nTitleTypeLimit, 3);
    notify(enp::EDITOR_LIMIT_TYPE, -3);
    EXPECT_TRUE(frame->TitleTypeList().IsWindowEnabled());
    notify(enp::EDITOR_LIMIT_TYPE, 9);  // other values leave the list
    EXPECT_TRUE(frame->TitleTypeList().IsWindowEnabled());
    // SetUp doesn't reset the limit, and a limit left here would change the types later tests
    // publish.
    g_nTitleTypeLimit = -1;
}

TEST_F(HostLink, PublishPacksChangedTitlesInJobOrder) {
    create(9);
    makeJob(3);
    g_hostLinkSeams.renderTitle = [](CJobAction* line, const char* path, int, bool) {
        // The still is written to the path the program gives, and the program reads it back into
        // the block. With a one-digit line number the file is 4 bytes long.
        std::ofstream(path, std::ios::binary) << "KSF" << line->m_lineNumber;
    };
    g_nTitleTypeLimit = 3;  // every published title gets type 3
    host.republish = true;  // the host asks again while it is told: refused
    EXPECT_EQ(frame->PublishToHost(0), 1);
    g_nTitleTypeLimit = -1;
    EXPECT_EQ(host.republishResult, 0);
    // One message of each kind, although the host asked a second time: the refused publish sends
    // nothing.
    EXPECT_EQ(sent(enp::QCG_FILEACCESS_BEGIN), 1);
    EXPECT_EQ(sent(enp::QCG_SAVE), 1);
    EXPECT_EQ(sent(enp::QCG_FILEACCESS_END), 1);
    const std::vector<uint8_t>& b = host.block;
    ASSERT_GE(b.size(), 92u + 36);
    EXPECT_EQ(word(b, 0), HOST_BLOCK_OUT_MAGIC);
    EXPECT_EQ(word(b, 4), 3u);
    // Three entries of 12 bytes follow the 92-byte header, so the first record starts at 128.
    EXPECT_EQ(word(b, 92), 92u + 36);
    uint32_t at = word(b, 92);
    for (int i = 0; i < 3; ++i) {
        // The expected offset is carried along by adding up the lengths in each record. It matches
        // only if the records lie one behind the other without a gap.
        EXPECT_EQ(word(b, 92 + 12 * i), at);
        EXPECT_EQ(word(b, at), 32u);
        EXPECT_EQ(word(b, at + 16), 3u);  // the type
        EXPECT_EQ(b[at + 32], uint8_t(i + 1));  // its page, in job order
        const uint32_t rendered = word(b, at + 28);
        EXPECT_EQ(rendered, 4u);  // "KSF" and the line number read back
        at += 32 + word(b, at + 12) + word(b, at + 20) + word(b, at + 24) + rendered;
    }
    // Publishing clears the changed marks, so the same titles wouldn't be sent a second time.
    EXPECT_EQ(CountChangedLayouts(), 0);
    // Told of its titles, host type 9 has no use for the names any more.
    EXPECT_EQ(frame->ReceivedFileName(0), nullptr);
}

TEST_F(HostLink, PublishIntoASmallerHostMadeBlockSendsNothing) {
    create(9);
    makeJob(1);
    // Windows opens the existing mapping when one of this name is there already, and its size
    // stays as the host made it: 4 KB, too little for a page record.
    HostMapping small("EDITOR_NOTIFY", std::vector<uint8_t>(4, 0), 4096);
    EXPECT_EQ(frame->PublishToHost(0), 1);
    EXPECT_EQ(sent(enp::QCG_SAVE), 0);
    // The closing message is still sent, so a host that was told file access began also hears that
    // it ended. The publish itself returns 1 all the same.
    EXPECT_EQ(sent(enp::QCG_FILEACCESS_END), 1);
}

TEST_F(HostLink, LoadWithoutTitlesResetsToOneEmptyTitle) {
    create(9);
    makeJob(2);
    // The two filled events go, and the one that is left has no page.
    notify(enp::HNX_LOAD_QCG, -1);  // no count: one empty title
    EXPECT_EQ(JobCountEvents(), 1);
    EXPECT_EQ(FirstLayoutLine(job->head)->m_mainBlock, nullptr);
}

TEST_F(HostLink, LoadTitlesFromTheHostsBlock) {
    create(9);
    // The incoming block has a 628-byte header and then 12 bytes per title: the record's offset,
    // the background's offset and the background's length. The entries of the three titles are at
    // 628, 640 and 652.
    std::vector<uint8_t> block(628 + 12 * 3, 0);
    put(block, 0, HOST_BLOCK_IN_MAGIC);
    put(block, 4, 3);
    // The size of the background picture, 2 by 2, holds for the whole block and stands in its
    // header.
    put(block, 16, 2);
    put(block, 20, 2);
    // Appends the bytes and returns where they start. It can be used inside a call of put(),
    // because the vector has finished growing by the time put() writes the entry.
    auto add = [&](const std::vector<uint8_t>& bytes) {
        const uint32_t at = uint32_t(block.size());
        block.insert(block.end(), bytes.begin(), bytes.end());
        return at;
    };
    put(block, 628, add(titleRecord(41, 20, "one")));
    put(block, 632, add({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));  // a 2 x 2 24-bit background
    put(block, 636, 12);
    std::vector<uint8_t> empty(32, 0);
    put(empty, 0, 32);
    put(block, 640, add(empty));                         // data size 0: the page stays
    // The offset is real but points behind the block, so the entry must be passed over without
    // touching memory there.
    put(block, 652, uint32_t(block.size()) + 100000);  // past the end: left unchanged
    HostMapping m("EDITOR_NOTIFY", block);
    notify(enp::HNX_LOAD_QCG, 3);
    CJobAction* first = FirstLayoutLine(JobFindEventById(1));
    ASSERT_NE(first, nullptr);
    // The host's own value for the title is kept in the line, so that it can go back to the host
    // when the title is published.
    EXPECT_EQ(first->m_reserved1, 41);
    ASSERT_NE(first->m_mainBlock, nullptr);
    // Here the block is taken off the page, which is one page record long. The import of a title
    // file keeps the whole part instead.
    EXPECT_EQ(JobHeapSize(first->m_mainBlock), size_t(HOST_PAGE_RECORD_BYTES));
    EXPECT_EQ(first->m_secondBlock, nullptr);
    ASSERT_NE(first->m_thirdBlock, nullptr);
    EXPECT_EQ(JobHeapSize(first->m_thirdBlock), 20u);
    EXPECT_STREQ(static_cast<const char*>(first->m_pageName), "one");
    ASSERT_EQ(g_pHostBackground.size(), 4u);
    // The bytes 1, 2, 3 become one pixel with the first byte lowest, and the missing alpha is
    // filled in as 0xFF.
    EXPECT_EQ(g_pHostBackground[0], 0xFF030201u);  // host type 9: 24-bit rows as they come
    // The count makes three events, even though the last two entries brought no page.
    EXPECT_EQ(JobCountEvents(), 3);
    EXPECT_EQ(FirstLayoutLine(JobFindEventById(2))->m_mainBlock, nullptr);
    EXPECT_EQ(engineCalls(997, -2), 1);  // an empty title reloads with -2
    ASSERT_EQ(std::count_if(g_engine.begin(), g_engine.end(), [](const EngineCall& c) { return c.id == 884; }), 1);
    EXPECT_EQ(g_sizes884, (std::vector<int32_t>{136, 102, 2, 2, 0}));  // thumbnail, then the host's video size
    EXPECT_EQ(engineCalls(889, LPARAM(g_pHostBackground.data())), 1);
    EXPECT_EQ(g_hookLine, first);  // through the line's hook, the line the transfer line
    // The line is set only while the engine is being told; left in place, it could point at a line
    // that has since been deleted.
    EXPECT_EQ(CallbackTargetLine, nullptr);
    EXPECT_EQ(sent(enp::QCG_ACTIVATED), 1);
}

TEST_F(HostLink, Host6Turns24BitBackgroundsAndHost11IsNotToldActivated) {
    for (int hostType : {6, 11}) {
        SCOPED_TRACE(hostType);
        create(hostType);
        std::vector<uint8_t> block(hostType == 1 ? 116 : 628 + 12, 0);
        put(block, 0, HOST_BLOCK_IN_MAGIC);
        put(block, 4, 1);
        put(block, 16, 2);
        put(block, 20, 2);
        const uint32_t at = uint32_t(block.size());
        const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        block.insert(block.end(), rgb, rgb + 12);
        // Only the background is filled in. The record offset stays 0, which means the title has
        // no record.
        put(block, 632, at);
        put(block, 636, 12);
        HostMapping m("EDITOR_NOTIFY", block);
        // Both host types run in one test with the same host window, so what the first was sent
        // has to be forgotten.
        host.got.clear();
        notify(enp::HNX_LOAD_QCG, 1);
        ASSERT_EQ(g_pHostBackground.size(), 4u);
        // The second row of the source starts with the bytes 7, 8, 9. Finding them in the first
        // pixel shows that the rows were turned round.
        if (hostType == 6) EXPECT_EQ(g_pHostBackground[0], 0xFF090807u);
        EXPECT_EQ(sent(enp::QCG_ACTIVATED), hostType == 11 ? 0 : 1);
        // The frame is replaced inside the test, so its pointers are cleared here in the same
        // order as in TearDown.
        g_app.m_pMainWnd = nullptr;
        frame->DestroyWindow();
        frame = nullptr;
    }
}

TEST_F(HostLink, MalformedHostBlocksLoadNothingOutsideThem) {
    create(9);
    std::vector<uint8_t> block(4096, 0);
    put(block, 0, HOST_BLOCK_IN_MAGIC);
    put(block, 4, 100000);  // far more entries than 4 KB holds
    put(block, 16, 65535);
    put(block, 20, 65535);
    // Every 12-byte slot that fits into the block gets the same bad values, so whichever entry is
    // followed leads to them.
    for (size_t at = 628; at + 12 <= block.size(); at += 12) {
        put(block, at, 4000);      // a record header across the end
        put(block, at + 4, 4090);  // a background across the end
        // 4090 + 1000 = 5090 runs past the 4096 bytes of the block.
        put(block, at + 8, 1000);
    }
    HostMapping m("EDITOR_NOTIFY", block);
    notify(enp::HNX_LOAD_QCG, 1);
    EXPECT_TRUE(g_pHostBackground.empty());
    EXPECT_EQ(HostVideoWidth(), 8);  // 65,535 is out of range: kept
    // The host is told that loading has ended, even though none of its data could be used.
    EXPECT_EQ(sent(enp::QCG_ACTIVATED), 1);
}

TEST_F(HostLink, TakeOfAnAnimationForHost11WritesTheAnimationAndTheStill) {
    create(11);
    makeJob(1);
    CJobAction* line = FirstLayoutLine(job->head);
    // Type 4 makes the page an animation, which this host type gets as a file of its own beside
    // the still in the block.
    SetPageEventType(line, 4);
    ASSERT_EQ(EngineEntries().getEventType ? EngineEntries().getEventType(line->m_mainBlock) : -1, 4);
    static std::vector<std::string> renders;
    renders.clear();
    g_hostLinkSeams.renderTitle = [](CJobAction*, const char* path, int variant, bool) {
        renders.push_back(std::string(path) + "#" + std::to_string(variant));
        std::ofstream(path, std::ios::binary) << "still";
    };
    const char names[] = "C:\\titles\\Opener.QCG";
    SetReceivedFileList(names, sizeof names - 1);
    EXPECT_EQ(frame->PublishToHost(1), 1);
    ASSERT_EQ(renders.size(), 2u);
    // The animation goes beside the received name with its extension changed. The still goes to a
    // temporary file, which is then read back into the block.
    EXPECT_EQ(renders[0], "C:\\titles\\Opener.KAF#1");
    EXPECT_NE(renders[1].find("TMP.KSF#1"), std::string::npos);
    EXPECT_EQ(sent(enp::QCG_TAKE), 1);
    // Checked by index: the take is the second message the host gets. The size is tested first, so
    // a missing message fails here and doesn't read past the end.
    EXPECT_EQ(host.got.size() >= 2 ? host.got[1].second : -1, 1);  // QCG_TAKE with 1
    EXPECT_STREQ(frame->ReceivedFileName(0), "C:\\titles\\Opener.QCG");  // the list stays
    EXPECT_EQ(word(host.block, 92 + 12 * 1 + 4), 0u);
    // The first entry gives the record's offset, and the rendered length is at 28 in it: 5 for the
    // word "still".
    EXPECT_EQ(word(host.block, word(host.block, 92) + 28), 5u);  // the still read back
    EXPECT_EQ(EngineEntries().getEventType(line->m_mainBlock), 4);  // an animation again
}

TEST_F(HostLink, Host20ConvertsTheStillIntoATgaFile) {
    create(20);
    makeJob(1);
    const std::string tga = (dir.path() / "Lower.TGA").string();
    const std::string name = (dir.path() / "Lower.QCG").string();
    // The line's own name from makeJob would be used first, so it is emptied to let the received
    // name in.
    FirstLayoutLine(job->head)->m_sourceName1[0] = 0;  // takes the received name
    SetReceivedFileList(name.c_str(), name.size());
    g_hostLinkSeams.renderTitle = [](CJobAction*, const char* path, int, bool) {
        // A 2 x 1 still page image: a colour each, coded as new colours.
        std::vector<uint8_t> f(50, 0);
        // A 50-byte header for a picture of 2 by 1. One byte and two colours of 4 bytes, lowest
        // byte first, make a file of 59 bytes.
        f[0] = 0xEF, f[1] = 0xBD, f[2] = 200, f[8] = 2, f[10] = 1, f[12] = f[13] = 0xFF;
        f.push_back(0xFF);
        for (uint32_t c : {0xFF112233u, 0xFF445566u})
            for (int k = 0; k < 4; ++k) f.push_back(uint8_t(c >> (8 * k)));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
    };
    EXPECT_EQ(frame->PublishToHost(0), 1);
    // The file takes the received name with its extension changed to TGA. Only its existence is
    // checked here, not its pixels.
    EXPECT_TRUE(std::filesystem::exists(tga));
    EXPECT_EQ(std::string(FirstLayoutLine(job->head)->m_sourceName1), name);
}

TEST_F(HostLink, ReceivedMessagesAreTracedByName) {
    create(10);
    theAppState.m_bTrace = 1;
    StartTraceLog();
    notify(enp::HNX_HANDLE, int32_t(intptr_t(host.hwnd)));
    notify(0x12345, -7);
    notify(enp::QCG_TAKE, 3);  // traced only
    // Switched off before the log is read, so nothing more is added while the text is compared.
    theAppState.m_bTrace = 0;
    std::ifstream log(TraceLogPath());
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    char handle[80];
    std::snprintf(handle, sizeof handle, "R HNX_HANDLE wp=2 lp=%d\n", int(intptr_t(host.hwnd)));
    EXPECT_NE(text.find(handle), std::string::npos) << text;
    // Codes without a name are traced as well, with both numbers in decimal: 0x12345 is 74565.
    EXPECT_NE(text.find("R UNRECOGNIZED wp=74565 lp=-7\n"), std::string::npos);
    EXPECT_NE(text.find("R QCG_TAKE wp=512 lp=3\n"), std::string::npos);
    EXPECT_NE(text.find("S QCG_HANDLE\n"), std::string::npos);  // host type 10 answers
    // The answer with the frame's handle may still be on its way, so the queue is pumped before
    // the host's record is read.
    pump();
    ASSERT_GE(sent(enp::QCG_HANDLE), 1);
    EXPECT_EQ(host.got.back().second, LPARAM(frame->m_hWnd));
}

// The engine's quick edit put inside a window of the host's (the real engine's export).
TEST_F(HostLink, InPlaceEditingPutsTheQuickEditInsideTheHostsWindow) {
    create(9);
    // The quick edit's template holds the program's button control.
    HMODULE pushkit = LoadLibraryA("pushkit.dll");
    ASSERT_NE(pushkit, nullptr);
    auto reg = reinterpret_cast<int(WINAPI*)(uint32_t)>(GetProcAddress(pushkit, "CCBtnRegister"));
    ASSERT_NE(reg, nullptr);
    // Windows can't create a dialog that holds a control of an unknown class, so the button class
    // has to be registered before the message is sent.
    reg(kPushkitVersion);
    HWND inside = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, host.hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(inside, nullptr);
    // Puts the real function in the seam, which SetUp left at its default.
    g_hostLinkSeams.createInPlaceQuickEdit = CreateInPlaceQuickEdit;
    // Window handles fit into 32 bits on 64-bit Windows too, so the handle survives the way
    // through the message argument.
    HWND dialog = reinterpret_cast<HWND>(notify(enp::EDITOR_INPLACE, int32_t(intptr_t(inside))));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetParent(dialog), inside);
    EXPECT_TRUE(GetWindowLongPtrA(dialog, GWL_STYLE) & WS_CHILD);
    // The style bit is read directly, because IsWindowVisible also asks the parents and would say
    // no under the hidden host.
    EXPECT_TRUE(GetWindowLongPtrA(dialog, GWL_STYLE) & WS_VISIBLE);  // shown (the host itself is hidden here)
    EXPECT_NE(GetDlgItem(dialog, 1221), nullptr);  // the quick edit's template list
    DestroyWindow(dialog);
    // A handle that is no window gets no dialog.
    EXPECT_EQ(notify(enp::EDITOR_INPLACE, 0x7FFF0), 0);
    DestroyWindow(inside);
}

TEST_F(HostLink, LoadBeforeTheEngineRunsWaitsForIt) {
    create(9);
    static bool started;
    // Set here and not only at the declaration, because a static keeps its value when the test is
    // repeated in one process.
    started = false;
    g_pfnPageEngineRuns = [] { return started ? 1 : 0; };
    g_frameHooks.startPageEngine = [](CMainFrame*) { started = true; };
    static std::vector<std::string> imported;
    imported.clear();
    g_hostLinkSeams.importQcgFile = [](CMainFrame*, const char* name, int) {
        imported.push_back(name);
        return 1;
    };
    const char names[] = "x.qcg";
    SetReceivedFileList(names, sizeof names - 1);
    notify(enp::EDITOR_LOAD_EXT, 1);
    // The load must not reach the importer yet, and it must not be lost either: the same name
    // arrives once the queue has been pumped.
    EXPECT_TRUE(imported.empty());  // deferred: the frame is shown first
    pump();                         // the activation starts the engine, the load follows
    EXPECT_TRUE(started);
    EXPECT_EQ(imported, std::vector<std::string>{"x.qcg"});
}

TEST_F(HostLink, PendingChangesOfHost5AskOnce) {
    create(5);
    g_bHostChangesPending = 1;
    // The question is answered with No, so that a save dialog doesn't hold up the test.
    TundraScriptMessageBox(TUNDRA_ID_NO);  // the save question, if one is asked
    notify(enp::HNX_ACTIVATE_QCG, 1);
    pump();
    EXPECT_EQ(g_bHostChangesPending, 0);
    // Emptied so that the last check speaks only of the second activation, which has no pending
    // changes and must not queue anything.
    g_deferredHostMessages.Clear();
    notify(enp::HNX_ACTIVATE_QCG, 1);
    pump();
    EXPECT_EQ(g_bHostChangesPending, 0);
    EXPECT_TRUE(g_deferredHostMessages.Empty());
}

TEST_F(HostLink, BackgroundModeIntoAnEmptyJobFillsOnlyThePicture) {
    create(9);
    std::vector<uint8_t> block(628 + 12, 0);
    put(block, 0, HOST_BLOCK_IN_MAGIC);
    put(block, 4, 1);
    put(block, 16, 2);
    put(block, 20, 2);
    put(block, 628, 0);  // no record: titles are not touched in background mode anyway
    const uint32_t at = uint32_t(block.size());
    // The first byte of each pixel is its number, so the pixels read 0xFF000000 to 0xFF000003 in
    // source order.
    for (int i = 0; i < 4; ++i) block.insert(block.end(), {uint8_t(i), 0, 0, 0xFF});
    put(block, 632, at);
    put(block, 636, 16);
    HostMapping m("EDITOR_NOTIFY", block);
    notify(enp::EDITOR_LOADBACKGRND, 0);
    ASSERT_EQ(g_pHostBackground.size(), 4u);
    // Pixel 2 is the first of the second source row, so finding it at index 0 shows that the
    // bottom row comes first.
    EXPECT_EQ(g_pHostBackground[0], 0xFF000002u);  // 32-bit, host type 9: bottom row first
    // The job started empty, so an event had to be made to give the background a line. It has no
    // page.
    ASSERT_EQ(JobCountEvents(), 1);
    EXPECT_EQ(g_hookLine, FirstLayoutLine(JobFindEventById(1)));
    EXPECT_EQ(FirstLayoutLine(JobFindEventById(1))->m_mainBlock, nullptr);
    EXPECT_EQ(sent(enp::QCG_ACTIVATED), 0);
}

// The fake host in a process of its own: its block, its window and an address of
// its own as argument reach the frame through the window system.
TEST_F(HostLink, ASeparateHostHandsTitlesOverAndTakesThemBack) {
    create(9);
    g_hostLinkSeams.renderTitle = [](CJobAction*, const char* path, int, bool) {
        std::ofstream(path, std::ios::binary) << "still";
    };
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    // The host program is looked for in the folder of the test program, so the two have to be
    // built into the same place.
    std::string program = std::filesystem::path(exe).parent_path().append("titledesk_fake_host.exe").string();
    char command[512];
    // The frame's window goes over as a hexadecimal number, which the host reads with base 16.
    std::snprintf(command, sizeof command, "\"%s\" %llx", program.c_str(),
                  (unsigned long long)(uintptr_t)frame->m_hWnd);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    const DWORD start = GetTickCount();
    for (;;) {
        // The host sends messages to the frame and waits for the replies, so this thread has to
        // keep serving its queue. Waiting for the process alone would hold up both until the
        // host's sends time out.
        const DWORD w = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 500, QS_ALLINPUT);
        if (w == WAIT_OBJECT_0) break;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        // Gives up after a minute. The difference of the two unsigned tick counts stays right even
        // if the counter wraps in between.
        ASSERT_LT(GetTickCount() - start, 60000u);
    }
    // Starts at a value other than 0, so a failed query can't be taken for success.
    DWORD code = 1000;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(code, 0u) << "the fake host's first failed check";
    CJobAction* first = FirstLayoutLine(JobFindEventById(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_reserved1, 0x4A4B);
    EXPECT_STREQ(static_cast<const char*>(first->m_pageName), "host!");
    EXPECT_EQ(FirstLayoutLine(JobFindEventById(2))->m_mainBlock, nullptr);  // its record ran past the end
    ASSERT_EQ(g_pHostBackground.size(), 4u);  // the block's picture; the argument was never read
}

TEST_F(HostLink, EffectTimingSendsAChangedDurationThenThePosition) {
    create(9);
    frame->m_hHostParentWindow = host.hwnd;
    // SetUp doesn't reset these values, so the test sets them at the start and clears them at the
    // end.
    g_hostBackground = HostBackgroundValues{};
    g_hostBackground.clipDuration = 125.0;
    g_hostBackground.position = -1.0;
    ReportEffectTimingToHost();
    ReportEffectTimingToHost();  // the same duration again: only the position
    g_hostBackground.position = 40.0;
    ReportEffectTimingToHost();
    // The duration of 125 is sent once and not repeated while it stays the same. The position goes
    // out on each of the three calls, and -1 is sent as 1.
    const std::vector<std::pair<uint32_t, LPARAM>> expected = {
        {enp::QCG_CLIP_DURATION, 125}, {enp::QCG_GETBACKGROUND, 1}, {enp::QCG_GETBACKGROUND, 1},
        {enp::QCG_GETBACKGROUND, 40}};
    EXPECT_EQ(host.got, expected);
    g_hostBackground = HostBackgroundValues{};
}

// ---------------------------------------------------------------- title file import

namespace {

// A title file: the header (".QCG" only), the record, the page part with the blocks
// asked for, and a packed DIB of imageSize bytes.
struct TitleFileShape {
    bool qcg = true;
    uint32_t speed = 0;
    std::string text, third;
    size_t imageSize = 48;
};
// The layout is that of titleRecord with a picture behind the page part. A qcg file has the
// 144-byte header in front, a cgr file starts with the record. The page has the full length of a
// page record, because the importer asks for no less.
std::vector<uint8_t> titleFileBytes(const TitleFileShape& s) {
    std::vector<uint8_t> part(HOST_PAGE_RECORD_BYTES, 0x5A);
    uint32_t flags = 0;
    auto block = [&](const std::string& b) {
        part.insert(part.end(), b.begin(), b.end());
        // Appended behind the block, which is why the blocks can be taken off only from the end:
        // third first, then text.
        put(part, part.size(), uint32_t(b.size()));
    };
    // The comma keeps both steps under the if, so a block and its flag come or stay away together.
    if (!s.text.empty()) block(s.text), flags |= 2;
    if (!s.third.empty()) block(s.third), flags |= 4;
    std::vector<uint8_t> f;
    if (s.qcg) {
        f.assign(144, 0);
        put(f, 0, TITLE_FILE_MAGIC);
        put(f, 12, s.speed);
    }
    const size_t rec = f.size();
    f.resize(rec + 32, 0);
    put(f, rec, 32);
    put(f, rec + 8, flags);
    put(f, rec + 12, uint32_t(part.size()));
    put(f, rec + 20, uint32_t(s.imageSize));
    f.insert(f.end(), part.begin(), part.end());
    std::vector<uint8_t> image(s.imageSize, 0x11);
    // Says that the DIB header is 40 bytes long. Smaller images have no room for such a header and
    // keep the filler.
    if (s.imageSize >= 40) put(image, 0, 40);
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

int countOfText(const std::string& text, const std::string& part) {
    int n = 0;
    // Each search starts one character after the last match, so overlapping matches would count
    // too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string blockText(const void* block) {
    // The length comes from the heap and not from a terminating zero, so a block with a byte too
    // many or too few doesn't compare equal.
    return block ? std::string(static_cast<const char*>(block), JobHeapSize(const_cast<void*>(block))) : "<none>";
}

}  // namespace

// Keeps the addresses of everything filledLine() puts into the line, so a test can tell whether
// the import replaced a part or left it.
class TitleImport : public HostLink {
protected:
    CJobAction* line = nullptr;
    void* page = nullptr;
    void* second = nullptr;
    void* third = nullptr;
    JobBlock image = nullptr;

    // A job of one event whose layout line is filled and current.
    void filledLine(int hostType) {
        create(hostType);
        makeJob(1);
        line = FirstLayoutLine(job->head);
        ASSERT_NE(line, nullptr);
        // The old blocks make a release visible: with an empty line, a block the import forgot to
        // free couldn't be told from one that was never there.
        line->m_secondBlock = second = JobHeapAlloc(5);
        line->m_thirdBlock = third = JobHeapAlloc(7);
        line->m_image = image = JobBlockFromBytes("picture", 7);
        page = line->m_mainBlock;
        std::snprintf(line->m_sourceName1, sizeof line->m_sourceName1, "KEEP");
    }
    std::string write(const std::vector<uint8_t>& bytes, const char* name = "title.qcg") {
        const std::string path = (dir.path() / name).string();
        // An existing file is overwritten from the start. The folder lives as long as the test, so
        // cases that use the same name follow one another in it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    bool lineUnchanged() {
        // Compares addresses and not contents: a part that was freed and replaced by an equal copy
        // would normally count as changed.
        return line->m_mainBlock == page && line->m_secondBlock == second && line->m_thirdBlock == third &&
               line->m_image == image && std::string(line->m_sourceName1) == "KEEP";
    }
};

TEST_F(TitleImport, BlocksFollowTheFlags) {
    struct Case {
        const char* name;
        TitleFileShape shape;
        const char* text;
        const char* third;
        // The expected page keeps its blocks with their lengths: 13 + 4 for the text alone, (2 +
        // 4) + (3 + 4) = 13 for both, and 3 + 4 = 7 for the cgr file.
        size_t page;
    } cases[] = {
        {"text block only: full length, third released", {true, 0, "subtitle text", ""}, "subtitle text", "<none>",
         HOST_PAGE_RECORD_BYTES + 13 + 4},
        {"neither flag: both released, the whole part kept", {true, 0, "", ""}, "<none>", "<none>",
         HOST_PAGE_RECORD_BYTES},
        {"both: the last block is the third", {true, 0, "tx", "3rd"}, "tx", "3rd", HOST_PAGE_RECORD_BYTES + 13},
        {"a cgr file has no header", {false, 0, "", "cgr"}, "<none>", "cgr", HOST_PAGE_RECORD_BYTES + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filledLine(9);
        const std::string path = write(titleFileBytes(c.shape), c.shape.qcg ? "t.qcg" : "t.cgr");
        EXPECT_EQ(ImportTitleFile(frame, path.c_str(), 0, c.shape.qcg ? TitleFileKind::Qcg : TitleFileKind::Cgr), 1);
        EXPECT_EQ(blockText(line->m_secondBlock), c.text);
        EXPECT_EQ(blockText(line->m_thirdBlock), c.third);
        ASSERT_NE(line->m_mainBlock, nullptr);
        EXPECT_EQ(JobHeapSize(line->m_mainBlock), c.page);
        EXPECT_EQ(static_cast<uint8_t*>(line->m_mainBlock)[0], 0x5A);
        ASSERT_NE(line->m_image, nullptr);
        EXPECT_NE(line->m_image, image);
        EXPECT_STREQ(line->m_sourceName1, path.c_str());
        // The framework sets up once per test, so each case clears away its frame and job by hand
        // and makes a new setup. The last one is taken down by the framework.
        TearDown();
        SetUp();
    }
}

TEST_F(TitleImport, BadFilesLeaveTheLineAndStillRefresh) {
    auto withWord = [](TitleFileShape s, size_t at, uint32_t v, bool fromEnd) {
        std::vector<uint8_t> f = titleFileBytes(s);
        put(f, fromEnd ? f.size() - at : at, v);
        return f;
    };
    // Made without an image, so that the last 4 bytes of the file are the length of the third
    // block.
    TitleFileShape third{true, 0, "", "abc", 0};
    std::vector<uint8_t> wrongMagic = titleFileBytes(TitleFileShape{});
    wrongMagic[3] = 0;
    // One byte less than the record says, so the fault lies at the very end, after the page part
    // has been found good.
    std::vector<uint8_t> cutImage = titleFileBytes(TitleFileShape{});
    cutImage.resize(cutImage.size() - 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;  // empty: the path does not exist
        // Only the wrong magic is shown to the user; the other files are refused without a
        // message.
        int boxes;
    } cases[] = {
        {"a last block length of 0xFFFFFFF0", withWord(third, 4, 0xFFFFFFF0u, true), 0},
        {"a page part beyond the file", withWord(TitleFileShape{}, 144 + 12, 0x7FFFFFF0u, false), 0},
        {"a cut image", cutImage, 0},
        {"a wrong magic", wrongMagic, 1},
        {"a missing path", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filledLine(9);
        // Cleared after the frame and job are made, so the count below covers only the import.
        TundraClearMessageLog();
        host.got.clear();
        const std::string path = c.file.empty() ? (dir.path() / "none.qcg").string() : write(c.file);
        EXPECT_EQ(ImportQcgTitleFile(frame, path.c_str(), 0), 0);
        // The checks on the file come before the first change to the line, so a refused file can't
        // leave it half replaced.
        EXPECT_TRUE(lineUnchanged());
        ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), c.boxes);
        if (c.boxes) {
            char title[64] = {}, text[128] = {};
            TundraMessageLog(0, title, sizeof title, text, sizeof text);
            EXPECT_STREQ(title, "Ruv");
            EXPECT_STREQ(text, "Invalid QCG File");
        }
        EXPECT_EQ(engineCalls(997, 0), 1);  // the refresh of the line runs all the same
        EXPECT_EQ(engineCalls(999, 1), 1);
        EXPECT_EQ(sent(enp::QCG_ACTIVATED), 1);
        TearDown();
        SetUp();
    }
}

// With the replace mode on, a good file leaves one event of three and the engine reloads with -3.
// A bad one is refused before any event goes, and the reload is -2. Host type 12 keeps its events
// and has neither reload.
TEST_F(TitleImport, ReplaceChecksTheFileBeforeTheJobGoes) {
    struct Case {
        const char* name;
        int host;
        bool good;
        int events;     // left in the job
        LPARAM reload;  // the engine's 997 argument, 0 none
    } cases[] = {
        {"a good file replaces the job", 9, true, 1, -3},
        {"a bad file keeps the job", 9, false, 3, -2},
        {"host type 12 keeps the events", 12, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filledLine(c.host);
        for (int id : {2, 3}) JobPutEvent("", id, 4);
        std::vector<uint8_t> bytes = titleFileBytes(TitleFileShape{});
        // 100 bytes are fewer than the 144 of the file header, so the file is refused at the first
        // check.
        if (!c.good) bytes.resize(100);
        const std::string path = write(bytes);
        ImportQcgTitleFile(frame, path.c_str(), 1);
        int events = 0;
        for (CJobEvent* e = job->head; e; e = e->m_next) ++events;
        EXPECT_EQ(events, c.events);
        // 0 in the table means that neither of the two reloads may be sent, so both are counted in
        // that case.
        if (c.reload) EXPECT_EQ(engineCalls(997, c.reload), 1);
        else EXPECT_EQ(engineCalls(997, -3) + engineCalls(997, -2), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(TitleImport, NewTitleFlagAndActivationNotice) {
    filledLine(9);
    theAppState.m_bTrace = 1;
    StartTraceLog();
    g_bNewTitle = 1;
    struct Case {
        bool qcg;
        int32_t newTitle;  // the host-title flag after the import
    } cases[] = {{false, 1}, {true, 0}};  // a CGR leaves the flag, a QCG clears it
    // The order matters: the cgr file has to come first, because the qcg import clears the flag
    // and a later cgr import would find it at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qcg);
        host.got.clear();
        const std::string path = write(titleFileBytes(TitleFileShape{c.qcg}), c.qcg ? "a.qcg" : "a.cgr");
        ImportTitleFile(frame, path.c_str(), 0, c.qcg ? TitleFileKind::Qcg : TitleFileKind::Cgr);
        EXPECT_EQ(g_bNewTitle, c.newTitle);
        EXPECT_EQ(sent(enp::QCG_ACTIVATED), 1);
    }
    theAppState.m_bTrace = 0;
    std::ifstream log(TraceLogPath());
    const std::string traced((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Both imports tell the host, and the trace shows it once for each.
    EXPECT_EQ(countOfText(traced, "S QCG_ACTIVATED 0L\n"), 2);
}

// ---------------------------------------------------------------- text export

namespace {

std::string fileText(const std::filesystem::path& p) {
    // Opened as binary, so the line ends stay as written and can be counted as pairs of
    // characters.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(HostLink, TextExportWritesTheChosenPathByVariant) {
    create(9);
    makeJob(2);
    g_pfnPageEngineRuns = nullptr;  // no engine to give page texts: every record is empty
    // Through the menu's commands, as the frame's command switch hands them on.
    InstallTextExports();
    struct Case {
        UINT command;
        const char* chosen;
        const char* written;
        int headers;
    } cases[] = {
        {115, "notes.doc", "notes.txt", 2},  // sequencer text: a header block per event
        {171, "Notes", "notes.txt", 0},      // subtitle text: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const std::filesystem::path chosen = dir.path() / c.chosen, written = dir.path() / c.written;
        // Both cases end up at notes.txt, so without this the file of the first would satisfy the
        // second.
        std::filesystem::remove(written);
        // Gives the file dialog its answer beforehand, so the command runs to its end without a
        // user.
        TundraScriptImageDialog(chosen.string().c_str());
        frame->SendMessage(WM_COMMAND, c.command, 0);
        ASSERT_TRUE(std::filesystem::exists(written));
        const std::string text = fileText(written);
        // Two events give two header blocks in the sequencer text and none in the subtitle text.
        EXPECT_EQ(countOf(text, "%% Created     : "), c.headers);
        // Each header block takes five line ends and each of the two layout lines one: 2 * 5 + 2 =
        // 12 for the sequencer text, and 2 for the subtitle text.
        EXPECT_EQ(countOf(text, "\r\n"), c.headers * 5 + 2);  // one record per layout line
        // The progress window has to be gone after the export, since the pointer to it is global.
        EXPECT_EQ(g_pProgressDlg, nullptr);
    }
}

TEST_F(HostLink, TextExportFailureKeepsTheOldFileAndSaysSo) {
    create(9);
    makeJob(1);
    g_pfnPageEngineRuns = nullptr;
    const std::filesystem::path target = dir.path() / "roll.txt";
    std::ofstream(target, std::ios::binary) << "old contents\r\n";
    g_pfnWriteSubtitleTextBytes = [](const char*, const void*, size_t) { return false; };  // a full disk
    TundraClearMessageLog();
    TundraScriptImageDialog(target.string().c_str());
    ExportSubtitleText(frame, 0);
    // Put back at once, so the second half of the test uses the real way of writing.
    g_pfnWriteSubtitleTextBytes = nullptr;
    // The old contents survive because a failed write doesn't touch the chosen file.
    EXPECT_EQ(fileText(target), "old contents\r\n");
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 2);  // the save dialog, then the box
    char text[600] = {};
    TundraMessageLog(1, nullptr, 0, text, sizeof text);
    std::string written = target.string();  // the path rule lower-cases it
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // outside ASCII can have.
    for (char& ch : written) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(text, "Unable to write " + written + ".");
    // The platform's own road: a folder in the way of the rename.
    const std::filesystem::path folder = dir.path() / "taken.txt";
    // A folder with the chosen name lets the new file be written beside it but makes the rename
    // onto that name fail.
    std::filesystem::create_directory(folder);
    TundraClearMessageLog();
    TundraScriptImageDialog(folder.string().c_str());
    ExportSubtitleText(frame, 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 2);
    // The half-finished file is removed after the failure, so nothing is left beside the target.
    EXPECT_FALSE(std::filesystem::exists(folder.string() + ".new"));
}
