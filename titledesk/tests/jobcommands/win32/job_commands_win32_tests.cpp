// The job file commands over real job files, the settings file in a private work
// folder and scripted toolkit boxes.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "job/job_operations.h"
#include "jobfile/job_command_rules.h"
#include "jobsave/jobsave_fixture.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

// Runs the job file commands on real job files in a temporary folder, with the user's part played
// by scripts. CommandsUi answers the file dialog and records what the commands ask of the page
// engine, the toolbar and the host, while message boxes take a preset answer and are read back
// from the toolkit's log. Paths, settings and the open database are global state, so the fixture
// resets job state around each test. The tests save numbered versions of a job, run a command, and
// then compare the version, the current path and the boxes.
bool IsFile(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void Touch(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fputs("x", f);
        fclose(f);
    }
}

// Index -1 asks the log for its count, and the other indexes fetch one text each. The result holds
// every box since the log was last cleared, so tests clear it just before the step they look at.
std::vector<std::string> Boxes()
{
    std::vector<std::string> out;
    for (int i = 0, n = TundraMessageLog(-1, nullptr, 0, nullptr, 0); i < n; ++i) {
        char text[600];
        TundraMessageLog(i, nullptr, 0, text, sizeof text);
        out.push_back(text);
    }
    return out;
}

// The counters and lists grow until a test empties them, so a check must either clear them first
// or compare with a value noted earlier.
class CommandsUi : public ScriptedUi {
public:
    int mode = 0;
    std::vector<std::pair<int, intptr_t>> engine;
    std::vector<uint32_t> clientMessages;
    std::vector<int> releasedButtons;
    std::vector<std::pair<int, int>> switches;
    int buffersReleased = 0, onlineRemovals = 0, published = 0, titles = 0, marks = 0;
    // The answer of HandTitleToHost; false plays a host that refuses the title.
    bool hostTakes = true;
    std::string chosen;   // the job file dialog's answer
    int dialogMode = -1;
    int AppMode() override { return mode; }
    intptr_t PageEngineCommand(int id, intptr_t a) override
    {
        engine.push_back({id, a});
        return 0;
    }
    void ReleasePlaybackBuffers() override { ++buffersReleased; }
    void ReleaseToolButton(int index) override { releasedButtons.push_back(index); }
    void ClientMessage(uint32_t m, uintptr_t, intptr_t) override { clientMessages.push_back(m); }
    void RemoveOnlineOutputFiles() override { ++onlineRemovals; }
    void SwitchMode(int m, int f) override { switches.push_back({m, f}); }
    bool HandTitleToHost() override
    {
        ++published;
        return hostTakes;
    }
    void SetFrameTitle() override { ++titles; }
    void ClearChangeMarks() override
    {
        ++marks;
        ScriptedUi::ClearChangeMarks();
    }
    // An empty chosen name plays a cancelled dialog. The path buffer is overwritten even then, so
    // only the return value tells the two apart.
    bool AskJobFileName(int m, char* path, size_t size) override
    {
        dialogMode = m;
        snprintf(path, size, "%s", chosen.c_str());
        return !chosen.empty();
    }
    // Besides the base class's handling, the path goes into the real list in the settings file.
    // Tests that read the program keys after a save depend on this.
    void AddRecentJob(const char* path) override
    {
        ScriptedUi::AddRecentJob(path);
        JobAddRecentJob(*this, path);
    }
    // Searches everything sent since engine was last cleared, not just the latest command.
    bool Sent(int id) const
    {
        for (auto& e : engine)
            if (e.first == id)
                return true;
        return false;
    }
};

struct JobCommands : ::testing::Test {
    td_test::TempDir dir;
    JobFileTestHost host;
    CommandsUi ui;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // asks dir for its path.
    std::string ini = dir.file("velmor.ini");

