// Saving and Save As that never lose the previous version, and opening with the
// backup fallback, over real datakeep files and scripted toolkit boxes.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "jobfile/job_format.h"
#include "jobfile/job_paths.h"
#include "job/job_operations.h"
#include "jobsave_fixture.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool IsFile(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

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

bool Shown(const std::string& text)
{
    for (const std::string& b : Boxes())
        if (b == text)
            return true;
    return false;
}

// A job folder with the program-wide state reset, boxes scripted to OK.
struct JobSave : ::testing::Test {
    td_test::TempDir dir;
    std::string job = Upper(dir.file("NEWS.VLM"));
    std::string bak = Upper(dir.file("NEWS.BAK"));
    std::string bad = Upper(dir.file("NEWS.BAD"));
    std::string tmp = Upper(dir.file("NEWS.VLM.TMP"));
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
        TundraClearMessageLog();
    }
    void TearDown() override
    {
        DeleteJobEvents(host);
        DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
        ResetJobFileState();
        TundraScriptMessageBox(0);
    }
    int Open(const std::string& path)
    {
        char p[MAX_PATH];
        snprintf(p, sizeof p, "%s", path.c_str());
        return JobLoadDatabase(ui, p, false);
    }
    // The job file written with version v (opened first as a new job).
    void SaveVersion(int v, const std::string& path)
    {
        ASSERT_EQ(Open(path), 1);
        BuildVersion(host, v);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    }
    // The version a file holds, read as the job (the current job replaced).
    int VersionIn(const std::string& path)
    {
        if (Open(path) != 1)
            return -1;
        return VersionOf(host);
    }
};

}  // namespace

