// RunJob: takes by run mode and trigger, the requests they send, monitors, comments,
// cycling, the run log, and calls whose run panel goes away during a wait.
#include <fstream>
#include <sstream>

#include "playout_fixture.h"
#include "td_testsupport.h"
#include "job/host_table.h"
#include "job/job_effects.h"

namespace {

// Opened in binary so that the log's line ends reach the comparison unchanged. A missing file
// gives an empty string, which then fails the comparison in the test.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

const std::vector<std::pair<int32_t, int32_t>> kSpace = {{kWaitTick, 1}, {kWaitKeys, 0x20}};
const std::vector<std::pair<int32_t, int32_t>> kEsc = {{kWaitTick, 1}, {kWaitKeys, 0x1B}};

}  // namespace

// Adds a folder for the run log and an armed state to the playout fixture. RunJob runs to its end
// within the call, so a test sets up its panel, clock, wait scripts and hooks beforehand.
class RunJob : public PlayoutTest {
protected:
    td_test::TempDir dir;
    void SetUp() override
    {
        PlayoutTest::SetUp();
        p.onlineDir = (dir.path() / "ONLINE").string();
    }
    // Built from p.time as it is at the moment of the call. A test that moves the time gets the
    // name a new log would have, not that of the log already open.
    std::string LogPath() const
    {
        char folder[300], name[400];
        RunLogFolder(folder, sizeof folder, p.onlineDir.c_str());
        RunLogFileName(name, sizeof name, folder, p.time);
        return name;
    }
    // The lines taken, in order, by their line keys.
    std::vector<CJobAction*> Taken() const
    {
        std::vector<CJobAction*> r;
        // Only a take with a request names a line, so the live takes of modes 0 and 2 would not
        // appear here. The key is turned back into the line's pointer for comparison.
        for (const EngineSend& s : EngineSends())
            if (s.id == kEngineTake && s.hasRequest)
                r.push_back(JobLineFromKey(uint32_t(s.Word(CgTakeRequest::kLineKey))));
        return r;
    }
    // An armed run panel over a real run clock (the recording timer layer).
    void Arm(FakePanel& panel)
    {
        g_onlineMode = g_armed = 1;
        // Some tests arm more than once, so the old clock goes first; deleting null does nothing.
        // The new clock looks at p when it is made, so p.reader and p.tick must be set before
        // arming.
        delete g_runTimeSource;
        g_runTimeSource = new CReaderTimeSource();
        (void)panel;
    }
};

TEST_F(RunJob, LiveTakeOfALayoutLineOnChannel2)
{
    AddEvent(1);
    AddEvent(1);
    CJobEvent* e3 = AddEvent(2);
    CJobAction* line = Line(e3, 2);
    // Cell 26 holds channels as bits: 2 is channel 2 and so monitor 11008, while 4 would be
    // channel 3.
    SetCell(line, 26, 2);
    SetCell(line, 2, 1);
    SetCell(line, 3, 100);
    line->m_image = h.BlockAlloc(64);
    p.trace = true;
    h.onlineName = "C:\\JOB\\ONLINE\\02001.KSF";
    p.currentChannel = 1;   // the channel bar stands on channel 2

    CJobRunPanel::RunJob(line, 3);

    ASSERT_EQ(Ids(), (std::vector<int>{997, 992}));
    EXPECT_TRUE(EngineSends()[0].viaHook);
    const EngineSend& take = EngineSends()[1];
    EXPECT_EQ(take.Word(CgTakeRequest::kKind), 0x8000);
    EXPECT_EQ(uint32_t(take.Word(CgTakeRequest::kLineKey)), line->m_lineKey);
    EXPECT_EQ(take.Word(kRequestChannels), 2);
    EXPECT_EQ(take.Word(CgTakeRequest::kVariant), 4);
    EXPECT_EQ(take.Word(CgTakeRequest::kEffectClass), JobEffectTransitionCode(1));
    // Channel 2's program monitor shows the thumbnail with the caption; channel 1's
    // is untouched.
    EXPECT_NE(p.pictures[11008], nullptr);
    EXPECT_EQ(p.captions[11008], "02001  ");
    EXPECT_EQ(p.pictures.count(11007), 0u);
    EXPECT_EQ(p.JrxCount(24, 0, 0), 1);   // no logo insert
    // The run log: the time, the job number and the on-line path; closed at the end.
    EXPECT_FALSE(RunLogOpen());
    EXPECT_EQ(ReadFile(LogPath()), "14:05:09 02001 C:\\JOB\\ONLINE\\02001.KSF\r\n");
    EXPECT_EQ(h.cursors, (std::vector<bool>{true, false}));
    EXPECT_GE(h.strip.rebuilds, 1);
}

