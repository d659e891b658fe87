// What the save tests and their helper program share: a job host over the real job
// database, a scripted user interface, and jobs of a known version to save and read.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "datakeep.h"
#include "fake_job_host.h"
#include "job/win32/job_host_win32.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/image_mgr.h"
#include "jobfile/win32/job_file_ops.h"
#include "neutral_job_file_ui.h"
#include "online/online_files.h"

// The job model's host over the job database the save and open operations keep.
class JobFileTestHost : public FakeJobHost {
public:
    // Called after every record write the job model makes (its count from 1).
    std::function<void(int)> afterWrite;
    int modelWrites = 0;

    bool RecordsOpen() override { return JobFileRecordsOpen(); }
    JobBlock ReadRecord(int32_t key) override { return JobFileReadRecord(key); }
    bool ReadInto(int32_t key, void* buffer, int32_t size) override { return JobFileReadInto(key, buffer, size); }
    int32_t ReadRecordInto(int32_t key, void* buffer, int32_t capacity) override
    {
        return JobFileReadRecordInto(key, buffer, capacity);
    }
    bool WriteRecord(int32_t key, const void* data, int32_t size) override
    {
        const bool ok = JobFileWriteRecord(key, data, size);
        if (ok && ++modelWrites && afterWrite)
            afterWrite(modelWrites);
        return ok;
    }
    bool DeleteRecord(int32_t key) override { return JobFileDeleteRecord(key); }
    bool BackupOpen() override { return JobFileSourceOpen(); }
    JobBlock ReadBackupRecord(int32_t key) override { return JobFileReadSourceRecord(key); }
    bool CopyFromBackup(int32_t key) override { return JobFileCopyFromSource(key); }
    bool SaveInProgress() override { return JobFiles().saving; }
    bool WriteEverything() override { return JobFiles().writeAll; }
    bool RewriteChanged() override { return JobFiles().secondPass; }
    bool JobLoading() override { return JobFiles().loading; }
    bool ReadingRecords() override { return JobFiles().reading; }
    JobBlock BlockAlloc(size_t size) override { return JobWin32BlockAlloc(size); }
    void* BlockLock(JobBlock b) override { return JobWin32BlockLock(b); }
    void BlockUnlock(JobBlock b) override { JobWin32BlockUnlock(b); }
    size_t BlockSize(JobBlock b) override { return JobWin32BlockSize(b); }
    void BlockFree(JobBlock b) override { JobWin32BlockFree(b); }
    int32_t NextImageNumber() override { return mgr.NextImageNumber(); }
    void WriteImageCounter(int32_t n) override { mgr.WriteImageCounter(n); }
    void AddCutFile(int32_t number) override { JobAddCutFile(number); }
    bool JobIsUntitled() override { return JobFiles().untitled; }
    CImageMgr mgr;
};

// The user interface: boxes through the toolkit (scripted), everything else noted.
class ScriptedUi : public NeutralJobFileUi {
public:
    std::vector<std::string> statuses;
    std::vector<std::string> recent;
    std::string saveAsPath;       // the dialog's answer (empty: cancelled)
    std::function<void(const std::string&)> onStatus;
    std::vector<std::pair<int, intptr_t>> mainCommands;
    std::function<bool(const void*)> oldLayout;
    // Answers for the next boxes in turn (each still goes through the toolkit's log);
    // when none is left the toolkit's scripted answer holds.
    std::vector<int> answers;
    int Box(const char* text, uint32_t style) override
    {
        const int scripted = JobFileUi::Box(text, style);
        if (answers.empty())
            return scripted;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void ProgressOpen(int32_t, const char* status) override { Status(status); }
    void ProgressStatus(const char* status) override { Status(status); }
    void AddRecentJob(const char* path) override { recent.push_back(path); }
    bool AskSaveAsPath(char* path, size_t size) override
    {
        snprintf(path, size, "%s", saveAsPath.c_str());
        return !saveAsPath.empty();
    }
    void MainCommand(int id, intptr_t argument) override { mainCommands.push_back({id, argument}); }
    bool IsOldLayout(const void* page) override { return oldLayout && oldLayout(page); }
    void Status(const char* s)
    {
        statuses.push_back(s);
        if (onStatus)
            onStatus(s);
    }
};

// The layout line of an event (its second line) and its label text.
inline CJobAction* LayoutOf(CJobEvent* e) { return e && e->m_firstLine ? e->m_firstLine->m_next : nullptr; }
inline std::string LabelOf(CJobEvent* e)
{
    CJobAction* a = LayoutOf(e);
    CJobCell* c = a ? a->FindCell(6) : nullptr;
    return c ? c->Text() : "";
}

// Version v of a job: v + 2 events whose layout lines say "V<v> E<i>", each with a
// comment line behind it, and a record-5 effects block.
inline void BuildVersion(FakeJobHost& h, int v)
{
    DeleteJobEvents(h);
    CJobEvent* last = nullptr;
    for (int i = 1; i <= v + 2; ++i) {
        CJobEvent* e = new CJobEvent(i, 0);
        char text[64];
        snprintf(text, sizeof text, "V%d E%d", v, i);
        static_cast<CLabelCell*>(LayoutOf(e)->FindCell(6))->SetText(text);
        CJobAction* comment = new CCommentAction(e, 3, i, 10);
        LayoutOf(e)->m_next = comment;
        snprintf(static_cast<CCommentCell*>(comment->FindCell(12))->m_text, 64, "comment of V%d E%d", v, i);
        (last ? last->m_next : h.head) = e;
        last = e;
    }
}

// The version the job in memory holds (0 when it is none of BuildVersion's).
inline int VersionOf(FakeJobHost& h)
{
    int count = 0;
    for (CJobEvent* e = h.head; e; e = e->m_next)
        ++count;
    const int v = count - 2;
    if (v < 1)
        return 0;
    int i = 1;
    for (CJobEvent* e = h.head; e; e = e->m_next, ++i) {
        char text[64];
        snprintf(text, sizeof text, "V%d E%d", v, i);
        if (LabelOf(e) != text || e->CountLines() != 3)
            return 0;
        CJobAction* comment = LayoutOf(e)->m_next;
        snprintf(text, sizeof text, "comment of V%d E%d", v, i);
        if (!comment || std::string(static_cast<CCommentCell*>(comment->FindCell(12))->m_text) != text)
            return 0;
    }
    return v;
}

// Resets the program-wide state of the job file operations.
inline void ResetJobFileState()
{
    JobDatabaseClose();
    JobFileState& st = JobFiles();
    if (st.sourceHandle >= 0)
        DkClose(st.sourceHandle);
    st = JobFileState();
    JobDb().imageNumber = 0;
    JobDb().currentLine = 0;
    JobPaths() = JobFilePaths();
    JobSettings().hostType = 0;
    JobSettings().oemFlags = 0;
    snprintf(JobSettings().productTitle, sizeof JobSettings().productTitle, "%s", "titledesk");
}