TEST_F(JobSave, SavedJobOpensAgainAndTheBackupHoldsTheVersionBefore)
{
    SaveVersion(1, job);
    EXPECT_EQ(ui.recent.back(), job);
    EXPECT_EQ(std::string(JobDb().path), job);
    EXPECT_GE(JobDb().handle, 0);
    EXPECT_FALSE(JobFiles().jobIsNew);
    BuildVersion(host, 2);
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    BuildVersion(host, 3);
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    // Exactly one backup, holding the version before the last save; nothing else left.
    EXPECT_EQ(VersionIn(job), 3);
    EXPECT_EQ(VersionIn(bak), 2);
    EXPECT_FALSE(IsFile(tmp));
    EXPECT_FALSE(IsFile(bak + ".TMP"));
    const std::vector<std::string> expected = {"Writing VLM File...", "Creating New File...", "Writing VLM File...",
                                               "Making Backup File..."};
    ui.statuses.clear();
    Open(job);
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    EXPECT_EQ(ui.statuses, expected);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(JobSave, JobNumbersGoOnAfterASave)
{
    ASSERT_EQ(Open(job), 1);
    BuildVersion(host, 1);
    const int32_t first = host.NextImageNumber();
    const int32_t second = host.NextImageNumber();
    EXPECT_EQ(second, first + 1);
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    ASSERT_EQ(Open(job), 1);
    // Whatever the load numbered, no number given before comes again.
    EXPECT_GE(JobDb().imageNumber, second);
    EXPECT_GT(host.NextImageNumber(), second);
}

TEST_F(JobSave, FailedSaveKeepsThePreviousVersionAndTheBackup)
{
    struct Case {
        const char* what;
        int failWrite;        // the seam fails this write of the new version (0: none)
        bool backupFolder;    // a folder takes the backup's name
        bool readOnly;        // the job file is read-only
    };
    const Case cases[] = {
        {"a folder named like the backup", 0, true, false},
        {"a read-only job file", 0, false, true},
        {"the fifth write failing", 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(bak.c_str());
        RemoveDirectoryA(bak.c_str());
        SaveVersion(1, job);
        BuildVersion(host, 2);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);   // the backup holds version 1
        std::string bakBefore;
        if (c.backupFolder) {
            DeleteFileA(bak.c_str());
            ASSERT_TRUE(CreateDirectoryA(bak.c_str(), nullptr));
        } else {
            bakBefore = Bytes(bak);
        }
        if (c.readOnly) {
            JobDatabaseClose();
            SetFileAttributesA(job.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        if (c.failWrite)
            ui.onStatus = [&](const std::string& s) {
                if (s == "Writing VLM File..." && JobDb().handle >= 0 && std::string(JobDb().path) == tmp)
                    DkTestFault(JobDb().handle, DK_FAULT_FAIL, c.failWrite);
            };
        TundraClearMessageLog();
        BuildVersion(host, 3);
        EXPECT_EQ(JobSaveFile(ui), kJobSaveFailed);
        ui.onStatus = nullptr;
        EXPECT_TRUE(Shown("Error writing file"));
        EXPECT_NE(JobGetChangeState(), 0);     // the job still differs from its file
        EXPECT_FALSE(IsFile(tmp));
        SetFileAttributesA(job.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (c.backupFolder) {
            EXPECT_FALSE(IsFile(bak));
            EXPECT_TRUE(RemoveDirectoryA(bak.c_str()));
        } else {
            EXPECT_TRUE(Bytes(bak) == bakBefore) << "the backup changed";
        }
        TundraClearMessageLog();
        EXPECT_EQ(VersionIn(job), 2);
        EXPECT_TRUE(Boxes().empty());          // no integrity fault
        DeleteJobEvents(host);
        JobDatabaseClose();
        DeleteFileA(job.c_str());
    }
}

// The content index (record 7) holds one entry per labelled comment, DVE, switcher
// and page line of the whole job, once however many events were saved; the same
// after a second save.
TEST_F(JobSave, WritesContentIndexOnce)
{
    ASSERT_EQ(Open(job), 1);
    BuildVersion(host, 2);  // four events
    // The page lines' labels in job order; headers and the unlabelled comments have none.
    const std::vector<std::string> labels = {"V2 E1", "V2 E2", "V2 E3", "V2 E4"};
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
        int32_t key = kJobKeyContentIndex, size = 0;
        void* p = DkRead(JobDb().handle, &key, nullptr, &size);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(size_t(size), labels.size() * sizeof(ContentIndexEntry));
        const auto* entries = static_cast<const ContentIndexEntry*>(p);
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(std::string(entries[i].text), labels[i]);
            // The page block's key: event i + 1, line 2, part 110.
            EXPECT_EQ(entries[i].pageKey, int32_t((i + 1) * 1000000 + 2000 + 110));
        }
        DkFree(p);
    }
}

// A scrap book short of space is warned about once per save, before the events are
// written; the save goes on.
TEST_F(JobSave, LowScrapBookSpaceWarnsOncePerSave)
{
    const std::string warning =
        "WARNING: The system is getting low on disk space (less then 1MB).\nPlease remove any unused files.";
    ASSERT_EQ(Open(job), 1);
    BuildVersion(host, 2);
    for (bool low : {false, true}) {
        SCOPED_TRACE(low);
        host.messages.clear();
        host.scrapSpaceLow = low;
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
        EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), warning), low ? 1 : 0);
    }
    host.scrapSpaceLow = false;
    EXPECT_EQ(VersionIn(job), 2);
}

TEST_F(JobSave, TooLittleSpaceForTheBackupStillSavesTheJob)
{
    SaveVersion(1, job);
    BuildVersion(host, 2);
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    const std::string bakBefore = Bytes(bak);
    // The job file carries a large record of an older program, so that its copy
    // needs more than the drive is made to have.
    int32_t key = 50;
    std::vector<uint8_t> big(90000, 7);
    ASSERT_EQ(DkWrite(JobDb().handle, &key, nullptr, big.data(), int32_t(big.size())), 1);
    DkTestFault(-1, DK_FAULT_FREE_SPACE, 150000);
    TundraClearMessageLog();
    BuildVersion(host, 3);
    EXPECT_EQ(JobSaveFile(ui), kJobSaved);
    EXPECT_TRUE(Shown("Error - not enough space to make backup!"));
    EXPECT_TRUE(Bytes(bak) == bakBefore) << "the backup changed";
    DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
    EXPECT_EQ(VersionIn(job), 3);

    // Too little for the save itself: nothing changes.
    const std::string jobBefore = Bytes(job);
    DkTestFault(-1, DK_FAULT_FREE_SPACE, 100000);
    TundraClearMessageLog();
    EXPECT_EQ(JobSaveFile(ui), kJobSaveNothing);
    EXPECT_TRUE(Shown("Error - not enough space to save file!"));
    DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
    JobDatabaseClose();
    EXPECT_TRUE(Bytes(job) == jobBefore) << "the job file changed";
}

