// The job database's record manager over a real datakeep job file, and the on-line
// files of a job in a temporary folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include "datakeep.h"
#include "fake_job_host.h"
#include "jobfile/job_format.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/image_mgr.h"
#include "online/online_files.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

// An open job file for the record manager, closed at the end.
struct OpenJobFile {
    td_test::TempDir dir;
    std::string path = dir.file("job.vlm");
    OpenJobFile() { Open(); }
    ~OpenJobFile() { Close(); }
    void Open() { ASSERT_TRUE(JobDatabaseOpen(nullptr, path.c_str())); }
    void Close() { JobDatabaseClose(); }
    uint32_t U32(int32_t key)
    {
        uint32_t v = 0xDEADBEEF;
        DkReadInto(JobDb().handle, &key, nullptr, &v, 4);
        return v;
    }
    bool Has(int32_t key) { return DkReadInto(JobDb().handle, &key, nullptr, nullptr, 0) > 0; }
};

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TEST(ImageMgr, CountersAndVersion)
{
    ASSERT_GE(JobDb().handle, -1);
    CImageMgr mgr;
    EXPECT_EQ(mgr.m_number, 0);
    EXPECT_STREQ(mgr.m_name, "List");
    EXPECT_EQ(mgr.NextImageNumber(), 1);    // no job file: nothing stored
    EXPECT_EQ(mgr.ReadFormatVersion(), 1);
    EXPECT_EQ(mgr.LoadCounters(), 1);

    OpenJobFile job;
    ASSERT_GE(JobDb().handle, 0);
    // A file without record 9 gets it on the first read.
    EXPECT_EQ(mgr.ReadFormatVersion(), 0);
    EXPECT_EQ(job.U32(kJobKeyFormatVersion), 110u);
    EXPECT_EQ(mgr.ReadFormatVersion(), 110);
    EXPECT_EQ(mgr.NextImageNumber(), 1);
    EXPECT_EQ(mgr.NextImageNumber(), 2);
    EXPECT_EQ(JobDb().imageNumber, 2);
    mgr.WriteFormatVersion(5);
    EXPECT_EQ(job.U32(kJobKeyFormatVersion), 110u);
    // Record 4: absent gives 1 and stores 0; present is kept.
    EXPECT_EQ(mgr.LoadCounters(), 1);
    EXPECT_EQ(job.U32(kJobKeyCurrentLine), 0u);
    mgr.WriteCurrentLineRecord(17);
    job.Close();
    job.Open();
    EXPECT_EQ(mgr.NextImageNumber(), 3);    // the counter survived close and reopen
    EXPECT_EQ(mgr.LoadCounters(), 17);
    ASSERT_EQ(DkCheck(JobDb().handle, -1) != 0, true);
}

