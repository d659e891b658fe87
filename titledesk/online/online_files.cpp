/*
 * Ties the lines of the loaded job to rendered files on disk: it builds a file's path from the
 * line's label, tells by write time whether the file is current, and copies, deletes or renumbers
 * the set. JobMakeOnlineFileName is the base of most of this, and it may number a line and mark it
 * changed while it builds the path. The folder comes from JobPaths and JobSettings, so the job
 * names must be set before a path is asked for. After a save, JobRecordOnlineFile has to store the
 * file's time, because JobOnlineFileOutOfDate compares against it.
 */
#include "online/online_files.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "classlib/afxcore.h"
#include "job/job_event.h"
#include "job/job_queries.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/image_mgr.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"

JobFilePaths& JobPaths()
{
    // The record starts zeroed and is shared: callers get a reference, so a change made through it
    // shows everywhere.
    static JobFilePaths paths = {};
    return paths;
}

JobOnlineRunState& JobOnlineRun()
{
    static JobOnlineRunState state = {};
    return state;
}

CJobAction* g_jobCurrentInsertLine = nullptr;

namespace {

// kPath matches the 260 bytes that JobMakeOnlineFileName assumes behind its path argument;
// kCommand has the value of WM_COMMAND.
enum { kPath = 260, kCommand = 0x0111 };

CLabelCell* LabelOf(CJobAction* line)
{
    // The cast is unchecked, so cell 6 must be a CLabelCell wherever a line has one. A null line
    // or a missing cell gives null.
    return line ? static_cast<CLabelCell*>(line->FindCell(6)) : nullptr;
}

bool FileExists(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    // A missing path yields INVALID_FILE_ATTRIBUTES, which has all bits set, the directory bit
    // included; without the first test it would pass for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A box of the toolkit with the product's caption, its text a string of the program.
int AskWithString(uint32_t id, uint32_t style)
{
    char text[512];
    TundraLoadString(nullptr, id, text, sizeof text);
    JobFileSettings& s = JobSettings();
    return TundraAskBox(s.mainFrame, text, s.productTitle, style);
}

// Every line of the job that follows an event's header, in job order.
template <typename F>
void ForEachLineBehindHeaders(F f)
{
    // A false from f ends both loops. The next pointer is read after f returns, so f must not free
    // or unlink its line.
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine ? e->m_firstLine->m_next : nullptr; a; a = a->m_next)
            if (!f(a))
                return;
}

// Another line of the job (any kind with a label cell) carries the number.
bool NumberInUse(const CJobAction* self, int32_t n)
{
    // Compares m_word1 alone: a line whose number stands just in its short name does not count as
    // using it.
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            if (a == self)
                continue;
            if (CLabelCell* l = LabelOf(a); l && l->m_word1 == n)
                return true;
        }
    return false;
}

void StoreShortName(CLabelCell* label, int32_t n)
{
    // Clearing the whole field first leaves nothing of a longer old name: after "125", the number
    // 7 gives "7" and zeros.
    memset(label->m_shortName, 0, sizeof label->m_shortName);
    snprintf(label->m_shortName, sizeof label->m_shortName, "%ld", long(n));
}

const char* FileNamePart(const char* path)
{
    const char* b = strrchr(path, '\\');
    return b ? b + 1 : path;
}

bool JoinFolder(const char* dir, const char* name, char* out, size_t size)
{
    const size_t n = strlen(dir);
    const bool ends = n && dir[n - 1] == '\\';
    // "C:\a" and "b" give "C:\a\b", and "C:\a\" gives the same. A result that would be cut returns
    // false: with size 260, 259 characters still fit.
    const int w = snprintf(out, size, "%s%s%s", dir, ends ? "" : "\\", name);
    return w >= 0 && size_t(w) < size;
}