TEST_F(JobSave, SaveAsWritesTheNewFileAndReadsItBack)
{
    const std::string untitled = Upper(dir.file("UNTITLED.VLQ"));
    const std::string other = Upper(dir.file("OTHER.VLM"));
    ASSERT_EQ(Open(untitled), 1);
    EXPECT_TRUE(JobFiles().jobIsNew);
    BuildVersion(host, 2);
    ui.saveAsPath = other;
    ui.recent.clear();
    ASSERT_EQ(JobSaveAs(ui), kJobSaved);
    EXPECT_EQ(std::string(JobPaths().jobPath), other);
    EXPECT_EQ(std::string(JobDb().path), other);
    EXPECT_EQ(VersionOf(host), 2);               // the job is the file read back
    EXPECT_FALSE(IsFile(untitled));              // the old new-job file goes after success
    EXPECT_FALSE(IsFile(other + ".TMP"));
    EXPECT_EQ(ui.recent, std::vector<std::string>{other});
    EXPECT_FALSE(JobFiles().untitled);
    EXPECT_EQ(VersionIn(other), 2);

    // The reserved name asks first; No ends the command.
    TundraScriptMessageBox(IDNO);
    ui.saveAsPath = untitled;
    EXPECT_EQ(JobSaveAs(ui), kJobSaveNothing);
    EXPECT_TRUE(Shown("Reserved file name!\nPlease enter another file name."));
    EXPECT_FALSE(IsFile(untitled));
    // A cancelled dialog and a name without extension change nothing.
    TundraScriptMessageBox(IDOK);
    ui.saveAsPath.clear();
    EXPECT_EQ(JobSaveAs(ui), kJobSaveNothing);
    ui.saveAsPath = Upper(dir.file("NOEXT"));
    EXPECT_EQ(JobSaveAs(ui), kJobSaveNothing);
    EXPECT_TRUE(Shown(ui.saveAsPath + "\nInvalid File Name"));
    EXPECT_EQ(std::string(JobPaths().jobPath), other);
}