TEST(ImageMgr, RecordsBlocksAndTheFreeSpaceRule)
{
    OpenJobFile job;
    CImageMgr mgr;
    std::string data(10000, 'r');
    ASSERT_TRUE(mgr.WriteRecord(2001100, data.data(), int32_t(data.size())));
    EXPECT_EQ(JobDb().lastKey, 2001100);
    HGLOBAL b = mgr.ReadRecord(2001100);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(GlobalFlags(b) & GMEM_DISCARDABLE, GMEM_DISCARDABLE);
    EXPECT_GE(GlobalSize(b), data.size());
    EXPECT_EQ(memcmp(GlobalLock(b), data.data(), data.size()), 0);
    GlobalUnlock(b);
    GlobalFree(b);
    char head[4] = {};
    EXPECT_TRUE(mgr.ReadRecordHead(2001100, head, 4));
    EXPECT_EQ(std::string(head, 4), "rrrr");
    EXPECT_EQ(mgr.ReadRecord(5555), nullptr);
    EXPECT_FALSE(mgr.ReadRecordHead(5555, head, 4));

    // More than 2 x 10,000 + 2,048 free bytes are needed.
    ASSERT_TRUE(DkTestFault(-1, DK_FAULT_FREE_SPACE, 22048));
    EXPECT_FALSE(mgr.WriteRecord(2001101, data.data(), int32_t(data.size())));
    EXPECT_FALSE(job.Has(2001101));
    DkTestFault(-1, DK_FAULT_FREE_SPACE, 22049);
    EXPECT_TRUE(mgr.WriteRecord(2001101, data.data(), int32_t(data.size())));
    DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
    EXPECT_EQ(GetFreeDiskSpaceIfEnough(job.path.c_str(), int64_t(3) << 31), 0);   // past what 64 reports
    EXPECT_GT(GetFreeDiskSpaceIfEnough(job.path.c_str(), 1), 1);

    // The effects block and the time code offset travel through records 5 and 6.
    JobDb().effects = malloc(40);
    memset(JobDb().effects, 7, 40);
    JobDb().effectsSize = 40;
    mgr.WriteEffectsBlock();
    JobDb().timecodeOffset = 0x01020304;
    JobDb().timecodeToggle = 1;
    mgr.WriteTimecodeOffset();
    free(JobDb().effects);
    JobDb().effects = nullptr;
    JobDb().effectsSize = 0;
    JobDb().timecodeOffset = 0;
    JobDb().timecodeToggle = 0;
    mgr.ReadEffectsBlock();
    mgr.ReadTimecodeOffset();
    ASSERT_NE(JobDb().effects, nullptr);
    EXPECT_EQ(JobDb().effectsSize, 40);
    EXPECT_EQ(static_cast<unsigned char*>(JobDb().effects)[39], 7);
    EXPECT_EQ(JobDb().timecodeOffset, 0x01020304u);
    EXPECT_EQ(JobDb().timecodeToggle, 1u);
    int32_t key = kJobKeyTimecodeOffset;
    DkDelete(JobDb().handle, &key, nullptr);
    key = kJobKeyEffects;
    DkDelete(JobDb().handle, &key, nullptr);
    mgr.ReadTimecodeOffset();
    mgr.ReadEffectsBlock();
    EXPECT_EQ(JobDb().timecodeOffset, 0u);   // absent: 0, the toggle kept
    EXPECT_EQ(JobDb().timecodeToggle, 1u);
    EXPECT_EQ(JobDb().effects, nullptr);

    job.Close();
    EXPECT_FALSE(mgr.WriteRecord(1, "x", 1));   // closed: nothing is written
    EXPECT_EQ(mgr.ReadRecord(2001100), nullptr);
}

// ---------------------------------------------------------------- on-line files

namespace {

// A job of two events in a temporary folder: event 1 has a layout line "Head" and a
// DVE line numbered 12 with a 19-character short name; event 2 a layout line.
struct OnlineJob {
    td_test::TempDir dir;
    FakeJobHost h;
    CJobEvent* e1 = new CJobEvent(1, 0);
    CJobEvent* e2 = new CJobEvent(2, 0);
    CJobAction* layout;
    CJobAction* dve;
    CJobAction* layout2;
    std::string online;

