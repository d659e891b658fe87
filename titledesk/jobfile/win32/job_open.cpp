// Opening a job file: the checks, the backup fallback and the reading of the job.
#include <windows.h>
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "datakeep.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_queries.h"
#include "jobfile/job_format.h"
#include "jobfile/job_paths.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/image_mgr.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"
#include "tundra32.h"

namespace {

bool IsFile(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t FileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &d))
        return -1;
    return (int64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

bool ReplaceFile(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const char* path)
{
    if (IsFile(path)) {
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
    }
}

bool OpenDatabase(const char* path) { return JobDatabaseOpen(JobFileOwner(), path); }

// A copy of the backup beside the job file, checked; the backup itself is never
// opened, as the database's close trims what it takes for a cut tail. True with the
// checked copy at tmp; false when there is none or it fails (its message shown).
bool CheckedBackupCopy(JobFileUi& ui, const char* jobPath, char* tmp, size_t size)
{
    char bak[MAX_PATH];
    if (!JobBackupPath(jobPath, bak, sizeof bak) || !JobTempPath(jobPath, tmp, size) || !IsFile(bak))
        return false;
    RemoveFile(tmp);
    if (!CopyFileA(bak, tmp, FALSE)) {
        ui.Box("Backup file open error.\n", 0);
        return false;
    }
    SetFileAttributesA(tmp, FILE_ATTRIBUTE_NORMAL);
    const int h = DkOpen(JobFileOwner(), tmp, DK_KEY_NUMBER);
    if (h < 0) {
        RemoveFile(tmp);
        ui.Box("Backup file open error.\n", 0);
        return false;
    }
    const bool whole = DkCheck(h, -1) != 0;
    DkClose(h);
    if (!whole) {
        RemoveFile(tmp);
        ui.Box("Backup file integrity fault detected.\n", 0);
        return false;
    }
    return true;
}

// Copies the file byte for byte while the database holds it (it shares reading),
// through a temporary file that replaces the target only when whole.
bool CopyHeldFile(const char* from, const char* to)
{
    char tmp[MAX_PATH];
    if (!JobTempPath(to, tmp, sizeof tmp))
        return false;
    HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    RemoveFile(tmp);
    HANDLE out = CreateFileA(tmp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE;
    static char buffer[1 << 16];
    for (DWORD got = 0; ok;) {
        if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        if (!got)
            break;
        DWORD put = 0;
        ok = WriteFile(out, buffer, got, &put, nullptr) && put == got;
    }
    CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) {
        ok = FlushFileBuffers(out) && ok;
        CloseHandle(out);
    }
    if (ok && !ReplaceFile(tmp, to))
        ok = false;
    if (!ok)
        RemoveFile(tmp);
    return ok;
}

// The damaged job file is kept as ".BAD" exactly as it was read (the database's
// close trims a cut tail, so the copy is made first) and replaced by a checked copy
// of its backup. Without a backup that loads, the operator is told which file was
// kept as what, and no job is left under the damaged file's name: false then (no
// database is open).
bool FallBackToBackup(JobFileUi& ui, const char* jobPath)
{
    JobFileState& st = JobFiles();
    ui.Box("File integrity fault detected.\nAttempting to load backup copy.", 0);
    char bad[MAX_PATH] = {}, text[3 * MAX_PATH];
    const bool kept = JobBadPath(jobPath, bad, sizeof bad) && CopyHeldFile(jobPath, bad);
    JobDatabaseClose();
    RemoveEmptyOnlineFilesDirectory();
    if (!kept) {
        snprintf(text, sizeof text, "The damaged file %s could not be set aside and was not opened.", jobPath);
        ui.Box(text, MB_ICONEXCLAMATION);
        return false;
    }
    RemoveFile(jobPath);  // its bytes are the ".BAD" file's
    char tmp[MAX_PATH] = {};
    if (CheckedBackupCopy(ui, jobPath, tmp, sizeof tmp)) {
        if (ReplaceFile(tmp, jobPath)) {
            st.jobIsNew = false;
            return OpenDatabase(jobPath);
        }
        RemoveFile(tmp);
    }
    snprintf(text, sizeof text, "No backup copy of %s could be loaded.\nThe damaged file was kept as %s.", jobPath,
             bad);
    ui.Box(text, MB_ICONEXCLAMATION);
    return false;
}

void DeleteJob()
{
    JobHost& h = Job();
    for (CJobEvent* e = h.FirstEvent(); e;) {
        CJobEvent* next = e->m_next;
        delete e;
        e = next;
    }
    h.SetFirstEvent(nullptr);
}

int32_t EstimateLines()
{
    const int handle = JobDb().handle;
    const int32_t count = DkRecordCount(handle);
    if (count > 0)
        return JobEstimateLinesFromCount(count);
    int32_t lines = 0;
    int32_t key = 1000000;
    if (DkReadInto(handle, &key, nullptr, nullptr, 0) <= 0)
        return 0;
    for (key += 999; DkNextKey(handle, &key, 0, 0, 0);)
        if (key % 1000000)
            ++lines;
    return lines;
}

bool RecordExists(int32_t key)
{
    return DkReadFirst(JobDb().handle, &key, nullptr, nullptr, 0) != 0;
}

// A file without an event picture counts as new: its first layout line gets a job
// number when it has none.
void NumberFirstLayoutLine(CJobEvent* first)
{
    CJobAction* layout = first->FindNextActionOfKind(14, nullptr);
    CJobCell* cell = layout ? layout->FindCell(6) : nullptr;
    if (cell && static_cast<CLabelCell*>(cell)->m_word1 == 0)
        JobAssignUniqueNumber(first, layout);
}

// Message 22049's and 22050's texts, from the program's strings.
void LoadText(uint32_t id, const char* fallback, char* out, int size)
{
    if (TundraLoadString(nullptr, id, out, size) <= 0)
        snprintf(out, size_t(size), "%s", fallback);
}

void AskOldLayouts(JobFileUi& ui)
{
    JobFileState& st = JobFiles();
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        for (CJobAction* a = e->m_firstLine ? e->m_firstLine->m_next : nullptr; a; a = a->m_next) {
            if (a->m_kind != 14 || !a->m_mainBlock || !ui.IsOldLayout(a->m_mainBlock))
                continue;
            char text[520];
            LoadText(22049, "This playlist contains old-style layouts. You can run Edit->Update Job Templates "
                            "to convert them. Run Now?", text, sizeof text);
            if (ui.Box(text, MB_YESNO | MB_ICONQUESTION) == IDYES) {
                LoadText(22050, "Note: 4.1 layouts are not compatible with 3.5 layouts. Use File->Export->Export "
                                "Version 3.X VLM File to maintain compatibility with 3.X products.", text, sizeof text);
                if (ui.Box(text, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
                    st.convertLayouts = true;
            }
            break;  // once per event
        }
    }
}

}  // namespace

void JobReadRecords(JobFileUi& ui)
{
    JobFileState& st = JobFiles();
    st.loading = st.reading = true;
    const int32_t estimate = EstimateLines();
    const bool progress = estimate > 10;
    if (progress)
        ui.ProgressOpen(estimate, "Loading Job File...");
    const bool hasPicture = RecordExists(1000000);
    CJobEvent* first = new CJobEvent(1, 0);
    first->m_firstLine->m_headerMark = 1;
    Job().SetFirstEvent(first);
    if (!hasPicture)
        NumberFirstLayoutLine(first);
    CJobEvent* last = first;
    for (int32_t id = 2;; ++id) {
        int32_t key;
        if (!JobRecordKey(uint32_t(id), 1, 0, &key) || !RecordExists(key) || JobFindEventById(id))
            break;
        CJobEvent* e = new CJobEvent(id, 0);
        last->m_next = e;
        last = e;
    }
    // Lines without a short name get their on-line file's name.
    for (CJobEvent* e = first; e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            CJobCell* cell = a->FindCell(6);
            if (cell && !*static_cast<CLabelCell*>(cell)->m_shortName) {
                char path[260];
                JobMakeOnlineFileName(0, a, path);
            }
        }
    if (progress)
        ui.ProgressClose();
    if (JobListStrip* strip = Job().Strip())
        strip->Rebuild(1, 0, 1);
    ui.ClearChangeMarks();
    st.loading = st.reading = false;
}

int JobLoadDatabase(JobFileUi& ui, char* path, bool newJob)
{
    JobFileState& st = JobFiles();
    JobFilePaths& paths = JobPaths();
    JobDatabase& db = JobDb();
    for (char* p = path; *p; ++p)
        *p = char(toupper((unsigned char)*p));
    // The space comes first, so that a refused load changes neither path nor database.
    if (!st.quietLoad && !st.noSpaceCheck && !GetFreeDiskSpaceIfEnough(path, 1024000)) {
        ui.Box("Error not enough space to open file (1MB minimum)!", MB_ICONEXCLAMATION);
        return 0;
    }
    ui.SetWaitCursor(true);
    st.loading = true;
    db.currentLine = 1;
    st.jobIsNew = !IsFile(path);
    if (!OpenDatabase(path)) {
        // A file that is there but is no job file is refused; only a path that
        // cannot be made falls back to the untitled job.
        if (!st.jobIsNew) {
            char text[MAX_PATH + 80];
            snprintf(text, sizeof text, "%s\nis not a job file and was not opened.", path);
            ui.Box(text, MB_ICONEXCLAMATION);
            st.loading = false;
            ui.SetWaitCursor(false);
            return 0;
        }
        char untitled[MAX_PATH];
        GetCurrentDirectoryA(sizeof untitled, untitled);
        snprintf(untitled + strlen(untitled), sizeof untitled - strlen(untitled), "\\UNTITLED.VLQ");
        if (!OpenDatabase(untitled)) {
            st.loading = false;
            ui.SetWaitCursor(false);
            return 0;
        }
        snprintf(path, MAX_PATH, "%s", untitled);
    }
    char previousPath[sizeof paths.jobPath];
    snprintf(previousPath, sizeof previousPath, "%s", paths.jobPath);
    snprintf(paths.jobPath, sizeof paths.jobPath, "%s", path);
    JobPathWithoutExtension(paths.jobPath, paths.jobBase, sizeof paths.jobBase);
    if (!paths.nameOverride)
        JobPathWithoutExtension(paths.jobPath, paths.jobName, sizeof paths.jobName);

    if (!st.quietLoad) {
        const int64_t size = FileSize(path);
        if (size >= 0 && size < kJobCheckLimit && !DkCheck(db.handle, -1) && !FallBackToBackup(ui, path)) {
            snprintf(paths.jobPath, sizeof paths.jobPath, "%s", previousPath);
            JobPathWithoutExtension(paths.jobPath, paths.jobBase, sizeof paths.jobBase);
            // The title may have been refreshed from the refused path while the
            // messages were shown.
            ui.SetFrameTitle();
            st.loading = false;
            ui.SetWaitCursor(false);
            return 0;
        }
    }
    if (db.handle < 0 && !OpenDatabase(path)) {
        st.loading = false;
        ui.SetWaitCursor(false);
        return 0;
    }

    ui.SetFrameTitle();
    char folder[MAX_PATH];
    snprintf(folder, sizeof folder, "%s", path);
    if (char* slash = strrchr(folder, '\\'))
        *slash = 0;
    st.untitled = JobPathIsUntitled(path);
    if (!st.untitled) {
        snprintf(st.jobDir, sizeof st.jobDir, "%s", folder);
        SetCurrentDirectoryA(folder);
        ui.WriteDirectories();
    } else {
        SetCurrentDirectoryA(folder);
    }
    JobRenameOnlineFilesDir(path);

    ui.ResetViews();
    ui.SetWaitCursor(true);
    DeleteJob();
    JobReadRecords(ui);
    if (!st.quietLoad)
        ui.AddRecentJob(path);
    ui.SetWaitCursor(false);
    st.loading = false;

    CImageMgr mgr;
    mgr.ReadEffectsBlock();
    ui.ShowLoadedPage();
    uint32_t counter = 0;
    int32_t key = kJobKeyImageCounter;
    db.imageNumber = DkReadInto(db.handle, &key, nullptr, &counter, 4) >= 4 ? int32_t(counter) : 0;
    if (!st.quietLoad)
        ui.SetFrameTitle();
    ui.ClearChangeMarks();
    ui.RunPanelReload();
    if (!st.quietLoad)
        ui.PageEngineCommand(997, newJob ? -2 : 0);
    ui.PageEngineCommand(991, 0);
    st.convertLayouts = false;
    AskOldLayouts(ui);
    ui.UpdateViews();
    mgr.ReadTimecodeOffset();
    if (st.convertLayouts) {
        ui.MainCommand(128, 0);
        ui.MainCommand(369, 1);
    }
    return 1;
}

namespace {

bool ShowsBackgroundOfHost(int host)
{
    switch (host) {
    case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 14: case 15: case 18: case 19: case 21:
        return true;
    }
    return false;
}

// Event 1's first layout line holds no page (or there is none): the editor is given
// an empty page.
bool FirstPageMissing()
{
    CJobEvent* first = JobFindEventById(1);
    CJobAction* layout = first ? first->FindNextActionOfKind(14, nullptr) : nullptr;
    return !layout || !layout->m_mainBlock;
}

}  // namespace

void JobOpenJobFile(JobFileUi& ui, bool haveName, const char* name)
{
    JobFileState& st = JobFiles();
    JobFilePaths& paths = JobPaths();
    char oldPath[MAX_PATH];
    snprintf(oldPath, sizeof oldPath, "%s", paths.jobPath);
    char chosen[MAX_PATH] = {};
    if (*st.automationName) {
        snprintf(chosen, sizeof chosen, "%s", st.automationName);
        st.automationName[0] = 0;
        haveName = true;
    } else if (haveName && name) {
        snprintf(chosen, sizeof chosen, "%s", name);
    }
    ui.StoreEdit(0);
    if (!JobQuerySave(ui, 0, 0))
        return;
    if (*st.jobDir)
        SetCurrentDirectoryA(st.jobDir);
    const bool dialog = !haveName || !*chosen;
    // A name given without the dialog must be a job file that exists: the Open
    // command makes no new job.
    if (!dialog && !IsFile(chosen)) {
        ui.Box("File does not exist!", MB_ICONEXCLAMATION);
        return;
    }
    bool cancelled = false;
    if (dialog)
        cancelled = !ui.AskJobFileName(kJobDialogOpen, chosen, sizeof chosen) || !*chosen;
    if (!cancelled) {
        if (ShowsBackgroundOfHost(JobSettings().hostType))
            ui.PageEngineCommand(889, 0);
        if (st.onlineMode)
            JobOnlineModeOff(ui, false);
        JobDatabaseClose();
        RemoveEmptyOnlineFilesDirectory();
        if (st.jobIsNew && IsFile(oldPath))
            DeleteFileA(oldPath);
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s", chosen);
        if (!JobLoadDatabase(ui, path, false) || JobDb().handle < 0) {
            snprintf(paths.jobPath, sizeof paths.jobPath, "%s", oldPath);
            JobPathWithoutExtension(paths.jobPath, paths.jobBase, sizeof paths.jobBase);
            ui.Box("Error opening file!", MB_ICONEXCLAMATION);
            OpenDatabase(oldPath);
            return;
        }
    }
    if (ui.AppMode() == 0 && FirstPageMissing())
        ui.PageEngineCommand(999, 1);
    st.untitled = JobPathIsUntitled(paths.jobPath);
    if (dialog && !cancelled)
        ui.ClearChangeMarks();
    if (cancelled)
        JobRenameOnlineFilesDir(paths.jobPath);
}

void JobOpenCommandLine(const char* path, const char* firstRecent)
{
    JobFilePaths& paths = JobPaths();
    const int host = JobSettings().hostType;
    char jobPath[MAX_PATH] = {};
    if (!path || !*path) {
        const char* recent = JobRecentEntryPath(firstRecent);
        if (recent) {
            snprintf(jobPath, sizeof jobPath, "%s", recent);
        } else {
            GetCurrentDirectoryA(sizeof jobPath, jobPath);
            snprintf(jobPath + strlen(jobPath), sizeof jobPath - strlen(jobPath), "\\UNTITLED.VLM");
        }
    } else {
        int32_t line = -1;
        if (!JobCommandLinePath(path, jobPath, sizeof jobPath, &line))
            return;
        if (line >= 0)
            JobDb().currentLine = line;
    }
    // A menu prefix ("&1 ") is no part of the path.
    const char* p = jobPath;
    if (p[0] == '&' && strlen(p) > 3)
        p += 3;
    char base[MAX_PATH];
    if (host == 2 || host == 3 || host == 20) {
        snprintf(paths.jobPath, sizeof paths.jobPath, "%s", p);
        if (!strrchr(paths.jobPath, '.') ||
            strrchr(paths.jobPath, '.') < strrchr(paths.jobPath, '\\'))
            snprintf(paths.jobPath + strlen(paths.jobPath), sizeof paths.jobPath - strlen(paths.jobPath), ".VLM");
        JobPathWithoutExtension(p, base, sizeof base);
        CreateDirectoryA(base, nullptr);
    } else {
        snprintf(paths.jobPath, sizeof paths.jobPath, "%s", p);
        const char* name = strrchr(p, '\\');
        JobPathWithoutExtension(name ? name + 1 : p, base, sizeof base);
        CreateDirectoryA(base, nullptr);
    }
    JobPathWithoutExtension(paths.jobPath, paths.jobBase, sizeof paths.jobBase);
}