    static std::string Upper(std::string s)
    {
        for (char& c : s)
            c = char(toupper((unsigned char)c));
        return s;
    }
    std::string Job(const char* name) { return Upper(dir.file(name)); }
    std::string Untitled() { return Job("UNTITLED.VLQ"); }
    void SetUp() override
    {
        // Points the job code at the temporary folder, so that the settings file and the untitled
        // job do not touch a real work folder.
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        ResetJobFileState();
        TundraScriptMessageBox(IDOK);
        TundraClearMessageLog();
    }
    void TearDown() override
    {
        DeleteJobEvents(host);
        // Lifts the free space limit again, because a failed ASSERT can leave a test before its
        // own call does so.
        DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
        ResetJobFileState();
        TundraScriptMessageBox(0);
        _putenv_s("TD_WORK_DIR", "");
    }
    int Open(const std::string& path)
    {
        char p[MAX_PATH];
        snprintf(p, sizeof p, "%s", path.c_str());
        return JobLoadDatabase(ui, p, false);
    }
    // A job file holding version v, left as the current job.
    void Saved(const std::string& path, int v)
    {
        // Opening has to give 1 even where no file exists yet. A failed ASSERT leaves only this
        // helper, and the calling test runs on.
        ASSERT_EQ(Open(path), 1);
        BuildVersion(host, v);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    }
    // Returns the stored text as it stands, with its "&1 " prefix. A missing key reads as an empty
    // string.
    std::string Key(int n)
    {
        char v[200];
        GetPrivateProfileStringA("Job List", JobRecentKey(n).c_str(), "", v, sizeof v, ini.c_str());
        return v;
    }
};

}  // namespace

TEST_F(JobCommands, NewJobIsTheEmptyUntitledFile)
{
    ui.mode = 0;
    JobFileNew(ui);
    EXPECT_FALSE(ui.Sent(999));             // the first New of the run
    EXPECT_EQ(std::string(JobPaths().jobPath), Untitled());
    EXPECT_TRUE(JobFiles().untitled);
    EXPECT_TRUE(JobFiles().jobIsNew);
    ASSERT_NE(host.head, nullptr);
    // An empty job still holds one event, so the list head is set but nothing follows it.
    EXPECT_EQ(host.head->m_next, nullptr);
    EXPECT_EQ(Key(1), "");                  // the untitled job is no recent job
    JobFileNew(ui);
    EXPECT_TRUE(ui.Sent(999));

    // On-line mode: buffers released; the toolbar and the client window told for
    // host type 0, not for 2.
    struct Case { int host; bool told; };
    for (const Case& c : {Case{0, true}, Case{2, false}, Case{20, false}}) {
        SCOPED_TRACE(c.host);
        JobSettings().hostType = c.host;
        // Set again for each case, because the New command turns on-line mode off.
        JobFiles().onlineMode = true;
        ui.clientMessages.clear();
        ui.releasedButtons.clear();
        ui.buffersReleased = 0;
        JobFileNew(ui);
        EXPECT_FALSE(JobFiles().onlineMode);
        EXPECT_EQ(ui.buffersReleased, 1);
        // The comparison covers the order as well: 0x465 has to arrive before 0x464.
        const std::vector<uint32_t> told = {0x465, 0x464};
        EXPECT_EQ(ui.clientMessages, c.told ? told : std::vector<uint32_t>());
        EXPECT_EQ(ui.releasedButtons, c.told ? std::vector<int>{8} : std::vector<int>{});
    }
    JobSettings().hostType = 0;

    // Low space warns and still makes the job.
    DkTestFault(-1, DK_FAULT_FREE_SPACE, 1000000);
    TundraClearMessageLog();
    JobFileNew(ui);
    DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"WARNING not enough space to open file (1MB minimum)!"});
    // The warning does not stop the command: the untitled job's database is open afterwards.
    EXPECT_GE(JobDb().handle, 0);
    EXPECT_EQ(std::string(JobDb().path), Untitled());
}