    OnlineJob()
    {
        h.head = e1;
        e1->m_next = e2;
        layout = e1->m_firstLine->m_next;
        dve = new CDveAction(e1, 3, 1, 12);
        layout->m_next = dve;
        layout2 = e2->m_firstLine->m_next;
        Label(layout, 0, "Head");
        Label(dve, 12, "ABCDEFGHIJKLMNOPQRS");
        Label(layout2, 0, "Second");
        JobFilePaths& p = JobPaths();
        memset(&p, 0, sizeof p);
        snprintf(p.jobPath, sizeof p.jobPath, "%s", dir.file("news.vlm").c_str());
        snprintf(p.jobBase, sizeof p.jobBase, "%s", dir.file("news").c_str());
        JobFileSettings& s = JobSettings();
        memset(&s, 0, sizeof s);
        s.outputFormat = 2;
        strcpy(s.productTitle, "titledesk");
        online = dir.file("news.OnlineFiles");
        CreateDirectoryA(online.c_str(), nullptr);
        TundraClearMessageLog();
    }
    ~OnlineJob()
    {
        TundraScriptMessageBox(0);
        delete e1;
        delete e2;
    }
    static void Label(CJobAction* a, int32_t n, const char* shortName)
    {
        CLabelCell* l = static_cast<CLabelCell*>(a->FindCell(6));
        ASSERT_NE(l, nullptr);
        l->m_word1 = n;
        memset(l->m_shortName, 0, sizeof l->m_shortName);
        snprintf(l->m_shortName, sizeof l->m_shortName, "%s", shortName);
    }
    static std::string ShortName(CJobAction* a) { return static_cast<CLabelCell*>(a->FindCell(6))->m_shortName; }
    static int32_t Number(CJobAction* a) { return static_cast<CLabelCell*>(a->FindCell(6))->m_word1; }
    std::string In(const char* name) const { return online + "\\" + name; }
};

}  // namespace

TEST(OnlineFiles, NamesFollowTheLabelCells)
{
    OnlineJob j;
    char path[260];
    ASSERT_EQ(JobMakeOnlineFileName(0, j.layout, path), 1);
    EXPECT_EQ(std::string(path), j.In("Head.TGA"));
    ASSERT_EQ(JobMakeOnlineFileName(0, j.dve, path), 1);
    EXPECT_EQ(std::string(path), j.In("12.DVE"));
    EXPECT_EQ(j.ShortName(j.dve), "12");

    // "-A" is no text: the job model gives the line a number, which names it.
    j.h.imageCounter = 40;
    OnlineJob::Label(j.layout2, 0, "-A");
    ASSERT_EQ(JobMakeOnlineFileName(0, j.layout2, path), 1);
    EXPECT_EQ(j.Number(j.layout2), 41);
    EXPECT_EQ(std::string(path), j.In("41.TGA"));
    EXPECT_NE(j.layout2->m_changed, 0);

    // Renumbering: a short name's number that another line carries is replaced.
    OnlineJob::Label(j.layout2, 0, "12");
    ASSERT_EQ(JobMakeOnlineFileName(1, j.layout2, path), 1);
    EXPECT_EQ(j.Number(j.layout2), 42);
    EXPECT_EQ(std::string(path), j.In("12.TGA"));

    EXPECT_EQ(JobMakeOnlineFileName(0, nullptr, path), 0);
    EXPECT_STREQ(path, "Err");
    CCrawlSpeedAction speed(j.e2, 9, 2, 11);   // a line without label cell
    ASSERT_EQ(speed.FindCell(6), nullptr);
    strcpy(path, "kept");
    EXPECT_EQ(JobMakeOnlineFileName(0, &speed, path), 0);
    EXPECT_STREQ(path, "kept");

    // The directory with a folder of its own and for host type 2.
    char dir[260];
    strcpy(JobSettings().onlineDirectory, "D:\\online");
    JobGetOnlineFilesDir(dir, sizeof dir);
    EXPECT_STREQ(dir, "D:\\online\\news.OnlineFiles");
    JobSettings().onlineDirectory[0] = 0;
    JobSettings().hostType = 2;
    JobGetOnlineFilesDir(dir, sizeof dir);
    EXPECT_EQ(std::string(dir), j.dir.file("news"));
}