TEST_F(RunJob, TwoTakesInOneSecondLeaveTwoLogLines)
{
    CJobEvent* e = AddEvent(2);
    p.trace = true;
    h.onlineName = "A.KSF";
    CJobRunPanel::RunJob(Line(e, 2), 3);
    h.onlineName = "B.KSF";
    // The first call closed the log at its end. The name is the same because p.time has not moved,
    // so this call must append to the file and not overwrite it.
    CJobRunPanel::RunJob(Line(e, 3), 3);
    EXPECT_EQ(ReadFile(LogPath()), "14:05:09 00001 A.KSF\r\n14:05:09 00002 B.KSF\r\n");
}

TEST_F(RunJob, ARunOnAHeaderLeavesTheLogOpenForTheNextCall)
{
    CJobEvent* e = AddEvent(2);
    p.trace = true;
    g_onlineMode = 1;
    h.onlineName = "A.KSF";
    // On-line, a run on the header takes both lines, hence two A.KSF entries from one call.
    CJobRunPanel::RunJob(e->m_firstLine, 3);
    EXPECT_TRUE(RunLogOpen());
    const std::string first = LogPath();
    // Later calls append to the same file, whatever the time.
    p.time.second = 30;
    h.onlineName = "B.KSF";
    // A run on a single line closes the log that the header run left open. Its entry carries
    // 14:05:30 but stands in the first file, and no file is made for the new time.
    CJobRunPanel::RunJob(Line(e, 3), 3);
    EXPECT_FALSE(RunLogOpen());
    EXPECT_EQ(ReadFile(first),
              "14:05:09 00001 A.KSF\r\n14:05:09 00002 A.KSF\r\n14:05:30 00002 B.KSF\r\n");
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(RunJob, ModesAndSourcesOfTheTake)
{
    CJobEvent* e = AddEvent(1);
    CJobAction* line = Line(e, 2);
    SetCell(line, 26, 4);
    SetCell(line, 22, 0);
    SetCell(line, 5, 9);
    h.onlineName = "C:\\ON\\1.KSF";
    // The channels come from cell 26 and the size from cell 5. Live requests have kind 0x8000 and
    // no path; on-line ones have kind 5 and a handle to the path. The rows without a request read
    // 0 because the recorder zeroes its copy.
    struct Case { const char* what; int online, mode; bool request; int32_t kind, channels, size; const char* path; }
    cases[] = {
        {"live, mode 3", 0, 3, true, 0x8000, 4, 9, ""},
        {"live, cut take: no transition fields", 0, 8, true, 0x8000, 0, 0, ""},
        {"live, mode 0: no request", 0, 0, false, 0, 0, 0, ""},
        {"live, mode 2: no request", 0, 2, false, 0, 0, 0, ""},
        {"on-line, cut take: the line's values", 1, 8, true, 5, 4, 9, "C:\\ON\\1.KSF"},
        {"on-line, mode 3", 1, 3, true, 5, 4, 9, "C:\\ON\\1.KSF"},
    };
    for (const Case& c : cases) {
        EngineSends().clear();
        g_onlineMode = c.online;
        CJobRunPanel::RunJob(line, c.mode);
        const auto takes = Sends(992);
        ASSERT_EQ(takes.size(), 1u) << c.what;
        EXPECT_EQ(takes[0].hasRequest, c.request) << c.what;
        EXPECT_EQ(takes[0].Word(CgTakeRequest::kKind), c.kind) << c.what;
        EXPECT_EQ(takes[0].Word(kRequestChannels), c.channels) << c.what;
        EXPECT_EQ(takes[0].Word(CgTakeRequest::kSize), c.size) << c.what;
        EXPECT_EQ(takes[0].sourcePath, c.path) << c.what;
    }
}

TEST_F(RunJob, NoLineTakesTheEnginesPage)
{
    CJobRunPanel::RunJob(nullptr, 3);
    ASSERT_EQ(Ids(), (std::vector<int>{997, 992}));
    EXPECT_FALSE(EngineSends()[1].hasRequest);
    // There is no line whose hook could carry the commands, so they go through the job host.
    EXPECT_FALSE(EngineSends()[1].viaHook);
    EngineSends().clear();
    h.mode = 0;
    CJobRunPanel::RunJob(nullptr, 3);
    EXPECT_EQ(Ids(), (std::vector<int>{992}));
}

TEST_F(RunJob, HeaderLinePlaysEveryLineOnlineOnlyTheFirstLive)
{
    CJobEvent* e = AddEvent(3);
    // A comment between the lines plays too (it sends no take).
    CJobAction* comment = CreateJobAction(e, 5, e->m_id, 10);
    Line(e, 4)->m_next = comment;
    comment->m_sendHook = EngineHook;
    CJobRunPanel::RunJob(e->m_firstLine, 3);
    EXPECT_EQ(Taken(), (std::vector<CJobAction*>{Line(e, 2)}));
    EngineSends().clear();
    g_onlineMode = 1;
    CJobRunPanel::RunJob(e->m_firstLine, 3);
    EXPECT_EQ(Taken(), (std::vector<CJobAction*>{Line(e, 2), Line(e, 3), Line(e, 4)}));
    // In the CG editor, unarmed, a live take returns at once after its monitor.
    g_onlineMode = 0;
    h.mode = 0;
    EngineSends().clear();
    CJobRunPanel::RunJob(Line(e, 3), 3);
    EXPECT_EQ(Ids(), (std::vector<int>{992}));
    EXPECT_EQ(p.captions[11007], "00002  ");
}

TEST_F(RunJob, ArmedModeThreeWaitsOnlyForLaterLines)
{
    FakePanel panel;
    CJobEvent* e = AddEvent(3, 14, kTriggerManual);
    Arm(panel);
    h.version = 5200;
    p.waitScripts = {kSpace, kSpace};
    CJobRunPanel::RunJob(e->m_firstLine, 3);
    EXPECT_EQ(Taken(), (std::vector<CJobAction*>{Line(e, 2), Line(e, 3), Line(e, 4)}));
    // Three lines but two waits: mode 3 plays the first line at once and waits before the second
    // and the third.
    ASSERT_EQ(p.waits.size(), 2u);
    EXPECT_EQ(p.waits[0].mask, kWaitKeys);
    EXPECT_EQ(p.waits[0].frames, 0);
    // The run start's release and one per space bar.
    EXPECT_EQ(p.JrxCount(1, 100, 0), 3);
    EXPECT_EQ(std::count(panel.statuses.begin(), panel.statuses.end(), "Waiting for space bar..."), 2);
    EXPECT_EQ(panel.statuses.back(), "Ready...");
    EXPECT_EQ(panel.listSelections.size(), 3u);
    // A run on a header leaves the log open for the next call.
    CloseRunLog();
}

TEST_F(RunJob, EscEndsTheRun)
{
    struct Case { const char* what; int running; int jrxStop; } cases[] = {
        {"outside Run Job: the stop request too", 0, 1},
        {"during Run Job: only the stop flag", 1, 0},
    };
    for (const Case& c : cases) {
        FakePanel panel;
        panel.running = c.running;
        CJobEvent* e = AddEvent(3, 14, kTriggerGpi);
        Arm(panel);
        EngineSends().clear();
        p.jrx.clear();
        p.waits.clear();
        p.waitScripts = {kEsc};
        // The first line is taken without waiting. The wait before the second gets Esc, so neither
        // that line nor the third is played.
        CJobRunPanel::RunJob(e->m_firstLine, 3);
        EXPECT_EQ(Taken(), (std::vector<CJobAction*>{Line(e, 2)})) << c.what;
        ASSERT_EQ(p.waits.size(), 1u) << c.what;
        EXPECT_EQ(p.waits[0].mask, kWaitKeys | kWaitGpi) << c.what;
        EXPECT_EQ(p.JrxCount(1, 100, 1), c.jrxStop) << c.what;
        EXPECT_EQ(g_runStop, 1) << c.what;
        EXPECT_EQ(panel.statuses.back(), "Ready...") << c.what;
        // Reset inside the loop because TearDown comes too late for the next case: g_runStop is
        // still 1 after Esc and would stop that run as well.
        delete g_runTimeSource;
        g_runTimeSource = nullptr;
        g_runStop = 0;
    }
}

TEST_F(RunJob, RunJobModeWaitsForEveryLineAndCyclesUntilStopped)
{
    FakePanel panel;
    CJobEvent* e1 = AddEvent(1, 14, kTriggerManual);
    AddEvent(0, 14, kTriggerManual);   // an event without playable line is passed over
    CJobEvent* e3 = AddEvent(1, 14, kTriggerManual);
    Arm(panel);
    panel.runJobMode = 1;
    panel.running = 1;
    panel.cycle = 1;
    // Five releases, then Esc.
    p.waitScripts = {kSpace, kSpace, kSpace, kSpace, kSpace, kEsc};
    // The waits come before the lines of events 1, 3, 1, 3, 1 and are released; the sixth, again
    // before event 3's line, gets Esc. That makes five takes but six 993 commands, since a line is
    // set up before its wait. The run starts again from the top twice, seen as two
    // SelectSecondItem calls.
    CJobRunPanel::RunJob(Line(e1, 2), 5);
    EXPECT_EQ(Taken(), (std::vector<CJobAction*>{Line(e1, 2), Line(e3, 2), Line(e1, 2), Line(e3, 2),
                                                 Line(e1, 2)}));
    EXPECT_EQ(p.waits.size(), 6u);
    EXPECT_EQ(panel.secondItems, 2);
    // Run Job sets every line up.
    EXPECT_EQ(Sends(993).size(), 6u);
    EXPECT_EQ(p.JrxCount(1, 100, 1), 0);
}

TEST_F(RunJob, CycleOverAJobWithoutPlayableLineReturns)
{
    FakePanel panel;
    CJobEvent* e = AddEvent(0, 14, kTriggerManual);
    Arm(panel);
    panel.runJobMode = 1;
    panel.cycle = 1;
    // With cycle on and no wait in which Esc could arrive, nothing from outside would end the
    // loop, so RunJob itself has to give up when the job holds no playable line.
    CJobRunPanel::RunJob(e->m_firstLine, 5);
    EXPECT_TRUE(Taken().empty());
    EXPECT_TRUE(p.waits.empty());
    EXPECT_EQ(panel.statuses.back(), "Ready...");
}

TEST_F(RunJob, TimedTriggerWaitsTheOffset)
{
    FakePanel panel;
    TimecodeSetFrameRate(25);
    CJobEvent* e = AddEvent(3, 14, kTriggerTimed);
    Arm(panel);
    p.offset = TimecodeParse("00:00:02:00");
    // No scripts are queued, so each wait ends with 2 at once. The first step waits the whole
    // offset: 2 s at 25 are 50 frames.
    CJobRunPanel::RunJob(e->m_firstLine, 5);
    EXPECT_EQ(Taken().size(), 3u);
    ASSERT_FALSE(p.waits.empty());
    EXPECT_EQ(p.waits[0].mask, kWaitKeys | kWaitDuration);
    EXPECT_EQ(p.waits[0].frames, 50);
    // A space bar does not release a Timed wait.
    EXPECT_EQ(p.JrxCount(1, 100, 0), 0);
}

TEST_F(RunJob, PanelClosedDuringAWaitEndsTheCallCleanly)
{
    for (int trigger : {kTriggerTimed, kTriggerGpi, kTriggerManual}) {
        // On the heap so that the wait can delete it in the middle of RunJob. The hook also sets
        // the pointer to null, which shows afterwards that it ran.
        FakePanel* panel = new FakePanel;
        CJobEvent* e = AddEvent(3, 14, trigger);
        Arm(*panel);
        p.offset = TimecodeParse("00:00:02:00");
        p.trace = true;
        EngineSends().clear();
        p.waits.clear();
        // The wait pumps a message that closes the panel.
        p.duringWait = [&] {
            delete panel;
            panel = nullptr;
        };
        CJobRunPanel::RunJob(e->m_firstLine, 5);
        EXPECT_EQ(panel, nullptr) << trigger;
        EXPECT_EQ(p.waits.size(), 1u) << trigger;
        EXPECT_TRUE(Taken().empty()) << trigger;   // Run Job waits before its first line
        EXPECT_TRUE(RunLogOpen()) << trigger;       // on-line mode keeps it
        // The hook refers to the loop's own panel variable, so it must not outlive the iteration.
        p.duringWait = nullptr;
        CloseRunLog();
        delete g_runTimeSource;
        g_runTimeSource = nullptr;
    }
    // A panel closed by an input poll or an engine send ends the call the same way.
    FakePanel* panel = new FakePanel;
    CJobEvent* e = AddEvent(2, 14, kTriggerManual);
    Arm(*panel);
    EngineSends().clear();
    // Called at each send; after the first one the pointer is null and a further delete does
    // nothing. With the panel gone, only one take goes out although the event has two lines.
    OnEngineSend() = [&] {
        delete panel;
        panel = nullptr;
    };
    CJobRunPanel::RunJob(e->m_firstLine, 3);
    EXPECT_EQ(Sends(992).size(), 1u);
    // Cleared before the next panel is made: the hook refers to the same variable and would delete
    // the new panel at the next send.
    OnEngineSend() = nullptr;
    panel = new FakePanel;
    Arm(*panel);
    EngineSends().clear();
    panel->onPoll = [&] {
        delete panel;
        panel = nullptr;
    };
    CJobRunPanel::RunJob(e->m_firstLine, 3);
    // The input poll comes before the first take, so closing the panel there ends the run with no
    // take sent.
    EXPECT_TRUE(Sends(992).empty());
    EXPECT_EQ(g_jobRunPanel, nullptr);
}

TEST_F(RunJob, CommentLinesSendMciCommands)
{
    CJobEvent* e = AddEvent(0);
    CJobAction* comment = CreateJobAction(e, 2, e->m_id, 10);
    e->m_firstLine->m_next = comment;
    CCommentCell* cell = static_cast<CCommentCell*>(comment->FindCell(12));
    ASSERT_NE(cell, nullptr);
    // What is sent is the text after the first equals sign, wherever the keyword stands: "cue a=b
    // then mcistring=play x" sends "b then mcistring=play x". The keyword counts in all lower or
    // all upper case, not in mixed case. With a non-zero error the warning shows the text that
    // MciCommand filled in.
    struct Case { const char* text; uint32_t error; const char* sent; const char* warning; } cases[] = {
        {"mcistring=sysinfo all quantity", 0, "sysinfo all quantity", nullptr},
        {"MCISTRING=nonsense", 275, "nonsense", "The driver cannot recognize the specified command."},
        {"a=b", 0, nullptr, nullptr},
        {"cue a=b then mcistring=play x", 0, "b then mcistring=play x", nullptr},
        {"McIsTrInG=play", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        p.mci.clear();
        p.warnings.clear();
        p.mciError = c.error;
        snprintf(cell->m_text, sizeof cell->m_text, "%s", c.text);
        CJobRunPanel::RunJob(comment, 3);
        if (c.sent) {
            EXPECT_EQ(p.mci, (std::vector<std::string>{c.sent})) << c.text;
        } else {
            EXPECT_TRUE(p.mci.empty()) << c.text;
        }
        if (c.warning) {
            EXPECT_EQ(p.warnings, (std::vector<std::string>{c.warning})) << c.text;
        } else {
            EXPECT_TRUE(p.warnings.empty()) << c.text;
        }
    }
    EXPECT_TRUE(Sends(992).empty());
}

TEST_F(RunJob, EditingHostTypesPublishInstead)
{
    CJobEvent* e = AddEvent(1);
    for (int type : {1, 11}) {
        h.hostType = type;
        CJobRunPanel::RunJob(Line(e, 2), 3);
    }
    // The list records the line hook and the job host alike, so an empty one means that neither
    // route was used for types 1 and 11.
    EXPECT_TRUE(EngineSends().empty());
}

// The events' start times are computed once before Run Job in the sequencer, and
// only there.
TEST_F(RunJob, RunTimesAreComputedBeforeRunJobInTheSequencerOnly)
{
    struct Case { int appMode, runMode; std::vector<int> asked; };
    const Case cases[] = {{1, 5, {1}}, {0, 5, {}}, {1, 3, {}}, {1, 2, {}}};
    for (const Case& c : cases) {
        FakePanel panel;
        CJobEvent* e = AddEvent(1, 14, kTriggerManual);
        Arm(panel);
        h.mode = c.appMode;
        p.runTimes.clear();
        // Assigned anew in each case, so a script that a run did not use is replaced and not left
        // in the queue. In mode 5 the run waits before its first line and Esc ends it there.
        p.waitScripts = {kEsc};
        CJobRunPanel::RunJob(Line(e, 2), c.runMode);
        EXPECT_EQ(p.runTimes, c.asked) << c.appMode << " " << c.runMode;
    }
}
