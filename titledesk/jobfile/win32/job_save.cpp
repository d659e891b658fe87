// The Save and Save As of the job file.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "datakeep.h"
#include "job/job_event.h"
#include "job/job_queries.h"
#include "jobfile/job_format.h"
#include "jobfile/job_paths.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/image_mgr.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"

namespace {

constexpr uint32_t kExclamation = MB_ICONEXCLAMATION;

// Host types that save through the host link.
bool SavesThroughHost(int host)
{
    switch (host) {
    case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 14: case 15: case 16: case 18: case 19: case 21:
        return true;
    }
    return false;
}

// Host types whose Save As hands the title to the host.
bool SaveAsThroughHost(int host)
{
    switch (host) {
    case 1: case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 14: case 15: case 18: case 19: case 20:
    case 22:
        return true;
    }
    return false;
}

std::wstring Wide(const char* s)
{
    std::wstring w;
    const int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    if (n > 0) {
        w.resize(size_t(n));
        MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
        w.resize(size_t(n - 1));
    }
    return w;
}

bool IsFile(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// A read-only file is not saved over.
bool ReadOnly(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

int64_t FileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &d))
        return -1;
    return (int64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

// Moves from over to, replacing it, the data on the disk before it returns.
bool ReplaceFile(const char* from, const char* to)
{
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const char* path)
{
    if (IsFile(path)) {
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
    }
}

uint32_t ReadU32(int handle, int32_t key)
{
    uint32_t v = 0;
    if (handle >= 0 && DkReadInto(handle, &key, nullptr, &v, 4) < 4)
        v = 0;
    return v;
}

bool WriteU32(int32_t key, uint32_t value) { return JobFileWriteRecord(key, &value, 4); }

// The counter the new file carries on: the previous version's, or the frame's
// number when that is ahead.
uint32_t CarriedCounter()
{
    uint32_t counter = ReadU32(JobFiles().sourceHandle, kJobKeyImageCounter);
    if (JobDb().imageNumber > 0 && uint32_t(JobDb().imageNumber) > counter)
        counter = uint32_t(JobDb().imageNumber);
    return counter;
}

bool WriteCounter(uint32_t counter)
{
    return WriteU32(kJobKeyFormatVersion, kJobFormatVersion) && WriteU32(kJobKeyImageCounter, counter);
}

bool SaveEvents()
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        if (!e->Save())
            return false;
    return true;
}

// After a failed save the job still differs from its file (the writes cleared the
// change flags of what reached the discarded file).
void MarkJobChanged()
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        e->m_savePending = 1;
}

// The whole job into the database now open (the new version): records 3 and 9 first,
// every event, records 4, 9 and 5, the on-line save of its host types, then the
// second pass for what the on-line save changed.
bool WriteWholeJob(JobFileUi& ui, bool onlineSave)
{
    JobFileState& st = JobFiles();
    JobDatabase& db = JobDb();
    st.saving = true;
    st.writeAll = true;
    st.secondPass = false;
    db.formatVersion = kJobFormatVersion;
    uint32_t counter = CarriedCounter();
    if (!WriteCounter(counter))
        return false;
    if (!SaveEvents() || !JobWriteContentIndex())
        return false;
    if (!WriteU32(kJobKeyCurrentLine, uint32_t(db.currentLine)) || !WriteU32(kJobKeyFormatVersion, kJobFormatVersion))
        return false;
    if (db.effects && !JobFileWriteRecord(kJobKeyEffects, db.effects, db.effectsSize))
        return false;
    if (onlineSave) {
        JobRemoveCutFiles();
        ui.SaveOnlineFiles();
        // Job numbers the on-line save gave out are counted in the open file.
        const uint32_t now = ReadU32(db.handle, kJobKeyImageCounter);
        if (!WriteCounter(now > counter ? now : counter))
            return false;
    }
    st.writeAll = false;
    st.secondPass = true;
    const bool ok = SaveEvents();
    st.secondPass = false;
    return ok;
}

void EndFlags()
{
    JobFileState& st = JobFiles();
    st.saving = st.writeAll = st.secondPass = false;
}

void CloseSource()
{
    JobFileState& st = JobFiles();
    if (st.sourceHandle >= 0)
        DkClose(st.sourceHandle);
    st.sourceHandle = -1;
}