TEST_F(JobSave, FailedSaveAsLeavesTheTargetAndKeepsTheOldJob)
{
    const std::string other = Upper(dir.file("OTHER.VLM"));
    SaveVersion(1, other);
    SaveVersion(2, job);
    const std::string otherBefore = Bytes(other);
    struct Case { const char* what; int failWrite; int32_t freeBytes; const char* message; };
    const Case cases[] = {
        {"the third write failing", 3, -1, "Error writing file"},
        {"1,000,000 bytes free", 0, 1000000, "Error not enough space to save file (1MB minimum)!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(VersionIn(job), 2);
        BuildVersion(host, 3);
        ui.saveAsPath = other;
        ui.onStatus = [&](const std::string& s) {
            if (c.failWrite && s == "Writing VLM File..." && JobDb().handle >= 0 &&
                std::string(JobDb().path) == other + ".TMP")
                DkTestFault(JobDb().handle, DK_FAULT_FAIL, c.failWrite);
        };
        if (c.freeBytes >= 0)
            DkTestFault(-1, DK_FAULT_FREE_SPACE, c.freeBytes);
        TundraClearMessageLog();
        EXPECT_NE(JobSaveAs(ui), kJobSaved);
        DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
        ui.onStatus = nullptr;
        EXPECT_TRUE(Shown(c.message));
        EXPECT_TRUE(Bytes(other) == otherBefore) << "the other file changed";
        EXPECT_EQ(std::string(JobPaths().jobPath), job);
        EXPECT_EQ(std::string(JobDb().path), job);
        EXPECT_GE(JobDb().handle, 0);
        // The next Save writes the old file.
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
        EXPECT_EQ(VersionIn(job), 3);
        EXPECT_TRUE(Bytes(other) == otherBefore) << "the other file changed";
        BuildVersion(host, 2);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    }
}

TEST_F(JobSave, OpenWithTooLittleSpaceChangesNothing)
{
    const std::string other = Upper(dir.file("OTHER.VLM"));
    SaveVersion(1, other);
    SaveVersion(2, job);
    const int handle = JobDb().handle;
    DkTestFault(-1, DK_FAULT_FREE_SPACE, 1000000);
    EXPECT_EQ(Open(other), 0);
    DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
    EXPECT_TRUE(Shown("Error not enough space to open file (1MB minimum)!"));
    EXPECT_EQ(std::string(JobPaths().jobPath), job);
    EXPECT_EQ(std::string(JobDb().path), job);
    EXPECT_EQ(JobDb().handle, handle);
    EXPECT_EQ(VersionOf(host), 2);
    // The next Save still writes the job's own file.
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    EXPECT_EQ(VersionIn(other), 1);
}

TEST_F(JobSave, DamagedFileOpensFromItsBackupAndIsKeptAside)
{
    enum Backup { kGood, kDamaged, kMissing };
    struct Case { const char* what; Backup backup; int version; const char* message; };
    const Case cases[] = {
        {"good backup", kGood, 1, nullptr},
        {"damaged backup", kDamaged, 0, "Backup file integrity fault detected.\n"},
        {"no backup", kMissing, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(bak.c_str());
        DeleteFileA(bad.c_str());
        SaveVersion(1, job);
        BuildVersion(host, 2);
        ASSERT_EQ(JobSaveFile(ui), kJobSaved);
        if (c.backup == kDamaged) {
            std::ofstream(bak, std::ios::binary | std::ios::app) << std::string(37, '\x5A');
        } else if (c.backup == kMissing) {
            DeleteFileA(bak.c_str());
        }
        const std::string bakBefore = IsFile(bak) ? Bytes(bak) : "";
        // The process dies in the middle of a time-code offset write into the open file.
        ASSERT_EQ(DkTestFault(JobDb().handle, DK_FAULT_CRASH, 1), 1);
        JobDb().timecodeOffset = 1234;
        host.mgr.WriteTimecodeOffset();
        JobDatabaseClose();
        const std::string damaged = Bytes(job);
        TundraClearMessageLog();
        ASSERT_EQ(Open(job), c.version ? 1 : 0);
        EXPECT_TRUE(Shown("File integrity fault detected.\nAttempting to load backup copy."));
        if (c.message) {
            EXPECT_TRUE(Shown(c.message));
        }
        if (c.version) {
            EXPECT_EQ(VersionOf(host), c.version);
        } else {
            // Without a backup that loads the operator is told where the damaged file
            // went, and no job is left under its name.
            EXPECT_TRUE(Shown("No backup copy of " + job + " could be loaded.\nThe damaged file was kept as " + bad +
                              "."));
            EXPECT_FALSE(IsFile(job));
            EXPECT_LT(JobDb().handle, 0);
        }
        // The set-aside file is the damaged file byte for byte.
        EXPECT_TRUE(Bytes(bad) == damaged) << "the set-aside file is not the damaged one";
        EXPECT_TRUE((IsFile(bak) ? Bytes(bak) : "") == bakBefore) << "the backup changed";
        EXPECT_FALSE(IsFile(tmp));
        // The damaged file set aside again replaces an older one.
        JobDatabaseClose();
        DeleteJobEvents(host);
        DeleteFileA(job.c_str());
    }
}

TEST_F(JobSave, BigFileOpensWithoutTheCheck)
{
    SaveVersion(1, job);
    std::vector<uint8_t> big(kJobCheckLimit, 1);
    int32_t key = 50;
    ASSERT_EQ(DkWrite(JobDb().handle, &key, nullptr, big.data(), int32_t(big.size())), 1);
    // A cut tail behind the records: the check would fail.
    JobDatabaseClose();
    std::ofstream(job, std::ios::binary | std::ios::app) << std::string(21, '\x11');
    TundraClearMessageLog();
    EXPECT_EQ(Open(job), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(VersionOf(host), 1);
    EXPECT_FALSE(IsFile(bad));
}

TEST_F(JobSave, ReadingTheJobRecords)
{
    // Event 2 missing with event 3 present: one event.
    SaveVersion(3, job);
    int32_t key = 2 * 1000000 + 1000;
    ASSERT_EQ(DkDelete(JobDb().handle, &key, nullptr), 1);
    ASSERT_EQ(Open(job), 1);
    ASSERT_NE(host.head, nullptr);
    EXPECT_EQ(host.head->m_next, nullptr);
    EXPECT_EQ(LabelOf(host.head), "V3 E1");

    // No event picture: the first layout line keeps its stored job number.
    static_cast<CLabelCell*>(LayoutOf(host.head)->FindCell(6))->m_word1 = 41;
    LayoutOf(host.head)->FindCell(6)->SetChanged(1);
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    ASSERT_EQ(Open(job), 1);
    EXPECT_EQ(static_cast<CLabelCell*>(LayoutOf(host.head)->FindCell(6))->m_word1, 41);

    // An empty file: a header and a layout line with a fresh job number.
    const std::string empty = Upper(dir.file("EMPTY.VLM"));
    ASSERT_EQ(Open(empty), 1);
    EXPECT_TRUE(JobFiles().jobIsNew);
    ASSERT_NE(host.head, nullptr);
    EXPECT_EQ(host.head->m_next, nullptr);
    EXPECT_EQ(host.head->CountLines(), 2);
    EXPECT_NE(static_cast<CLabelCell*>(LayoutOf(host.head)->FindCell(6))->m_word1, 0);
}

TEST_F(JobSave, OldStyleLayoutsAskOncePerEventThatHoldsOne)
{
    ASSERT_EQ(Open(job), 1);
    BuildVersion(host, 2);   // four events
    // Pages marked old ('O') in events 1 and 3, current ('N') in 2; event 4 has none.
    const char marks[] = {'O', 'N', 'O'};
    int i = 0;
    for (CJobEvent* e = host.head; e && i < 3; e = e->m_next, ++i) {
        char* page = static_cast<char*>(JobHeapAlloc(64));
        page[0] = marks[i];
        LayoutOf(e)->m_mainBlock = page;
    }
    ASSERT_EQ(JobSaveFile(ui), kJobSaved);
    int tested = 0;
    ui.oldLayout = [&](const void* page) { ++tested; return static_cast<const char*>(page)[0] == 'O'; };
    struct Case { std::vector<int> answers; size_t boxes; bool converts; };
    const Case cases[] = {{{IDYES, IDOK, IDNO}, 3, true}, {{IDNO, IDNO}, 2, false}};
    for (const Case& c : cases) {
        tested = 0;
        ui.mainCommands.clear();
        ui.answers = c.answers;
        TundraClearMessageLog();
        ASSERT_EQ(Open(job), 1);
        EXPECT_EQ(tested, 3);
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.boxes);
        EXPECT_NE(boxes[0].find("old-style layouts"), std::string::npos);
        if (c.converts) {
            EXPECT_NE(boxes[1].find("4.1 layouts"), std::string::npos);
            const std::vector<std::pair<int, intptr_t>> expected = {{128, 0}, {369, 1}};
            EXPECT_EQ(ui.mainCommands, expected);
        } else {
            EXPECT_TRUE(ui.mainCommands.empty());
        }
    }
}
