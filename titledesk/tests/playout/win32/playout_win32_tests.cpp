// RunJob through the program's seam: the timer layer's manual clock delivers the
// keys, GPI inputs and window messages of the waits, the simulated video processor
// logs its calls, the multimedia commands go to the system and their errors to the
// toolkit's box, and the monitors are child windows of a stand-in channel bar.
#include <windows.h>

#include <fstream>

#include "playout/win32/playout_win32.h"
#include "window_playout_host.h"
#include "tkl32.h"
#include "tundra32.h"
#include "jobfile/win32/image_mgr.h"
#include <mmsystem.h>
#include "td_testsupport.h"
#include "../playout_fixture.h"

// The video processor's session and call log (apart, as its header declares the
// request in its own form).
void JrxSessionStart();
void JrxSessionStop();
void JrxClearCalls();
// Counts the log entries in which all three values match. The tests rely on the last one: 1, 100,
// 0 and 1, 100, 1 are counted apart.
int JrxCalls(int32_t op, int64_t arg, int64_t data);

namespace {

// Runs jobs against the Win32 host with a job, windows and clock of its own. Much of the state is
// global (host, run flags, time source, timer layer, environment), so SetUp puts it in a known
// state and TearDown undoes it before the members go.
class Win32Playout : public ::testing::Test {
protected:
    td_test::TempDir dir;
    PlayoutJobHost h;
    WindowPlayoutHost w;
    HWND bar = nullptr;

    void SetUp() override
    {
        PlayoutInstallHost(&w);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // TD_WORK_DIR points to its folder.
        std::ofstream(dir.file("velmor.ini")) << "[Configuration]\n";
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        JrxSessionStart();
        TklTestReset();
        // This has to follow the reset; tests that reset between passes switch the manual clock on
        // again too.
        TklTestManualClock(1);
        TundraScriptMessageBox(1);
        TundraClearMessageLog();
        EngineSends().clear();
        g_onlineMode = g_armed = g_runStop = 0;
        ClearSetupCache();
        TimecodeSetFrameRate(30);
        h.mode = 1;
        h.version = 1000;
        bar = CreateWindowA("STATIC", "bar", 0, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        // Text finds these controls by id through GetDlgItem, which looks at direct children, so
        // the bar must be their parent. Each group of three has one control per channel.
        for (int id : {11007, 11008, 11009, 21039, 21040, 21041})
            CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, bar, HMENU(intptr_t(id)), nullptr, nullptr);
        w.channelBar = bar;
    }
    void TearDown() override
    {
        CloseRunLog();
        // The pointer is null if a test did not arm or has already deleted its source; deleting
        // null does nothing.
        delete g_runTimeSource;
        g_runTimeSource = nullptr;
        g_onlineMode = g_armed = g_runStop = 0;
        DestroyWindow(bar);
        TklTestReset();
        TundraScriptMessageBox(0);
        JrxSessionStop();
        _putenv_s("TD_WORK_DIR", "");
        // The host is a member of this fixture, so it is uninstalled before it is destroyed.
        PlayoutInstallHost(nullptr);
    }
    CJobEvent* AddEvent(int lines, int trigger)
    {
        CJobEvent* last = h.head;
        while (last && last->m_next)
            last = last->m_next;
        CJobEvent* e = new CJobEvent(last ? last->m_id + 1 : 1, 0);
        (last ? last->m_next : h.head) = e;
        // A new event already has its header and one page line, so counting starts at 1: for 3
        // lines the loop adds two.
        for (int i = 1; i < lines; ++i) {
            CJobAction* prev = e->LastLine();
            prev->m_next = CreateJobAction(e, prev->m_lineNumber + 1, e->m_id, 14);
        }
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            a->m_sendHook = EngineHook;
        static_cast<CValueCell*>(e->m_firstLine->FindCell(23))->m_value = trigger;
        return e;
    }
    // Allocates the time source without freeing an earlier one, so a test that arms again must
    // first delete the old source.
    void Arm()
    {
        g_onlineMode = g_armed = 1;
        g_runTimeSource = new CReaderTimeSource();
    }
    int Takes() const
    {
        int n = 0;
        for (const EngineSend& s : EngineSends())
            n += s.id == kEngineTake;
        return n;
    }
    static std::string Text(HWND parent, int id)
    {
        char t[260] = "";
        GetWindowTextA(GetDlgItem(parent, id), t, sizeof t);
        return t;
    }
};

TEST_F(Win32Playout, ManualAndGpiWaitsReleasedThroughTheTimerLayer)
{
    struct Case { const char* what; int trigger; bool key; int32_t mask; int releases; } cases[] = {
        {"space releases a Manual wait", kTriggerManual, true, TKL_KEYS, 1},
        {"a GPI input releases a GPI wait", kTriggerGpi, false, TKL_KEYS | TKL_GPI, 0},
    };
    for (const Case& c : cases) {
        FakePanel panel;
        panel.currentTrigger = c.trigger;
        CJobEvent* e = AddEvent(2, c.trigger);   // one wait, before the second line
        Arm();
        EngineSends().clear();
        JrxClearCalls();
        // RunJob returns only when the run is over, so the input is scheduled beforehand. It
        // arrives at tick 3 during the wait, which is why the timecode field ends at 00:00:00:03.
        if (c.key)
            TklTestKeyAt(3, VK_SPACE);
        else
            TklTestGpiAt(3);
        CJobRunPanel::RunJob(e->m_firstLine, 3);
        EXPECT_EQ(Takes(), 2) << c.what;
        EXPECT_EQ(JrxCalls(1, 100, 0), c.releases) << c.what;
        // The wait's time fields came from the reader's ticks.
        EXPECT_EQ(panel.fields[kPanelTimecode], "00:00:00:03") << c.what;
        // Searches the timer layer's log for a call of ordinal 1 with the expected mask: a Manual
        // wait listens to keys alone, a GPI wait to keys and GPI inputs.
        bool waited = false;
        for (int i = 0; i < TklTestCallCount(); ++i) {
            TklCallRecord r;
            TklTestCall(i, &r);
            waited = waited || (r.ordinal == 1 && r.args[1] == c.mask);
        }
        EXPECT_TRUE(waited) << c.what;
        delete g_runTimeSource;
        g_runTimeSource = nullptr;
        TklTestReset();
        TklTestManualClock(1);
    }
}

TEST_F(Win32Playout, EscStopsTheRunAndTheProcessor)
{
    FakePanel panel;
    CJobEvent* e = AddEvent(3, kTriggerManual);
    Arm();
    TklTestKeyAt(2, VK_ESCAPE);
    CJobRunPanel::RunJob(e->m_firstLine, 3);
    // The first line is taken at once and Esc arrives in the wait before the second, so one of
    // three lines goes out. The processor gets data 1 here, where a release by the space bar gives
    // 0.
    EXPECT_EQ(Takes(), 1);
    EXPECT_EQ(JrxCalls(1, 100, 1), 1);
    EXPECT_EQ(g_runStop, 1);
}

// The message owns the panel passed in its lParam and deletes it, so the sender must not. This
// happens while RunJob is still waiting.
LRESULT CALLBACK ClosingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_APP + 1) {
        delete reinterpret_cast<FakePanel*>(lp);
        return 0;
    }
    // Creation messages must reach the default procedure as well, or CreateWindowA would fail.
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(Win32Playout, PanelClosedByAMessageDuringTimedAndGpiWaits)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ClosingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PlayoutClosingWindow";
    RegisterClassA(&wc);
    HWND closer = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    JobDb().timecodeOffset = uint32_t(TimecodeParse("00:00:02:00"));
    for (int trigger : {kTriggerTimed, kTriggerGpi}) {
        FakePanel* panel = new FakePanel;
        CJobEvent* e = AddEvent(3, trigger);
        Arm();
        EngineSends().clear();
        TklTestPostAt(2, closer, WM_APP + 1, 0, reinterpret_cast<LPARAM>(panel));
        // Started with 5, the run waits before its first line, unlike the runs with 3. The panel
        // is gone at tick 2, so no line is taken, and RunJob must not touch the freed panel after
        // the wait.
        CJobRunPanel::RunJob(e->m_firstLine, 5);
        EXPECT_EQ(g_jobRunPanel, nullptr) << trigger;
        EXPECT_EQ(Takes(), 0) << trigger;
        delete g_runTimeSource;
        g_runTimeSource = nullptr;
        TklTestReset();
        TklTestManualClock(1);
    }
    // The offset lives in the shared job data, so it would carry over into later tests.
    JobDb().timecodeOffset = 0;
    DestroyWindow(closer);
}