// Copies the job file beside the backup and moves the copy over it. False when it
// could not be made; *noSpace when the drive was too full to try.
bool MakeBackup(const char* jobPath, bool* noSpace)
{
    *noSpace = false;
    if (!IsFile(jobPath))
        return true;  // a new job has no previous version
    char bak[MAX_PATH], bakTmp[MAX_PATH];
    if (!JobBackupPath(jobPath, bak, sizeof bak) || !JobTempPath(bak, bakTmp, sizeof bakTmp))
        return false;
    const int64_t size = FileSize(jobPath);
    const int64_t free = DkFreeSpace(jobPath, 0);
    if (!JobBackupFits(free, size)) {
        *noSpace = true;
        return false;
    }
    RemoveFile(bakTmp);
    if (!CopyFileW(Wide(jobPath).c_str(), Wide(bakTmp).c_str(), FALSE)) {
        RemoveFile(bakTmp);
        return false;
    }
    SetFileAttributesA(bakTmp, FILE_ATTRIBUTE_NORMAL);
    if (!ReplaceFile(bakTmp, bak)) {
        RemoveFile(bakTmp);
        return false;
    }
    return true;
}

// What an interrupted save left beside the job file.
void RemoveLeftovers(const char* jobPath)
{
    char tmp[MAX_PATH], bak[MAX_PATH], bakTmp[MAX_PATH];
    if (JobTempPath(jobPath, tmp, sizeof tmp))
        RemoveFile(tmp);
    if (JobBackupPath(jobPath, bak, sizeof bak) && JobTempPath(bak, bakTmp, sizeof bakTmp))
        RemoveFile(bakTmp);
}

// Writes the whole job into a new file beside target and closes it: the temporary
// path in tmp. The source (the previous version) stays open. False when the file
// could not be made or written; the temporary file is then gone.
bool WriteNewVersion(JobFileUi& ui, const char* target, char* tmp, size_t size, bool onlineSave)
{
    JobDatabase& db = JobDb();
    if (!JobTempPath(target, tmp, size))
        return false;
    RemoveFile(tmp);
    ui.ProgressStatus("Creating New File...");
    const int h = DkOpen(JobFileOwner(), tmp, DK_KEY_NUMBER);
    if (h < 0) {
        RemoveFile(tmp);
        return false;
    }
    db.handle = h;
    snprintf(db.path, sizeof db.path, "%s", tmp);
    ui.ProgressStatus("Writing VLM File...");
    // The new version is written whole and only then put in place: its records
    // are gathered into large writes, and a block that fails fails the save.
    DkGatherWrites(h, 1);
    const bool written = WriteWholeJob(ui, onlineSave) && DkGatherWrites(h, 0) == 1;
    // A file that does not read back whole after its close is no new version.
    DkClose(db.handle);
    db.handle = -1;
    bool whole = false;
    if (written) {
        const int check = DkOpen(JobFileOwner(), tmp, DK_KEY_NUMBER);
        whole = check >= 0 && DkCheck(check, -1) != 0;
        if (check >= 0)
            DkClose(check);
    }
    if (!whole)
        RemoveFile(tmp);
    return whole;
}

bool OpenSource(const char* path)
{
    JobFileState& st = JobFiles();
    CloseSource();
    if (!IsFile(path))
        return true;  // nothing to copy from
    st.sourceHandle = DkOpen(JobFileOwner(), path, DK_KEY_NUMBER);
    return st.sourceHandle >= 0;
}

void ReopenDatabase(const char* path)
{
    JobDatabaseOpen(JobFileOwner(), path);
}

}  // namespace