TEST(OnlineFiles, CheckedAgainstTheRecordedTime)
{
    OnlineJob j;
    char path[260];
    int exists = -1;
    EXPECT_EQ(JobOnlineFileOutOfDate(0, j.layout, path, &exists), 1);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(std::string(path), j.In("Head.TGA"));
    EXPECT_NE(JobRecordOnlineFile(path, j.layout), 0);   // no file yet

    WriteFile(j.In("Head.TGA"), "pixels");
    j.layout->m_changed = 0;
    EXPECT_EQ(JobRecordOnlineFile(j.In("Head.KSF").c_str(), j.layout), 0);   // the format's extension
    EXPECT_NE(j.layout->m_changed, 0);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(JobOnlineFileOutOfDate(0, j.layout, path, &exists), 0);
    EXPECT_EQ(exists, 1);

    // A changed modification time makes the line out of date.
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    reinterpret_cast<ULARGE_INTEGER*>(&later)->QuadPart += 10ull * 60 * 10000000;
    SetFileTime(f, nullptr, nullptr, &later);
    CloseHandle(f);
    EXPECT_EQ(JobOnlineFileOutOfDate(0, j.layout, path, &exists), 1);
    EXPECT_EQ(exists, 1);

    // An empty file is reported and still recorded.
    WriteFile(j.In("Second.TGA"), "");
    TundraScriptMessageBox(TUNDRA_ID_OK);
    EXPECT_EQ(JobRecordOnlineFile(j.In("Second.TGA").c_str(), j.layout2), 0);
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[64], text[128];
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "titledesk");
    EXPECT_STREQ(text, "Error Creating On-Line File (Empty file or disk may be full)");
    EXPECT_EQ(JobOnlineFileOutOfDate(0, j.layout2, path, &exists), 0);

    // With the on-line run refreshing, the page is handed back first.
    static std::vector<std::pair<uintptr_t, intptr_t>> sent;
    sent.clear();
    j.layout->m_sendHook = [](void*, unsigned msg, uintptr_t w, intptr_t l) -> intptr_t {
        if (msg == 0x0111)
            sent.push_back({w, l});
        return 0;
    };
    JobOnlineRun() = {true, true, true};
    JobOnlineFileOutOfDate(0, j.layout, path, &exists);
    JobOnlineRun() = {};
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(uintptr_t(997), intptr_t(-99)));
    EXPECT_EQ(sent[1], std::make_pair(uintptr_t(999), intptr_t(0)));
}

TEST(OnlineFiles, RemovalStaysInsideTheDirectory)
{
    OnlineJob j;
    WriteFile(j.In("Head.TGA"), "1");
    WriteFile(j.In("12.DVE"), "2");

    // No keeps everything; Yes removes the files and the emptied directory.
    TundraScriptMessageBox(TUNDRA_ID_NO);
    JobRemoveOnlineFiles(0);
    EXPECT_TRUE(Exists(j.In("Head.TGA")));
    EXPECT_TRUE(Exists(j.online));
    TundraScriptMessageBox(TUNDRA_ID_YES);
    TundraClearMessageLog();
    JobRemoveOnlineFiles(0);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);   // asked once
    EXPECT_FALSE(Exists(j.In("Head.TGA")));
    EXPECT_FALSE(Exists(j.In("12.DVE")));
    EXPECT_FALSE(Exists(j.online));

    // A short name that climbs out of the directory is numbered instead.
    CreateDirectoryA(j.online.c_str(), nullptr);
    const std::string victim = j.dir.file("victim.TGA");
    WriteFile(victim, "keep me");
    OnlineJob::Label(j.layout, 0, "A\\..\\..\\victim");
    OnlineJob::Label(j.layout2, 5, "A\\..\\..\\victim");
    JobRemoveOnlineFiles(1);
    EXPECT_TRUE(Exists(victim));
    EXPECT_EQ(j.ShortName(j.layout2), "5");

    // Other host types remove no file but an empty directory all the same.
    EXPECT_FALSE(Exists(j.online));   // emptied above
    CreateDirectoryA(j.online.c_str(), nullptr);
    WriteFile(j.In("5.TGA"), "x");
    JobSettings().hostType = 1;
    JobRemoveOnlineFiles(1);
    EXPECT_TRUE(Exists(j.In("5.TGA")));
    RemoveEmptyOnlineFilesDirectory();
    EXPECT_TRUE(Exists(j.online));   // it still holds a file
    DeleteFileA(j.In("5.TGA").c_str());
    JobRemoveOnlineFiles(1);
    EXPECT_FALSE(Exists(j.online));

    // Another job's files: the current names come back afterwards.
    JobSettings().hostType = 0;
    const std::string other = j.dir.file("other.OnlineFiles");
    CreateDirectoryA(other.c_str(), nullptr);
    WriteFile(other + "\\5.TGA", "o");
    char* back = JobRemoveOnlineFilesOf(j.dir.file("other.vlm").c_str());
    EXPECT_FALSE(Exists(other));
    EXPECT_EQ(std::string(back), j.dir.file("news.vlm"));
    EXPECT_EQ(std::string(JobPaths().jobBase), j.dir.file("news"));
}

