// The on-line run's dialog run modally over a job: the empty job, host type 3's clip
// list and recorder notice, a click that asks and goes on while the program's own
// posted command survives the abort poll, and Cancel twice.
#include <windows.h>

#include <deque>
#include <fstream>

#include "playout/playout_fixture.h"
#include "td_testsupport.h"
#include "job/job_cell.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/job_file_ops.h"
#include "job/job_operations.h"
#include "job/job_playback.h"
#include "job/job_queries.h"
#include "online/frame_run_links.h"
#include "online/online_files.h"
#include "online/online_run_dlg.h"

namespace {

std::vector<UINT>& Received()
{
    static std::vector<UINT> r;
    return r;
}

LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == kRecorderNotice)
        Received().push_back(m);
    if (m == WM_COMMAND)
        Received().push_back(LOWORD(wp));
    return DefWindowProcA(w, m, wp, lp);
}

HWND MakeWindow(const char* cls)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowA(cls, "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

class TestRun : public COnlineRunDlg {
public:
    TestRun(const char* name) : COnlineRunDlg(name, nullptr) {}
    std::deque<int> answers;
    std::vector<std::string> questions;
    int cancelsToPost = 0;
    std::function<void()> onOpen;
    std::function<void()> onAsk;

protected:
    int Ask(const char* text, const char*) override
    {
        questions.push_back(text);
        if (onAsk)
            onAsk();
        if (answers.empty())
            return IDNO;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    BOOL OnInitDialog() override
    {
        const BOOL r = COnlineRunDlg::OnInitDialog();
        for (int i = 0; i < cancelsToPost; ++i)
            ::PostMessageA(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        if (onOpen)
            onOpen();
        return r;
    }
};

}  // namespace

class OnlineRun : public PlayoutTest {
protected:
    td_test::TempDir dir;
    std::string online;
    void SetUp() override
    {
        PlayoutTest::SetUp();
        h.head = nullptr;
        Received().clear();
        JobFilePaths& p = JobPaths();
        memset(&p, 0, sizeof p);
        snprintf(p.jobPath, sizeof p.jobPath, "%s", (dir.path() / "news.vlm").string().c_str());
        snprintf(p.jobBase, sizeof p.jobBase, "%s", (dir.path() / "news").string().c_str());
        JobFileSettings& s = JobSettings();
        memset(&s, 0, sizeof s);
        s.outputFormat = 2;
        strcpy(s.productTitle, "titledesk");
        online = (dir.path() / "news.OnlineFiles").string();
        CreateDirectoryA(online.c_str(), nullptr);
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
    }
    void TearDown() override
    {
        _putenv_s("TD_WORK_DIR", "");
        PlayoutTest::TearDown();
    }
    // A layout line named for its on-line file, the file already there but with
    // another time than the line recorded (out of date).
    CJobAction* Named(CJobAction* line, const char* shortName)
    {
        CLabelCell* l = static_cast<CLabelCell*>(line->FindCell(6));
        l->m_word1 = 0;
        memset(l->m_shortName, 0, sizeof l->m_shortName);
        snprintf(l->m_shortName, sizeof l->m_shortName, "%s", shortName);
        std::ofstream(online + "\\" + shortName + ".TGA") << "pixels";
        line->m_createdTime = 12345;
        SetCell(line, 22, 0);  // stored as an on-line file
        return line;
    }
    std::string Rx(const char* key)
    {
        char v[256] = "";
        GetPrivateProfileStringA("PRN_CLIP_UPDATE", key, "", v, sizeof v, RxClipListPath().c_str());
        return v;
    }
};

TEST_F(OnlineRun, AJobWithoutContentLinesEndsAtOnce)
{
    CJobEvent* e = AddEvent(1, 10);  // a comment only
    (void)e;
    {
        TestRun run("ONLINE_SAVE");
        EXPECT_EQ(run.DoModal(), 1);
        EXPECT_EQ(g_onlineRunDlg, &run);
    }
    EXPECT_TRUE(EngineSends().empty());
    EXPECT_EQ(g_onlineRunDlg, nullptr);
}

TEST_F(OnlineRun, HostType3AppendsTheFilesToTheClipListAndTellsTheRecorder)
{
    h.hostType = 3;
    CJobEvent* e = AddEvent(2);
    Named(Line(e, 2), "Head");
    Named(Line(e, 3), "Tail");
    static_cast<CFramesCell*>(Line(e, 3)->FindCell(4))->m_frames = 250;
    WritePrivateProfileStringA("PRN_CLIP_UPDATE", "COUNT", "5", RxClipListPath().c_str());
    HWND recorder = MakeWindow("RX_STUDIO");
    TestRun run("ONLINE_SAVING");
    EXPECT_EQ(run.DoModal(), 1);
    // Both pages saved as files.
    EXPECT_EQ(Sends(kEngineSavePage).size(), 2u) << ::testing::PrintToString(Ids());
    EXPECT_EQ(Rx("COUNT"), "7");
    std::string head = Rx("IMAGE0005"), tail = Rx("IMAGE0006");
    EXPECT_NE(head.find("HEAD.TGA,"), std::string::npos) << head;
    EXPECT_EQ(tail.substr(tail.size() - 11), ",0,6000,0,0") << tail;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    EXPECT_EQ(Received(), (std::vector<UINT>{kRecorderNotice}));
    DestroyWindow(recorder);
}

// The recorder is told by class: "RX_STUDIO" first, else "Reelbox"; the clip list is
// written whether or not one is there.
TEST_F(OnlineRun, TheRecorderNoticeGoesToTheFirstRecorderWindowFound)
{
    h.hostType = 3;
    struct Case { bool studio, reelbox; int studioGets, reelboxGets; };
    const Case cases[] = {{true, true, 1, 0}, {false, true, 0, 1}, {false, false, 0, 0}};
    for (const Case& c : cases) {
        DeleteJobEvents(h);
        CJobEvent* e = AddEvent(1);
        Named(Line(e, 2), "Clip");
        WritePrivateProfileStringA("PRN_CLIP_UPDATE", "COUNT", "0", RxClipListPath().c_str());
        HWND studio = c.studio ? MakeWindow("RX_STUDIO") : nullptr;
        HWND reelbox = c.reelbox ? MakeWindow("Reelbox") : nullptr;
        Received().clear();
        {
            TestRun run("ONLINE_SAVING");
            EXPECT_EQ(run.DoModal(), 1);
        }
        // Each window's posted notices.
        auto notices = [](HWND w) {
            int n = 0;
            MSG m;
            while (w && PeekMessageA(&m, w, kRecorderNotice, kRecorderNotice, PM_REMOVE))
                ++n;
            return n;
        };
        EXPECT_EQ(notices(studio), c.studioGets) << c.studio << c.reelbox;
        EXPECT_EQ(notices(reelbox), c.reelboxGets) << c.studio << c.reelbox;
        EXPECT_EQ(Rx("COUNT"), "1") << c.studio << c.reelbox;
        if (studio)
            DestroyWindow(studio);
        if (reelbox)
            DestroyWindow(reelbox);
    }
}

TEST_F(OnlineRun, HostType2GetsTheJobThenTheWrittenFilesAsTheSavedFileNotice)
{
    h.hostType = 2;
    CJobEvent* e = AddEvent(3);
    Named(Line(e, 2), "One");
    Named(Line(e, 3), "Two");
    // A current file stored as a file: nothing rendered, not listed.
    Named(Line(e, 4), "Kept");
    char path[260];
    int exists = 0;
    JobOnlineFileOutOfDate(0, Line(e, 4), path, &exists);
    ASSERT_EQ(JobRecordOnlineFile(path, Line(e, 4)), 0);
    ASSERT_EQ(JobOnlineFileOutOfDate(0, Line(e, 4), path, &exists), 0);
    TestRun run("ONLINE_SAVE");
    EXPECT_EQ(run.DoModal(), 1);
    EXPECT_EQ(Sends(kEngineSavePage).size(), 2u);
    const std::string list = OnlineSavedFileList();
    EXPECT_EQ(list, std::string(JobPaths().jobPath) + "," + online + "\\One.TGA," + online + "\\Two.TGA");
    EXPECT_EQ(list.find("Kept"), std::string::npos);
    // The frame's pending list, and its notice posted to the frame once.
    ASSERT_NE(g_pszSavedFileList, nullptr);
    EXPECT_EQ(std::string(g_pszSavedFileList), list);
    EXPECT_EQ(h.posted, (std::vector<int>{kSavedFileNotice}));
    free(g_pszSavedFileList);
    g_pszSavedFileList = nullptr;
}

TEST_F(OnlineRun, OtherHostTypesPostNoSavedFileNotice)
{
    for (int host : {0, 3, 20}) {
        h.hostType = host;
        h.posted.clear();
        CJobEvent* e = AddEvent(1);
        Named(Line(e, 2), "Solo");
        TestRun run("ONLINE_SAVE");
        EXPECT_EQ(run.DoModal(), 1) << host;
        EXPECT_TRUE(h.posted.empty()) << host;
        EXPECT_EQ(g_pszSavedFileList, nullptr) << host;
    }
}

TEST_F(OnlineRun, TheEndTakesTheEditedLineUpAgainInTheCgAndSequencerModes)
{
    struct Case { int mode; bool fromPrompt; bool again; };
    const Case cases[] = {{0, false, true}, {1, false, true}, {2, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        DeleteJobEvents(h);
        CJobEvent* e = AddEvent(1);
        Named(Line(e, 2), "Edited");
        h.mode = c.mode;
        JobFiles().savingFromPrompt = c.fromPrompt;
        EngineSends().clear();
        h.cursors.clear();
        std::vector<bool> tracking;
        OnEngineSend() = [&] { tracking.push_back(JobOnlineChangeTracking()); };
        {
            TestRun run("ONLINE_SAVE");
            EXPECT_EQ(run.DoModal(), 1);
        }
        JobFiles().savingFromPrompt = false;
        std::vector<int> ids = Ids();
        ASSERT_FALSE(ids.empty()) << c.mode;
        const bool again = ids.size() >= 2 && ids[ids.size() - 2] == kEngineLoadFromHost && ids.back() == kEngineFlushToHost &&
                           EngineSends().back().viaHook;
        EXPECT_EQ(again, c.again) << "mode " << c.mode << " prompt " << c.fromPrompt << " " << ::testing::PrintToString(ids);
        if (c.again) {
            EXPECT_EQ(h.cursors, (std::vector<bool>{true, false})) << c.mode;  // the wait cursor meanwhile
            // The last store goes back without the on-line change tracking, which is
            // on again afterwards.
            EXPECT_FALSE(tracking.back()) << c.mode;
            EXPECT_TRUE(tracking[tracking.size() - 2]) << c.mode;
        }
        EXPECT_TRUE(JobOnlineChangeTracking());
        EXPECT_EQ(g_jobCurrentInsertLine, nullptr);
    }
}

// The page's own clip (storage 2) is only checked: by the store, then the disk; the
// storage cell shows whether it is available and whether it is outside the store.
TEST_F(OnlineRun, OwnClipCheckAsksTheStoreThenTheDiskAndMarksTheCell)
{
    struct Case {
        const char* what;
        bool inStore, onCd, record, storeFile, file, scrap;
        int available, outside;
        size_t questions;
    };
    const Case cases[] = {
        {"store image", true, false, false, false, false, false, 1, 0, 0},
        {"on a store CD", false, true, false, false, false, false, 0, 1, 0},
        {"store record with its file", false, false, true, true, false, false, 1, 1, 0},
        {"store record without its file", false, false, true, false, true, false, 0, 1, 2},
        {"plain file", false, false, false, false, true, false, 1, 1, 0},
        {"missing, in the scrap book", false, false, false, false, false, true, 0, 1, 0},
        {"missing", false, false, false, false, false, false, 0, 1, 2},
    };
    for (const Case& c : cases) {
        DeleteJobEvents(h);
        h.inStore.clear(), h.onCd.clear(), h.storeRecords.clear(), h.storeFiles.clear(), h.files.clear();
        h.scrap.clear();
        h.clip = "CLIP.KAF";
        if (c.inStore) h.inStore.insert(h.clip);
        if (c.onCd) h.onCd.insert(h.clip);
        if (c.record) h.storeRecords.insert(h.clip);
        if (c.storeFile) h.storeFiles.insert(h.clip);
        if (c.file) h.files.insert(h.clip);
        if (c.scrap) h.scrap[h.clip];
        CJobEvent* e = AddEvent(1);
        CJobAction* line = Named(Line(e, 2), "Own");
        SetCell(line, 22, 2);
        auto* cell = static_cast<CStorageCell*>(line->FindCell(22));
        cell->m_clipAvailable = 1;
        cell->m_notInStore = 7;
        EngineSends().clear();
        TestRun run("ONLINE_SAVE");
        run.answers = {IDNO, IDNO};
        EXPECT_EQ(run.DoModal(), 1) << c.what;
        EXPECT_EQ(cell->m_clipAvailable, c.available) << c.what;
        EXPECT_EQ(cell->m_notInStore, c.outside) << c.what;
        ASSERT_EQ(run.questions.size(), c.questions) << c.what;
        if (c.questions) {
            // The store's base name of a clip it knows, else the clip itself.
            const std::string name = c.record ? "base-CLIP.KAF" : "CLIP.KAF";
            EXPECT_EQ(run.questions[0], "The image " + name + " is unavailable. Retry?\n") << c.what;
            EXPECT_EQ(run.questions[1], "Continue displaying messages?") << c.what;
        }
        EXPECT_TRUE(Sends(kEngineSavePage).empty()) << c.what;  // nothing rendered
    }
}

TEST_F(OnlineRun, RetryRepeatsTheCheckUntilTheClipIsThere)
{
    h.clip = "LATE.KAF";
    CJobEvent* e = AddEvent(1);
    CJobAction* line = Named(Line(e, 2), "Own");
    SetCell(line, 22, 2);
    TestRun run("ONLINE_SAVE");
    run.answers = {IDYES};
    // The file arrives while the first question is asked.
    run.onAsk = [&] { h.files.insert("LATE.KAF"); };
    EXPECT_EQ(run.DoModal(), 1);
    EXPECT_EQ(run.questions.size(), 1u);
    EXPECT_EQ(static_cast<CStorageCell*>(line->FindCell(22))->m_clipAvailable, 1);
}

TEST_F(OnlineRun, AClickAsksAndNoGoesOnWhilePostedCommandsSurvive)
{
    CJobEvent* e = AddEvent(2);
    Named(Line(e, 2), "One");
    Named(Line(e, 3), "Two");
    HWND frame = MakeWindow("OnlineRunTestFrame");
    TestRun run("ONLINE_SAVE");
    // Both arrive while the first line renders.
    bool posted = false;
    OnEngineSend() = [&] {
        if (posted)
            return;
        posted = true;
        PostMessageA(frame, WM_COMMAND, 185, 0);
        PostMessageA(frame, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    };
    EXPECT_EQ(run.DoModal(), 1);
    EXPECT_EQ(run.questions, (std::vector<std::string>{"Are You Sure"}));
    EXPECT_EQ(Sends(kEngineSavePage).size(), 2u);
    EXPECT_EQ(Received(), (std::vector<UINT>{185}));
    DestroyWindow(frame);
}

TEST_F(OnlineRun, CancelTwiceAsksOnce)
{
    CJobEvent* e = AddEvent(2);
    Named(Line(e, 2), "One");
    Named(Line(e, 3), "Two");
    g_onlineMode = 1;
    h.startRequest = true;
    TestRun run("ONLINE_SAVE");
    run.answers = {IDYES};
    run.cancelsToPost = 2;
    EXPECT_EQ(run.DoModal(), 1);
    EXPECT_EQ(run.questions.size(), 1u);
    EXPECT_TRUE(run.m_abort);
    EXPECT_EQ(g_onlineMode, 0);
    EXPECT_FALSE(h.startRequest);  // the frame's on-line toggle request went with it
    EXPECT_LE(Sends(kEngineSavePage).size(), 1u);
}

// A click answered No leaves the frame's on-line toggle request as it was.
TEST_F(OnlineRun, ANoKeepsTheOnlineToggleRequest)
{
    CJobEvent* e = AddEvent(2);
    Named(Line(e, 2), "One");
    Named(Line(e, 3), "Two");
    g_onlineMode = 1;
    h.startRequest = true;
    TestRun run("ONLINE_SAVE");
    run.cancelsToPost = 1;
    EXPECT_EQ(run.DoModal(), 1);
    EXPECT_EQ(run.questions.size(), 1u);
    EXPECT_TRUE(h.startRequest);
    EXPECT_EQ(g_onlineMode, 1);
    EXPECT_EQ(Sends(kEngineSavePage).size(), 2u);
}

namespace {
// The frame's routine as the subtitle import meets it: a new layout line at the end
// of the first event; the third call comes with the engine's abort (command 888, -1).
struct SubtitleFrame {
    static CJobEvent*& Event() { static CJobEvent* e; return e; }
    static COnlineRunDlg*& Run() { static COnlineRunDlg* r; return r; }
    static std::vector<int32_t>& QuietFlags() { static std::vector<int32_t> q; return q; }
    static void Insert()
    {
        QuietFlags().push_back(g_bQuietUpdate);
        CJobAction* last = Event()->LastLine();
        CJobAction* a = CreateJobAction(Event(), last->m_lineNumber + 1, Event()->m_id, 14);
        a->m_sendHook = EngineHook;
        // Stored as an on-line file that does not exist yet.
        static_cast<CValueCell*>(a->FindCell(22))->m_value = 0;
        CLabelCell* l = static_cast<CLabelCell*>(a->FindCell(6));
        l->m_word1 = 0;
        memset(l->m_shortName, 0, sizeof l->m_shortName);
        snprintf(l->m_shortName, sizeof l->m_shortName, "Added%zu", QuietFlags().size());
        last->m_next = a;
        if (QuietFlags().size() == 3)
            Run()->m_abort = true;
    }
};
}  // namespace

// Subtitle mode: from the current line on, and at the job's end it has a line added
// (quietly) and takes its event up again at the last line, until the engine aborts;
// the event triggers by time code. Without the subtitle flag the end is the end.
TEST_F(OnlineRun, SubtitleModeTakesUpTheLinesAddedAtTheEndUntilAborted)
{
    for (bool subtitle : {true, false}) {
        SCOPED_TRACE(subtitle);
        DeleteJobEvents(h);
        EngineSends().clear();
        SubtitleFrame::QuietFlags().clear();
        CJobEvent* first = AddEvent(2);
        CJobEvent* e = AddEvent(1);
        Named(Line(first, 2), "Before");
        Named(Line(first, 3), "Before2");
        Named(Line(e, 2), "Sub");
        SetCell(e->m_firstLine, 23, 0);
        first->m_expanded = e->m_expanded = 1;
        h.strip.first = JobLineOfAction(Line(e, 2));  // the job list's current line
        h.strip.offset = 0;
        std::vector<CJobAction*> worked;
        OnEngineSend() = [&] {
            if (EngineSends().back().id == kEngineSavePage)
                worked.push_back(g_jobCurrentInsertLine);
        };
        SubtitleFrame::Event() = e;
        g_pfnInsertLineAfterCurrent = &SubtitleFrame::Insert;
        TestRun run("ONLINE_SAVE");
        run.m_subtitle = subtitle;
        SubtitleFrame::Run() = &run;
        EXPECT_EQ(run.DoModal(), 1);
        g_pfnInsertLineAfterCurrent = nullptr;
        OnEngineSend() = nullptr;
        EXPECT_EQ(g_bQuietUpdate, 0);
        // The edited line comes back into the job list by its line in the whole job.
        EXPECT_EQ(h.strip.visibleLine, JobLineOfAction(Line(e, 2)));
        if (subtitle) {
            // The current line, then each added line once: four in all, the line
            // before the current one left alone.
            EXPECT_EQ(SubtitleFrame::QuietFlags(), (std::vector<int32_t>{1, 1, 1}));
            EXPECT_EQ(worked, (std::vector<CJobAction*>{Line(e, 2), Line(e, 3), Line(e, 4), Line(e, 5)}));
            EXPECT_EQ(static_cast<CValueCell*>(e->m_firstLine->FindCell(23))->m_value, 3);
        } else {
            EXPECT_TRUE(SubtitleFrame::QuietFlags().empty());
            EXPECT_EQ(worked, (std::vector<CJobAction*>{Line(first, 2), Line(first, 3), Line(e, 2)}));
            EXPECT_EQ(static_cast<CValueCell*>(e->m_firstLine->FindCell(23))->m_value, 0);
        }
    }
}

// With the sequencer shown the run clears the event bar's scroll flag wherever it has
// moved the selection: at its construction, at its (subtitle) start and at its end,
// before the edited line is taken up again.
TEST_F(OnlineRun, TheEventBarsScrollFlagIsClearedWhereTheRunMovedTheSelection)
{
    struct LoggingBar : FakeEventBar {
        std::vector<std::string> log;
        void SetPartialRepaint(bool on) override
        {
            if (!on)
                log.push_back("clear");
            partial = on;
        }
    } bar;
    h.bar = &bar;
    h.paneOpen = true;
    CJobEvent* e = AddEvent(1);
    Named(Line(e, 2), "Only");
    JobSelectAction(e->m_id, 2);
    {
        TestRun run("ONLINE_SAVE");
        EXPECT_EQ(bar.log, (std::vector<std::string>{"clear"}));
        run.m_subtitle = true;
        OnEngineSend() = [&] {
            bar.log.push_back(std::to_string(EngineSends().back().id));
            if (EngineSends().back().id == kEngineSavePage)
                run.m_abort = true;  // the engine's abort: the run ends at the job's end
        };
        EXPECT_EQ(run.DoModal(), 1);
        OnEngineSend() = nullptr;
    }
    ASSERT_GE(bar.log.size(), 5u);
    EXPECT_EQ(bar.log[1], "clear");  // the start, before the first step
    EXPECT_NE(bar.log[2], "clear");
    const std::vector<std::string> end(bar.log.end() - 3, bar.log.end());
    EXPECT_EQ(end, (std::vector<std::string>{"clear", std::to_string(kEngineLoadFromHost), std::to_string(kEngineFlushToHost)}));
    h.bar = nullptr;
    h.paneOpen = false;
}