int JobSaveFile(JobFileUi& ui)
{
    JobFileState& st = JobFiles();
    JobFilePaths& paths = JobPaths();
    const int host = JobSettings().hostType;
    if (SavesThroughHost(host))
        return kJobSaveNothing;
    char jobPath[MAX_PATH];
    snprintf(jobPath, sizeof jobPath, "%s", paths.jobPath);
    if (!GetFreeDiskSpaceIfEnough(jobPath, 100000)) {
        ui.Box("Error - not enough space to save file!", kExclamation);
        return kJobSaveNothing;
    }
    ui.SetWaitCursor(true);
    ui.StoreEdit(0);
    JobRemoveCutFiles();
    ui.ProgressOpen(JobCountLines(), "Writing VLM File...");

    JobDatabaseClose();
    RemoveEmptyOnlineFilesDirectory();
    RemoveLeftovers(jobPath);

    char tmp[MAX_PATH] = {};
    const bool onlineSave = host == 2 || host == 3 || host == 20;
    bool ok = !ReadOnly(jobPath) && OpenSource(jobPath) && WriteNewVersion(ui, jobPath, tmp, sizeof tmp, onlineSave);
    CloseSource();
    if (ok) {
        ui.ProgressStatus("Making Backup File...");
        bool noSpace = false;
        if (!MakeBackup(jobPath, &noSpace)) {
            if (noSpace) {
                ui.ProgressClose();
                ui.Box("Error - not enough space to make backup!", kExclamation);
            } else {
                ok = false;
            }
        }
    }
    if (ok && !ReplaceFile(tmp, jobPath))
        ok = false;
    ui.ProgressClose();
    if (!ok) {
        RemoveFile(tmp);
        ReopenDatabase(jobPath);
        EndFlags();
        MarkJobChanged();
        ui.SetWaitCursor(false);
        ui.Box("Error writing file", kExclamation);
        return kJobSaveFailed;
    }
    ReopenDatabase(jobPath);
    RemoveEmptyOnlineFilesDirectory();
    ui.AddRecentJob(jobPath);
    ui.ClearChangeMarks();
    if (JobSettings().oemFlags & 8)
        JobCopyOnlinePicture();
    st.jobIsNew = false;
    EndFlags();
    ui.SetWaitCursor(false);
    return kJobSaved;
}