TEST(OnlineFiles, MoveDeletesOnlyWhatWasCopied)
{
    OnlineJob j;
    WriteFile(j.In("Head.TGA"), "head");
    WriteFile(j.In("12.DVE"), "dve");
    WriteFile(j.In("stray.txt"), "not a line's");
    const std::string to = j.dir.file("moved");
    CreateDirectoryA(to.c_str(), nullptr);
    WriteFile(to + "\\Head.TGA", "old");
    HANDLE held = CreateFileA((to + "\\Head.TGA").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    JobCopyOnlineFiles(j.online.c_str(), to.c_str(), 1);
    CloseHandle(held);
    EXPECT_TRUE(Exists(j.In("Head.TGA")));     // its copy failed: the source stays
    EXPECT_FALSE(Exists(j.In("12.DVE")));
    EXPECT_TRUE(Exists(to + "\\12.DVE"));
    EXPECT_TRUE(Exists(j.In("stray.txt")));
    EXPECT_TRUE(Exists(j.online));

    // A plain copy keeps the sources and overwrites targets.
    JobCopyOnlineFiles(j.online.c_str(), to.c_str(), 0);
    EXPECT_TRUE(Exists(j.In("Head.TGA")));
    FILE* f = fopen((to + "\\Head.TGA").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_STREQ(buf, "head");
}

TEST(OnlineFiles, RenumberAllAndTheDirectoryRename)
{
    OnlineJob j;
    WriteFile(j.In("Head.TGA"), "1");
    TundraScriptMessageBox(TUNDRA_ID_NO);
    JobRenumberAll();
    EXPECT_EQ(j.ShortName(j.layout), "Head");
    EXPECT_EQ(j.h.strip.rebuilds, 0);
    EXPECT_TRUE(Exists(j.In("Head.TGA")));

    TundraScriptMessageBox(TUNDRA_ID_YES);
    j.h.imageCounter = 30;
    JobRenumberAll();
    EXPECT_FALSE(Exists(j.In("Head.TGA")));
    EXPECT_EQ(j.Number(j.layout), 1);
    EXPECT_EQ(j.Number(j.dve), 2);
    EXPECT_EQ(j.Number(j.layout2), 3);
    EXPECT_EQ(j.ShortName(j.layout2), "3");
    EXPECT_EQ(j.Number(j.e1->m_firstLine), 0);   // headers are skipped
    EXPECT_EQ(j.h.imageCounter, 0);
    EXPECT_EQ(j.h.strip.rebuilds, 1);

    // The directory follows the job to its new name; an old folder of the bare name moves.
    const std::string bare = j.dir.file("show");
    CreateDirectoryA(bare.c_str(), nullptr);
    WriteFile(bare + "\\1.TGA", "x");
    JobRenameOnlineFilesDir(j.dir.file("show.vlm").c_str());
    EXPECT_EQ(std::string(JobPaths().jobBase), bare);
    EXPECT_TRUE(Exists(j.dir.file("show.OnlineFiles\\1.TGA")));
    EXPECT_FALSE(Exists(bare));

    char name[260] = "BOOT.DAT";
    SetEnvironmentVariableA("TD_WORK_DIR", j.dir.path().string().c_str());
    _putenv_s("TD_WORK_DIR", j.dir.path().string().c_str());
    EXPECT_EQ(std::string(MakeProgramPath(name, sizeof name)), j.dir.file("BOOT.DAT"));
}