TEST_F(JobCommands, SaveQuestionByPromptMode)
{
    const std::string news = Job("NEWS.VLM");
    Saved(news, 1);
    struct Case {
        const char* what;
        int promptMode;
        int answer;          // the scripted box answer
        // 1 lets the caller go on and 0 tells it to stop, which here happens only on Cancel.
        int result;
        bool asked, saved;
        int removals;
    };
    // In modes 2 and 1 the scripted answer is the opposite of the expected outcome. If a box were
    // shown and obeyed, the saved version would give it away.
    const Case cases[] = {
        {"mode 2 never saves", 2, IDYES, 1, false, false, 0},
        {"mode 1 answers Yes without a box", 1, IDNO, 1, false, true, 0},
        {"mode 0, Yes", 0, IDYES, 1, true, true, 1},
        {"mode 0, No removes the on-line files", 0, IDNO, 1, true, false, 1},
        {"mode 0, Cancel", 0, IDCANCEL, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildVersion(host, 2);                 // changed
        ASSERT_NE(JobGetChangeState(), 0);
        JobFiles().promptMode = c.promptMode;
        TundraScriptMessageBox(c.answer);
        TundraClearMessageLog();
        ui.onlineRemovals = 0;
        EXPECT_EQ(JobQuerySave(ui, 0, 0), c.result);
        const std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(!boxes.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(boxes[0], "Save Changes in " + news);
        }
        EXPECT_EQ(ui.onlineRemovals, c.removals);
        // The events in memory are dropped and the file is read again, so the version compared is
        // the one on disk: 2 after a save, 1 otherwise.
        DeleteJobEvents(host);
        ASSERT_EQ(Open(news), 1);
        EXPECT_EQ(VersionOf(host), c.saved ? 2 : 1);
        // Puts version 1 back in the file, so that the next case again starts from a saved 1 and
        // changes to 2.
        BuildVersion(host, 1);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    }
    JobFiles().promptMode = 0;
    // Unchanged: no question at all.
    TundraClearMessageLog();
    ASSERT_EQ(Open(news), 1);
    EXPECT_EQ(JobQuerySave(ui, 0, 0), 1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(JobCommands, UntitledJobGoesToSaveAs)
{
    JobFileNew(ui);
    BuildVersion(host, 1);
    TundraScriptMessageBox(IDYES);
    TundraClearMessageLog();
    ui.saveAsPath.clear();                     // the dialog is cancelled
    // Yes followed by a cancelled Save As counts as Cancel, so the caller must not drop the
    // unsaved job.
    EXPECT_EQ(JobQuerySave(ui, 0, 0), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Save Changes in [UNTITLED].VLM"});
    const std::string named = Job("NAMED.VLM");
    ui.saveAsPath = named;
    EXPECT_EQ(JobQuerySave(ui, 0, 0), 1);
    EXPECT_EQ(std::string(JobPaths().jobPath), named);
    EXPECT_FALSE(JobFiles().savingFromPrompt);
    // A name from the automation is no confirmed name: the result is 0.
    JobFileNew(ui);
    BuildVersion(host, 1);
    snprintf(JobFiles().automationName, sizeof JobFiles().automationName, "%s", Job("AUTO.VLM").c_str());
    EXPECT_EQ(JobQuerySave(ui, 1, 0), 0);
    // The file is written all the same, so a result of 0 does not mean that nothing was saved.
    EXPECT_TRUE(IsFile(Job("AUTO.VLM")));
}

TEST_F(JobCommands, SaveByHostType)
{
    const std::string news = Job("NEWS.VLM");
    Saved(news, 1);
    BuildVersion(host, 2);
    TundraClearMessageLog();
    JobFileSaveCommand(ui);                     // host type 0: saved without asking
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ui.published, 0);
    EXPECT_EQ(JobGetChangeState(), 0);

    JobSettings().hostType = 11;
    JobFileSaveCommand(ui);
    // Type 11 switches to mode 0 with flag 1 and hands the title over once.
    EXPECT_EQ(ui.switches, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(ui.published, 1);

    JobSettings().hostType = 19;
    // Earlier saves may have raised these counters, so the checks below compare with the values at
    // this point.
    const int titles = ui.titles, marks = ui.marks;
    // A refusing host must leave the title and the change marks alone, or the job would look saved
    // when it was not taken.
    ui.hostTakes = false;
    JobFileSaveCommand(ui);
    EXPECT_EQ(ui.titles, titles);
    EXPECT_EQ(ui.marks, marks);
    ui.hostTakes = true;
    JobFileSaveCommand(ui);
    EXPECT_EQ(ui.titles, titles + 1);
    EXPECT_EQ(ui.marks, marks + 1);
    JobSettings().hostType = 0;
}

TEST_F(JobCommands, DeleteRefusesTheActiveJobAndTakesItsBackup)
{
    const std::string other = Job("OTHER.VLM");
    Saved(other, 1);
    // The second save is there to produce the backup that the delete must later take along.
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);     // OTHER.BAK
    const std::string news = Job("NEWS.VLM");
    Saved(news, 1);
    // Without this check the last one on OTHER.BAK could pass although no backup had ever existed.
    ASSERT_TRUE(IsFile(Job("OTHER.BAK")));
    ui.chosen = news;
    TundraScriptMessageBox(IDYES);
    TundraClearMessageLog();
    JobFileDelete(ui);
    EXPECT_EQ(ui.dialogMode, kJobDialogDelete);
    // Yes is scripted, yet the refusal is the only box: the active job is turned away before any
    // question to confirm.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Cannot delete the active file!"});
    EXPECT_TRUE(IsFile(news));

    ui.chosen = other;
    TundraScriptMessageBox(IDNO);
    JobFileDelete(ui);
    EXPECT_TRUE(IsFile(other));
    TundraScriptMessageBox(IDYES);
    JobFileDelete(ui);
    EXPECT_FALSE(IsFile(other));
    EXPECT_FALSE(IsFile(Job("OTHER.BAK")));
    EXPECT_TRUE(IsFile(news));
}

TEST_F(JobCommands, RecentJobs)
{
    const std::string a = Job("A.VLM"), b = Job("B.VLM");
    // Saving A, B and A again must leave two entries, with A moved up rather than listed twice.
    Saved(a, 1);
    Saved(b, 1);
    Saved(a, 1);
    EXPECT_EQ(Key(1), "&1 " + a);
    EXPECT_EQ(Key(2), "&2 " + b);
    EXPECT_EQ(Key(3), "");
    for (const char* name : {"C.VLM", "D.VLM", "E.VLM", "F.VLM"})
        Saved(Job(name), 1);
    // Six names have been saved by now. B was the oldest and fell out, while A holds the fifth
    // place.
    EXPECT_EQ(JobReadRecentJobs(0), (std::vector<std::string>{Job("F.VLM"), Job("E.VLM"), Job("D.VLM"),
                                                               Job("C.VLM"), a}));
    EXPECT_EQ(Key(5), "&5 " + a);
    // The untitled job never enters.
    JobFileNew(ui);
    BuildVersion(host, 1);
    JobAddRecentJob(ui, Untitled().c_str());
    EXPECT_EQ(Key(1), "&1 " + Job("F.VLM"));
    // Plug-in host types keep no list.
    EXPECT_TRUE(JobReadRecentJobs(6).empty());

    // Reopening entry 2 (E): the job is read and goes to the top.
    TundraScriptMessageBox(IDNO);
    // Entry 2 is chosen with 231. The list was F, E, D, C, A and becomes E, F, D, C, A.
    JobOpenRecentJob(ui, 231);
    EXPECT_EQ(std::string(JobPaths().jobPath), Job("E.VLM"));
    EXPECT_EQ(VersionOf(host), 1);
    EXPECT_EQ(Key(1), "&1 " + Job("E.VLM"));
    EXPECT_FALSE(JobFiles().untitled);
    // An entry whose file was deleted: the message and a new job.
    JobDatabaseClose();
    ASSERT_TRUE(DeleteFileA(Job("F.VLM").c_str()));
    TundraClearMessageLog();
    // The same 231 now means F, because the reopening above moved E to the top and F to second
    // place.
    JobOpenRecentJob(ui, 231);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"File does not exist!"});
    EXPECT_EQ(std::string(JobPaths().jobPath), Untitled());
}

TEST_F(JobCommands, ShortRecentValueEndsTheListAndStartsANewJob)
{
    // The value ends where the path should begin. Reading stops there, so the valid second entry
    // is not reached either.
    WritePrivateProfileStringA("Job List", "program1", "&1", ini.c_str());
    WritePrivateProfileStringA("Job List", "program2", "&2 C:\\JOBS\\NEWS.VLM", ini.c_str());
    EXPECT_TRUE(JobReadRecentJobs(0).empty());
    JobOpenInitialJob(ui, false);
    EXPECT_EQ(std::string(JobPaths().jobPath), Untitled());
    EXPECT_FALSE(JobFiles().firstOpen);

    // The most recent job opens at start, unless "UseJobStrip" is off.
    const std::string news = Job("NEWS.VLM");
    Saved(news, 1);
    JobFiles().firstOpen = true;
    // Moves away from NEWS first, since otherwise the path check below would pass even if the
    // initial open did nothing.
    JobFileNew(ui);
    JobOpenInitialJob(ui, false);
    EXPECT_EQ(std::string(JobPaths().jobPath), news);
    // NEWS is still in the list, so the untitled job can only result from this setting.
    WritePrivateProfileStringA("Preferences", "UseJobStrip", "FALSE", ini.c_str());
    JobFiles().firstOpen = true;
    JobOpenInitialJob(ui, false);
    EXPECT_EQ(std::string(JobPaths().jobPath), Untitled());
}

TEST_F(JobCommands, CommandLineJobs)
{
    // An on-line still names line 12 of the job named like its folder.
    SetCurrentDirectoryA(dir.path().string().c_str());
    // The still is never created; the path alone is taken apart. Folder News gives NEWS.VLM beside
    // it, and the file name 12 gives the line.
    const std::string still = dir.file("News\\12.ksf");
    OpenCommandLineJob(still.c_str());
    EXPECT_EQ(std::string(JobPaths().jobPath), Job("NEWS.VLM"));
    EXPECT_EQ(JobDb().currentLine, 12);
    // A path that only holds "KSF" is a job path.
    JobDb().currentLine = 0;
    OpenCommandLineJob(Job("KSF.VLM").c_str());
    EXPECT_EQ(std::string(JobPaths().jobPath), Job("KSF.VLM"));
    EXPECT_EQ(JobDb().currentLine, 0);
    // Without a path: the first recent job, or the untitled job of the current folder.
    WritePrivateProfileStringA("Job List", "program1", ("&1 " + Job("A.VLM")).c_str(), ini.c_str());
    OpenCommandLineJob(nullptr);
    EXPECT_EQ(std::string(JobPaths().jobPath), Job("A.VLM"));
    WritePrivateProfileStringA("Job List", "program1", "&1", ini.c_str());
    OpenCommandLineJob(nullptr);
    // The name ends in .VLM here, unlike the .VLQ file that the New command makes.
    EXPECT_EQ(Upper(JobPaths().jobPath), Job("UNTITLED.VLM"));
}

TEST_F(JobCommands, OpenAndItsWayBack)
{
    const std::string a = Job("A.VLM"), b = Job("B.VLM");
    Saved(a, 1);
    // B is saved last and becomes the current job. The different versions let the checks below
    // tell which job's events are loaded.
    Saved(b, 2);
    // Chosen in the dialog: the job is read; the page engine gets an empty page.
    ui.chosen = a;
    // Emptied so that a 999 found afterwards must come from this open.
    ui.engine.clear();
    JobOpenJobFile(ui, false, nullptr);
    EXPECT_EQ(ui.dialogMode, kJobDialogOpen);
    EXPECT_EQ(std::string(JobPaths().jobPath), a);
    EXPECT_EQ(VersionOf(host), 1);
    EXPECT_TRUE(ui.Sent(999));
    // A name given: no dialog.
    ui.dialogMode = -1;
    JobOpenJobFile(ui, true, b.c_str());
    EXPECT_EQ(ui.dialogMode, -1);
    EXPECT_EQ(VersionOf(host), 2);
    // Too little space: the message, and the previous job with its database.
    DkTestFault(-1, DK_FAULT_FREE_SPACE, 1000000);
    TundraClearMessageLog();
    JobOpenJobFile(ui, true, a.c_str());
    DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    // Only the last box is fixed, so other messages may come before it.
    EXPECT_EQ(boxes.back(), "Error opening file!");
    // The way back has several parts, each checked by itself: the path, the open database and,
    // through the version, the events in memory.
    EXPECT_EQ(std::string(JobPaths().jobPath), b);
    EXPECT_EQ(std::string(JobDb().path), b);
    EXPECT_GE(JobDb().handle, 0);
    EXPECT_EQ(VersionOf(host), 2);
    // A cancelled dialog leaves the job.
    ui.chosen.clear();
    JobOpenJobFile(ui, false, nullptr);
    EXPECT_EQ(std::string(JobPaths().jobPath), b);
}