int JobSaveAs(JobFileUi& ui)
{
    JobFileState& st = JobFiles();
    JobFilePaths& paths = JobPaths();
    const int host = JobSettings().hostType;
    st.saveAsConfirmed = false;
    if (SaveAsThroughHost(host)) {
        st.saveAsConfirmed = ui.HandTitleToHost();
        return kJobSaveNothing;
    }
    char oldPath[MAX_PATH];
    snprintf(oldPath, sizeof oldPath, "%s", paths.jobPath);
    if (!GetFreeDiskSpaceIfEnough(oldPath, 4000000))
        ui.Box("WARNING: The system is getting low on disk space (less then 4MB).\nPlease remove any unused files.",
               kExclamation);
    ui.StoreEdit(1);
    if (*st.jobDir)
        SetCurrentDirectoryA(st.jobDir);

    char newPath[MAX_PATH] = {};
    if (*st.automationName) {
        snprintf(newPath, sizeof newPath, "%s", st.automationName);
        st.automationName[0] = 0;
    } else if (!ui.AskSaveAsPath(newPath, sizeof newPath) || !*newPath) {
        return kJobSaveNothing;
    } else {
        st.saveAsConfirmed = true;
    }
    if (JobPathIsUntitled(newPath) &&
        ui.Box("Reserved file name!\nPlease enter another file name.", MB_YESNO | kExclamation) != IDYES)
        return kJobSaveNothing;

    char text[600];
    const bool overwritten = IsFile(newPath);
    if (overwritten) {
        if (ui.FileOpenElsewhere(newPath)) {
            snprintf(text, sizeof text, "The file %s is open by another process!\nPlease try again later.", newPath);
            MessageBoxA(static_cast<HWND>(JobFileOwner()), text, JobSettings().productTitle, MB_ICONEXCLAMATION);
            return kJobSaveNothing;
        }
    } else {
        // The name must have an extension and be a file that can be made.
        bool valid = strrchr(newPath, '.') && !Exists(newPath);
        if (valid) {
            HANDLE h = CreateFileA(newPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            valid = h != INVALID_HANDLE_VALUE;
            if (valid) {
                CloseHandle(h);
                DeleteFileA(newPath);
            }
        }
        if (!valid) {
            snprintf(text, sizeof text, "%s\nInvalid File Name", newPath);
            ui.Box(text, kExclamation);
            return kJobSaveNothing;
        }
    }
    if (!GetFreeDiskSpaceIfEnough(newPath, 1024000)) {
        ui.Box("Error not enough space to save file (1MB minimum)!", kExclamation);
        return kJobSaveNothing;
    }
    if (overwritten && !ui.OnlineFilesChanged())
        ui.RemoveOnlineOutputFiles();
    if (st.onlineMode)
        JobOnlineModeOff(ui, true);

    // The open database becomes the source; the new version is written beside the
    // chosen path and replaces a file there only when it is complete.
    ui.SetWaitCursor(true);
    ui.ProgressOpen(JobCountLines(), "Writing VLM File...");
    JobDatabaseClose();
    RemoveLeftovers(newPath);
    char tmp[MAX_PATH] = {};
    bool ok = !ReadOnly(newPath) && OpenSource(oldPath) &&
              WriteNewVersion(ui, newPath, tmp, sizeof tmp, host == 2 || host == 3);
    CloseSource();
    if (ok && !ReplaceFile(tmp, newPath))
        ok = false;
    ui.ProgressClose();
    EndFlags();
    if (!ok) {
        RemoveFile(tmp);
        snprintf(paths.jobPath, sizeof paths.jobPath, "%s", oldPath);
        ReopenDatabase(oldPath);
        MarkJobChanged();
        ui.SetWaitCursor(false);
        ui.Box("Error writing file", kExclamation);
        return kJobSaveFailed;
    }

    // Only now is the old new-job file given up.
    const bool wasUntitled = JobPathIsUntitled(oldPath);
    if (st.jobIsNew && _stricmp(oldPath, newPath) != 0 && Exists(oldPath)) {
        if (IsFile(oldPath))
            RemoveFile(oldPath);
        else
            RemoveDirectoryA(oldPath);
    }
    if (wasUntitled)
        JobRenameOnlineFilesDir(newPath);
    char* slash = strrchr(newPath, '\\');
    if (slash)
        snprintf(st.jobDir, sizeof st.jobDir, "%.*s", int(slash - newPath), newPath);
    ui.WriteDirectories();
    if (JobSettings().oemFlags & 8) {
        snprintf(paths.jobPath, sizeof paths.jobPath, "%s", newPath);
        JobCopyOnlinePicture();
    }

    // The job is what the new file holds.
    st.quietLoad = true;
    char loadPath[MAX_PATH];
    snprintf(loadPath, sizeof loadPath, "%s", newPath);
    JobLoadDatabase(ui, loadPath, false);
    st.quietLoad = false;
    ui.AddRecentJob(paths.jobPath);
    st.untitled = JobPathIsUntitled(paths.jobPath);
    st.jobIsNew = false;
    ui.ClearChangeMarks();
    ui.ScrapBookSaved();
    ui.SetWaitCursor(false);
    return kJobSaved;
}

void JobCopyOnlinePicture()
{
    CImageMgr mgr;
    mgr.ReadFormatVersion();
    mgr.ReadTimecodeOffset();
    const int32_t current = mgr.LoadCounters();
    const char* jobPath = JobPaths().jobPath;
    for (CJobEvent* e = JobHostInstalled() ? Job().FirstEvent() : nullptr; e; e = e->m_next) {
        CJobCell* label = e->m_firstLine ? e->m_firstLine->FindCell(6) : nullptr;
        if (!label || JobLeadingNumber(label->Text()) != current)
            continue;
        char folder[MAX_PATH], still[MAX_PATH + 40], bmp[MAX_PATH + 40], target[MAX_PATH];
        JobPathWithoutExtension(jobPath, folder, sizeof folder);
        snprintf(still, sizeof still, "%s\\%s.%s", folder, label->Text(),
                 JobOnlineExtension(14, JobSettings().outputFormat));
        snprintf(bmp, sizeof bmp, "%s\\%s.BMP", folder, label->Text());
        if (!IsFile(still) || !IsFile(bmp) || !JobReplaceExtension(jobPath, "BMP", target, sizeof target))
            return;
        char tmp[MAX_PATH + 8];
        snprintf(tmp, sizeof tmp, "%s.TMP", target);
        if (CopyFileW(Wide(bmp).c_str(), Wide(tmp).c_str(), FALSE) && ReplaceFile(tmp, target))
            return;
        RemoveFile(tmp);
        return;
    }
}