TEST_F(Win32Playout, CommentsReachTheMultimediaCommands)
{
    CJobEvent* e = AddEvent(1, kTriggerManual);
    CJobAction* comment = CreateJobAction(e, 2, e->m_id, 10);
    e->m_firstLine->m_next = comment;
    CCommentCell* cell = static_cast<CCommentCell*>(comment->FindCell(12));
    // The prefix is accepted in either case, and what follows it goes to the system as the
    // command. A valid command leaves the message log empty; the bad one below adds one box.
    snprintf(cell->m_text, sizeof cell->m_text, "mcistring=sysinfo all quantity");
    CJobRunPanel::RunJob(comment, 3);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);
    snprintf(cell->m_text, sizeof cell->m_text, "MCISTRING=nonsense");
    CJobRunPanel::RunJob(comment, 3);
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[260], text[260];
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    char expected[260] = "";
    // Sending the same bad command here gets the expected wording from the system itself, so the
    // check does not depend on the language of Windows.
    mciGetErrorStringA(mciSendStringA("nonsense", nullptr, 0, nullptr), expected, sizeof expected);
    EXPECT_STREQ(text, expected);
    EXPECT_STREQ(title, h.product.c_str());
}

TEST_F(Win32Playout, LiveTakeShowsTheLineOnItsChannelsMonitor)
{
    CJobEvent* e = AddEvent(2, kTriggerManual);
    CJobAction* line = e->m_firstLine->m_next;
    static_cast<CValueCell*>(line->FindCell(26))->m_value = 2;
    w.currentChannel = 1;
    CJobRunPanel::RunJob(line, 3);
    // Cell 26 holds 2, so the second control of each group shows the line, while the first stays
    // blank.
    EXPECT_EQ(Text(bar, 11008), "00001  ");
    EXPECT_EQ(Text(bar, 21040), "00001  ");
    EXPECT_EQ(Text(bar, 11007), "");
    EXPECT_EQ(JrxCalls(24, 0, 0), 1);
}

}  // namespace
