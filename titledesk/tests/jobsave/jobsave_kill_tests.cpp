// A save killed at any moment: the helper program saves version 2 over version 1
// and is killed with TerminateProcess at a point of the save.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "jobsave_fixture.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

bool IsFile(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string HelperPath()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string p = self;
    return p.substr(0, p.find_last_of('\\') + 1) + "titledesk_jobsave_helper.exe";
}

struct HelperRun {
    bool exited = false;
    DWORD code = 0;
};

// Runs the helper with the job and its wait; when it reaches the wait (its marker
// appears) it is killed, after delayMs more when given. Gives how it ended.
HelperRun RunHelper(const std::string& job, const std::string& at, int delayMs = 0)
{
    HelperRun r;
    const std::string marker = job + ".go";
    DeleteFileA(marker.c_str());
    std::string cmd = "\"" + HelperPath() + "\" \"" + job + "\" " + at;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    // Under a heavily loaded machine Wine now and then fails to start a
    // process at all; the helper is started again then (a few times), as the
    // test runner does for test programs.
    bool started = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 4 && !started; ++attempt) {
        if (attempt) Sleep(200);
        started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
        if (!started) error = GetLastError();
    }
    if (!started) {
        ADD_FAILURE() << "cannot start " << cmd << " (error " << error << ")";
        return r;
    }
    for (int i = 0; i < 6000; ++i) {
        if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
            r.exited = true;
            break;
        }
        if (IsFile(marker)) {
            if (delayMs)
                Sleep(DWORD(delayMs));
            break;
        }
    }
    if (!r.exited) {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    GetExitCodeProcess(pi.hProcess, &r.code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    DeleteFileA(marker.c_str());
    return r;
}

struct KilledSave : ::testing::Test {
    td_test::TempDir dir;
    std::string job = Upper(dir.file("KILL.VLM"));
    JobFileTestHost host;
    ScriptedUi ui;

    static std::string Upper(std::string s)
    {
        for (char& c : s)
            c = char(toupper((unsigned char)c));
        return s;
    }
    void SetUp() override
    {
        ResetJobFileState();
        TundraScriptMessageBox(IDOK);
    }
    void TearDown() override
    {
        DeleteJobEvents(host);
        ResetJobFileState();
        TundraScriptMessageBox(0);
    }
    int Open()
    {
        char p[MAX_PATH];
        snprintf(p, sizeof p, "%s", job.c_str());
        return JobLoadDatabase(ui, p, false);
    }
    // The job file holds version 1 and is closed for the helper.
    void PrepareVersion1()
    {
        ASSERT_EQ(Open(), 1);
        BuildVersion(host, 1);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
        DeleteJobEvents(host);
        JobDatabaseClose();
    }
    // The version the job file opens with; no box may come up.
    int Reopen()
    {
        TundraClearMessageLog();
        const int opened = Open();
        const int boxes = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
        EXPECT_EQ(boxes, 0) << "a box came up at the open";
        return opened == 1 ? VersionOf(host) : -1;
    }
    // The next save leaves nothing of the killed one behind.
    void SaveAgainLeavesNoLeftovers()
    {
        BuildVersion(host, 3);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
        EXPECT_FALSE(IsFile(job + ".TMP"));
        EXPECT_FALSE(IsFile(Upper(dir.file("KILL.BAK.TMP"))));
        DeleteJobEvents(host);
        JobDatabaseClose();
        DeleteFileA(job.c_str());
        DeleteFileA(Upper(dir.file("KILL.BAK")).c_str());
    }
};

}  // namespace

TEST_F(KilledSave, PreviousVersionSurvivesAKillAtEveryPointOfTheSave)
{
    // A whole run: how many record writes the save makes.
    PrepareVersion1();
    const HelperRun whole = RunHelper(job, "count");
    ASSERT_TRUE(whole.exited);
    ASSERT_EQ(whole.code, 0u);
    FILE* f = fopen((job + ".writes").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int writes = 0;
    ASSERT_EQ(fscanf(f, "%d", &writes), 1);
    fclose(f);
    ASSERT_GT(writes, 20);
    EXPECT_EQ(Reopen(), 2);
    SaveAgainLeavesNoLeftovers();

    // Killed after the n-th write, and with the new version complete before the
    // backup is made: version 1 whole. Killed after the final move: version 2.
    std::vector<std::string> points;
    const int stride = writes / 12 > 0 ? writes / 12 : 1;
    for (int n = 1; n <= writes; n += stride)
        points.push_back("w" + std::to_string(n));
    points.push_back("w" + std::to_string(writes));
    points.push_back("backup");
    points.push_back("done");
    for (const std::string& at : points) {
        SCOPED_TRACE(at);
        PrepareVersion1();
        const HelperRun r = RunHelper(job, at);
        EXPECT_FALSE(r.exited) << "the helper ended with " << r.code;
        EXPECT_EQ(Reopen(), at == "done" ? 2 : 1);
        SaveAgainLeavesNoLeftovers();
    }
}

TEST_F(KilledSave, KilledOnATimerOpensWithOneWholeVersion)
{
    for (int delay : {0, 2, 5, 10, 20, 40}) {
        SCOPED_TRACE(delay);
        PrepareVersion1();
        RunHelper(job, "go", delay);
        const int v = Reopen();
        EXPECT_TRUE(v == 1 || v == 2) << "opened as " << v;
        SaveAgainLeavesNoLeftovers();
    }
}