// Seconds since 1970 of the file's last write, and its size; false when it is no file.
bool FileStatus(const char* path, uint32_t* modified, int64_t* size)
{
    CFileStatus status;
    if (!CFile::GetStatus(path, status) || (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    *modified = uint32_t(status.m_mtime.GetTime());
    // The size is put together from two 32-bit halves: high 1 and low 0 make 4294967296. If this
    // query fails, the size from CFileStatus is used.
    WIN32_FILE_ATTRIBUTE_DATA data;
    *size = GetFileAttributesExA(path, GetFileExInfoStandard, &data)
                ? int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow
                : int64_t(status.m_size);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the directory

void JobGetOnlineFilesDir(char* out, size_t size)
{
    const JobFilePaths& p = JobPaths();
    const JobFileSettings& s = JobSettings();
    JobOnlineFilesDirFor(p.jobBase, p.jobPath, s.onlineDirectory, s.hostType, out, size);
}

void JobRenameOnlineFilesDir(const char* path)
{
    JobFilePaths& p = JobPaths();
    // The base is replaced first because JobGetOnlineFilesDir builds the folder from it; from here
    // on all on-line paths follow the new job path.
    JobPathWithoutExtension(path, p.jobBase, sizeof p.jobBase);
    char dir[kPath], old[kPath];
    JobGetOnlineFilesDir(dir, sizeof dir);
    if (!*dir)
        return;
    // A folder that exists under the name without extension is moved to the full name, so its
    // files stay with the job. The create call below then simply fails on the folder already
    // there.
    JobPathWithoutExtension(dir, old, sizeof old);
    if (strcmp(old, dir) != 0 && DirectoryExists(old))
        MoveFileA(old, dir);
    if (dir[0] != '.')
        CreateDirectoryA(dir, nullptr);
}

char* MakeProgramPath(char* name, size_t size)
{
    char folder[kPath] = {};
    const char* work = getenv("TD_WORK_DIR");
    if (work && *work) {
        snprintf(folder, sizeof folder, "%s", work);
    } else {
        GetModuleFileNameA(nullptr, folder, sizeof folder);
        if (char* b = strrchr(folder, '\\'))
            *b = 0;
    }
    // The buffer is both input and output, so the path is built aside first. If it does not fit in
    // 260 bytes, name stays as it was.
    char joined[kPath];
    if (JoinFolder(folder, name, joined, sizeof joined))
        snprintf(name, size, "%s", joined);
    return name;
}

// ---------------------------------------------------------------- names and checks

int JobMakeOnlineFileName(int renumber, CJobAction* line, char* path)
{
    if (!line) {
        strcpy(path, "Err");
        return 0;
    }
    CLabelCell* label = LabelOf(line);
    if (!label)
        return 0;
    char s[20];
    memcpy(s, label->m_shortName, sizeof s - 1);
    s[sizeof s - 1] = 0;
    // m_word1 is the line's number, with 0 meaning none yet. Without a number, a text name is kept
    // when renumber is 0; otherwise the number is taken from the short name, and failing that
    // JobAssignUniqueNumber supplies one.
    int32_t n = label->m_word1;
    bool text = false;
    if (n == 0) {
        text = renumber == 0 && JobOnlineNameIsText(s);
        if (!text) {
            n = JobLeadingNumber(s);
            line->m_changed = 1;
            if (renumber) {
                // A number another line carries is replaced by the counter's next ones.
                while (n != 0 && NumberInUse(line, n))
                    n = Job().NextImageNumber();
            }
            label->m_word1 = n;
            if (n == 0) {
                JobAssignUniqueNumber(line->m_event, line);
                n = label->m_word1;
                memcpy(s, label->m_shortName, sizeof s - 1);
                line->m_changed = 1;
            }
        }
    }
    if (!text && n != 0) {
        // A numbered line whose name is not text gets its name rewritten from the number: m_word1
        // 57 beside a short name "12" ends as "57". A negative number is dropped and assigned anew
        // first.
        if (!JobOnlineNameIsText(s)) {
            if (n < 0) {
                label->m_word1 = 0;
                JobAssignUniqueNumber(line->m_event, line);
                n = label->m_word1;
                line->m_changed = 1;
            }
            StoreShortName(label, n);
            memcpy(s, label->m_shortName, sizeof s);
        }
    }
    char dir[kPath];
    JobGetOnlineFilesDir(dir, sizeof dir);
    const char* ext = JobOnlineExtension(line->m_kind, JobSettings().outputFormat);
    return JobJoinOnlinePath(dir, s, ext, path, kPath) ? 1 : 0;
}

int JobOnlineFileOutOfDate(int renumber, CJobAction* line, char* path, int* exists)
{
    *exists = 0;
    path[0] = 0;
    JobOnlineRunState& run = JobOnlineRun();
    // Applies just during a refresh run, and before the path is built. The former insert line is
    // put back afterwards, as the caller may be relying on it.
    if (line && run.inProgress && run.refresh && line->m_sendHook) {
        // The page is reloaded into the engine and handed back before it is checked.
        CJobAction* saved = g_jobCurrentInsertLine;
        if (run.insertLine)
            g_jobCurrentInsertLine = line;
        line->m_sendHook(nullptr, kCommand, 997, -99);
        line->m_sendHook(nullptr, kCommand, 999, 0);
        if (run.insertLine)
            g_jobCurrentInsertLine = saved;
    }
    // When no path can be built, the answer is 1 with exists still 0. A result of 0 therefore
    // implies that the file is there.
    if (!JobMakeOnlineFileName(renumber, line, path))
        return 1;
    uint32_t modified;
    int64_t size;
    if (!FileStatus(path, &modified, &size))
        return 1;
    *exists = 1;
    // The times must be equal, so a file older than the recorded time is out of date as well.
    return modified == line->m_createdTime ? 0 : 1;
}

int JobRecordOnlineFile(const char* path, CJobAction* line)
{
    char file[kPath];
    if (!line || !JobReplaceExtension(path, JobOnlineExtension(14, JobSettings().outputFormat), file, sizeof file))
        return 1;
    uint32_t modified;
    int64_t size;
    if (!FileStatus(file, &modified, &size))
        return 1;
    // An empty file is reported to the user, but its time is recorded all the same and the call
    // succeeds.
    if (size == 0)
        AskWithString(IDS_ONLINE_EMPTY, MB_OK);
    line->m_createdTime = modified;
    line->m_changed = 1;
    return 0;
}

// ---------------------------------------------------------------- copies and removals

void JobCopyOnlineFiles(const char* fromDir, const char* toDir, int move)
{
    CreateDirectoryA(toDir, nullptr);
    ForEachLineBehindHeaders([&](CJobAction* a) {
        char own[kPath], from[kPath], to[kPath];
        if (!JobMakeOnlineFileName(0, a, own))
            return true;
        // Just the file name of the built path is used, so the job's current folder need not be
        // either of the two given. An existing target is overwritten.
        const char* name = FileNamePart(own);
        if (!JoinFolder(fromDir, name, from, sizeof from) || !JoinFolder(toDir, name, to, sizeof to))
            return true;
        if (!FileExists(from))
            return true;
        // A source goes only once its copy is made.
        if (CopyFileA(from, to, FALSE) && move)
            DeleteFileA(from);
        return true;
    });
    // The folder goes only when nothing is left in it.
    if (move)
        RemoveDirectoryA(fromDir);
}

void JobRemoveOnlineFiles(int confirmed)
{
    if (JobSettings().hostType == 0) {
        bool stop = false;
        ForEachLineBehindHeaders([&](CJobAction* a) {
            char path[kPath];
            if (!JobMakeOnlineFileName(0, a, path) || !FileExists(path))
                return true;
            // The question comes up at the first file that really exists, and one Yes covers the
            // rest. A No ends the whole removal and leaves the folder too.
            if (!confirmed) {
                if (AskWithString(IDS_ONLINE_REMOVE, MB_YESNO | MB_ICONQUESTION) != IDYES) {
                    stop = true;
                    return false;
                }
                confirmed = 1;
            }
            DeleteFileA(path);
            return true;
        });
        if (stop)
            return;
    }
    RemoveEmptyOnlineFilesDirectory();
}

char* JobRemoveOnlineFilesOf(const char* jobPath)
{
    JobFilePaths& p = JobPaths();
    // The directory lookup reads the program-wide names, so they are switched to the other job for
    // the removal and restored after it. The returned pointer is to the restored current path, not
    // to the argument.
    const JobFilePaths saved = p;
    snprintf(p.jobPath, sizeof p.jobPath, "%s", jobPath);
    JobPathWithoutExtension(p.jobPath, p.jobBase, sizeof p.jobBase);
    if (!p.nameOverride)
        JobPathWithoutExtension(p.jobPath, p.jobName, sizeof p.jobName);
    JobRemoveOnlineFiles(1);
    RemoveEmptyOnlineFilesDirectory();
    p = saved;
    return p.jobPath;
}

void RemoveEmptyOnlineFilesDirectory()
{
    char dir[kPath], pattern[kPath];
    JobGetOnlineFilesDir(dir, sizeof dir);
    if (!*dir || !JoinFolder(dir, "*.*", pattern, sizeof pattern))
        return;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern, &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // The entries "." and ".." carry the directory attribute and do not count. One plain
            // file keeps the folder; a subfolder gets past this test, but RemoveDirectoryA then
            // fails on it.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                FindClose(h);
                return;
            }
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(dir);
}

void JobRenumberAll()
{
    if (AskWithString(IDS_ONLINE_RENUMBER, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The files have to go before the numbers change, since their names are derived from the old
    // labels.
    JobRemoveOnlineFiles(1);
    JobHost& h = Job();
    h.WriteImageCounter(0);
    int32_t n = 0;
    ForEachLineBehindHeaders([&](CJobAction* a) {
        const int k = a->m_kind;
        const bool playable = k == 10 || k == 12 || k == 13 || k == 14 || k == 16;
        if (CLabelCell* label = LabelOf(a); label && playable) {
            // Numbers run through the whole job without gaps: kinds 10, 15 and 14 in a row give 1,
            // no number, and 2.
            label->m_word1 = ++n;
            StoreShortName(label, n);
            label->SetChanged(1);
            a->m_changed = 1;
        }
        return true;
    });
    if (JobListStrip* strip = h.Strip())
        strip->Rebuild(1, 0, 1);
}
