/*
 * Moves job records between the open job database, the previous version being saved from, and
 * memory. Reads return a global memory block or fill a caller's buffer, and writes pass a disk
 * space check first. A save can carry an unchanged record over with JobFileCopyFromSource, which
 * reads from the source handle and writes through JobFileWriteRecord. Handles below 0 mean closed,
 * and the record functions then fail without touching a file. The shared JobFileState lives here,
 * as does the list of removed events whose on-line files are deleted later.
 */
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "datakeep.h"
#include "job/job_operations.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/image_mgr.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"
#include "tundra32.h"

JobFileState& JobFiles()
{
    // Built on the first call and kept for the whole run, so every caller works on the same
    // object.
    static JobFileState state;
    return state;
}

void* JobFileOwner() { return JobSettings().mainFrame; }

int JobFileUi::Box(const char* text, uint32_t style)
{
    return TundraMessageBox(JobFileOwner(), style, 0, JobSettings().productTitle, text);
}

void JobFileUi::ClearChangeMarks()
{
    if (JobHostInstalled())
        JobClearChangeFlags();
}

bool JobFileUi::FileOpenElsewhere(const char* path) { return JobFileHeldElsewhere(path); }

// Opening the file for reading and writing without sharing fails while another
// process has it open.
bool JobFileHeldElsewhere(const char* path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    // Read at once, before another call can replace it. Other errors, such as a file that does not
    // exist, count as not held.
    const DWORD e = GetLastError();
    return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
}

// ---------------------------------------------------------------- records

namespace {

// Takes over rec and frees it on every path, including a failed allocation. The result is null for
// a missing or empty record; otherwise the block passes to the caller.
JobBlock BlockOf(void* rec, int32_t size)
{
    HGLOBAL block = nullptr;
    // A moveable block has no fixed address, so it must be locked for the copy and unlocked again
    // before it is handed out.
    if (rec && size > 0 && (block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size))) != nullptr) {
        if (void* p = GlobalLock(block)) {
            memcpy(p, rec, size_t(size));
            GlobalUnlock(block);
        } else {
            GlobalFree(block);
            block = nullptr;
        }
    }
    DkFree(rec);
    return block;
}

}  // namespace

bool JobFileRecordsOpen() { return JobDb().handle >= 0; }

JobBlock JobFileReadRecord(int32_t key)
{
    if (!JobFileRecordsOpen())
        return nullptr;
    int32_t size = 0;
    void* rec = DkRead(JobDb().handle, &key, nullptr, &size);
    // lastKey follows only records that were really found; a failed read leaves the earlier key in
    // place.
    if (rec)
        JobDb().lastKey = key;
    return BlockOf(rec, size);
}

int32_t JobFileReadRecordInto(int32_t key, void* buffer, int32_t capacity)
{
    if (!JobFileRecordsOpen() || capacity < 0)
        return 0;
    const int32_t size = DkReadInto(JobDb().handle, &key, nullptr, buffer, capacity);
    if (size > 0)
        JobDb().lastKey = key;
    return size;
}

bool JobFileReadInto(int32_t key, void* buffer, int32_t size)
{
    if (!JobFileRecordsOpen() || size < 0)
        return false;
    return DkReadFirst(JobDb().handle, &key, nullptr, buffer, size) != 0;
}

// The drive's free bytes as last asked, less what was written since. Asking the
// system on every record costs more than the write; the answer is asked again for
// another file, after half a second, and whenever the remainder would not do, so a
// record is refused only on a fresh answer.
bool SpaceForRecord(const char* path, int handle, int64_t needed)
{
    static int cachedHandle = -1;
    static char cachedPath[MAX_PATH];
    static int64_t remaining = 0;
    static ULONGLONG askedAt = 0;
    const ULONGLONG now = GetTickCount64();
    // A refusal stores 0 in remaining, which is not above any needed size passed here, so the next
    // record asks the system again instead of reusing the refusal.
    if (handle != cachedHandle || strcmp(path, cachedPath) != 0 || now - askedAt > 500 || remaining <= needed) {
        cachedHandle = handle;
        snprintf(cachedPath, sizeof cachedPath, "%s", path);
        askedAt = now;
        remaining = GetFreeDiskSpaceIfEnough(path, needed);
        if (!remaining)
            return false;
    }
    // Half of needed is the record plus 1024 bytes. A 1000-byte record needs 4048 bytes free and
    // takes 2024 off the remainder.
    remaining -= needed / 2;
    return true;
}

bool JobFileWriteRecord(int32_t key, const void* data, int32_t size)
{
    JobDatabase& db = JobDb();
    if (!JobFileRecordsOpen() || size < 0 || (size && !data))
        return false;
    // Widened before doubling, because twice a size of 1 GB or more would overflow 32 bits.
    if (!SpaceForRecord(db.path, db.handle, 2 * int64_t(size) + 2048))
        return false;
    if (!DkWrite(db.handle, &key, nullptr, data, size))
        return false;
    db.lastKey = key;
    return true;
}

bool JobFileDeleteRecord(int32_t key)
{
    return JobFileRecordsOpen() && DkDelete(JobDb().handle, &key, nullptr) != 0;
}

bool JobFileSourceOpen() { return JobFiles().sourceHandle >= 0; }

JobBlock JobFileReadSourceRecord(int32_t key)
{
    if (!JobFileSourceOpen())
        return nullptr;
    // Reading the previous version leaves lastKey alone, since that key belongs to the job
    // database.
    int32_t size = 0;
    void* rec = DkRead(JobFiles().sourceHandle, &key, nullptr, &size);
    return BlockOf(rec, size);
}

bool JobFileCopyFromSource(int32_t key)
{
    if (!JobFileSourceOpen())
        return false;
    int32_t size = 0;
    void* rec = DkRead(JobFiles().sourceHandle, &key, nullptr, &size);
    if (!rec)
        return false;
    // The record is written before it is freed, and the space check applies to copies too. A
    // successful copy also moves lastKey.
    const bool ok = JobFileWriteRecord(key, rec, size);
    DkFree(rec);
    return ok;
}

// ---------------------------------------------------------------- cut files

void JobAddCutFile(int32_t number)
{
    // Duplicates are accepted: JobRemoveCutFiles finds the files already gone on the second round
    // and skips them.
    JobFiles().cutFiles.push_back(number);
}

void JobRemoveCutFiles()
{
    static const char* const kExtensions[] = {"BMP", "KSF", "KRF", "KCF", "TGA", "TXT"};
    JobFileState& st = JobFiles();
    char folder[260];
    // The files lie in a folder named after the job path without its extension: for folder
    // "C:\JOBS\NEWS", number 12 gives "C:\JOBS\NEWS\12.BMP" and five more names.
    JobPathWithoutExtension(JobPaths().jobPath, folder, sizeof folder);
    for (int32_t number : st.cutFiles)
        for (const char* ext : kExtensions) {
            char file[300];
            snprintf(file, sizeof file, "%s\\%ld.%s", folder, long(number), ext);
            if (GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES)
                DeleteFileA(file);
        }
    // Emptied so that a later save does not go through the same numbers again.
    st.cutFiles.clear();
}
