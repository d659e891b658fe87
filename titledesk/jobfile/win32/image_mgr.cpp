/*
 * Moves single records between memory and the one open job file through datakeep, and keeps the
 * program-wide JobDatabase that goes with it. JobDatabaseOpen must succeed first: while the handle
 * is -1 the record methods give a fallback value or do nothing. The small job-wide values travel
 * as one or two 32-bit words through WriteU32s and ReadU32s, and those writes end in WriteRecord
 * with its free-space check. A CImageMgr holds only an id and a name, so even a temporary one
 * works on the same shared database.
 */
#include "jobfile/win32/image_mgr.h"
#include <stdlib.h>
#include <string.h>
#include "datakeep.h"
#include "jobfile/job_format.h"

JobDatabase& JobDb()
{
    static JobDatabase db;
    return db;
}

bool JobDatabaseOpen(void* owner, const char* path)
{
    // The old file is closed before the new path is looked at, so a refused path or a failed open
    // leaves no job open. The length test keeps the strcpy below within db.path: at most 259
    // characters and the terminator.
    JobDatabaseClose();
    JobDatabase& db = JobDb();
    if (!path || strlen(path) >= sizeof db.path)
        return false;
    const int h = DkOpen(owner, path, DK_KEY_NUMBER);
    if (h < 0)
        return false;
    db.handle = h;
    strcpy(db.path, path);
    return true;
}

void JobDatabaseClose()
{
    JobDatabase& db = JobDb();
    if (db.handle >= 0)
        DkClose(db.handle);
    // Only the handle is reset, so a second close does nothing; the path, counters and effects
    // block stay as they were.
    db.handle = -1;
}

int64_t GetFreeDiskSpaceIfEnough(const char* path, int64_t needed)
{
    // DkFreeSpace takes a 32-bit size, so larger needs are refused before the narrowing cast.
    if (!path || needed < 0 || needed >= INT32_MAX)
        return 0;
    const int64_t free = DkFreeSpace(path, int32_t(needed));
    return free > needed ? free : 0;
}

CImageMgr::CImageMgr() : m_number(0)
{
    memset(m_name, 0, sizeof m_name);
    strcpy(m_name, "List");
}

CImageMgr::CImageMgr(int32_t id, const char* name) : m_number(id)
{
    memset(m_name, 0, sizeof m_name);
    if (name) strncpy(m_name, name, sizeof m_name - 1);
}

CImageMgr::~CImageMgr() {}

BOOL CImageMgr::WriteRecord(int32_t key, const void* data, int32_t size)
{
    JobDatabase& db = JobDb();
    if (!Open() || size < 0 || (size && !data))
        return FALSE;
    // The sum is made in 64 bits so that a large size cannot wrap. A record of 1,000 bytes needs
    // more than 4,048 free bytes; exactly 4,048 is refused.
    if (!GetFreeDiskSpaceIfEnough(db.path, 2 * int64_t(size) + 2048))
        return FALSE;
    if (!DkWrite(db.handle, &key, nullptr, data, size))
        return FALSE;
    db.lastKey = key;
    return TRUE;
}

HGLOBAL CImageMgr::ReadRecord(int32_t key)
{
    JobDatabase& db = JobDb();
    if (!Open())
        return nullptr;
    int32_t size = 0;
    void* rec = DkRead(db.handle, &key, nullptr, &size);
    if (!rec)
        return nullptr;
    db.lastKey = key;
    HGLOBAL block = nullptr;
    if (size > 0) {
        // The caller owns the returned block and must free it; datakeep's own copy is released
        // here on each path that got one.
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size));
        void* p = block ? GlobalLock(block) : nullptr;
        if (p) {
            memcpy(p, rec, size_t(size));
            GlobalUnlock(block);
        } else if (block) {
            GlobalFree(block);
            block = nullptr;
        }
    }
    DkFree(rec);
    return block;
}

BOOL CImageMgr::ReadRecordHead(int32_t key, void* buffer, int32_t size)
{
    if (!Open() || size < 0)
        return FALSE;
    return DkReadFirst(JobDb().handle, &key, nullptr, buffer, size) ? TRUE : FALSE;
}

bool CImageMgr::WriteU32s(int32_t key, const uint32_t* values, int count)
{
    return Open() && WriteRecord(key, values, int32_t(count * sizeof(uint32_t)));
}

// A job-wide record shorter than its values counts as absent.
bool CImageMgr::ReadU32s(int32_t key, uint32_t* values, int count)
{
    if (!Open())
        return false;
    // The buffer limits count to two words. Reading here first leaves the caller's values
    // untouched when the record is short.
    uint32_t buffer[2] = {};
    const int32_t want = int32_t(count * sizeof(uint32_t));
    const int32_t size = DkReadInto(JobDb().handle, &key, nullptr, buffer, want);
    if (size < want)
        return false;
    memcpy(values, buffer, size_t(want));
    return true;
}

int32_t CImageMgr::NextImageNumber()
{
    if (!Open())
        return 1;
    uint32_t counter = 0;
    // The record holds the last number given out: a stored 41 gives 42, which is written back at
    // once. Without a record the numbering starts at 1.
    const int32_t n = ReadU32s(kJobKeyImageCounter, &counter, 1) ? int32_t(counter) + 1 : 1;
    JobDb().imageNumber = n;
    WriteImageCounter(n);
    return n;
}

void CImageMgr::WriteImageCounter(int32_t number)
{
    WriteFormatVersion(0);
    const uint32_t v = uint32_t(number);
    WriteU32s(kJobKeyImageCounter, &v, 1);
}

void CImageMgr::WriteCurrentLineRecord(int32_t value)
{
    const uint32_t v = uint32_t(value);
    WriteU32s(kJobKeyCurrentLine, &v, 1);
}

void CImageMgr::WriteFormatVersion(int32_t)
{
    const uint32_t v = kJobFormatVersion;
    WriteU32s(kJobKeyFormatVersion, &v, 1);
}

int32_t CImageMgr::ReadFormatVersion()
{
    if (!Open())
        return 1;
    uint32_t v = 0;
    // A job without the record is stamped with the current version, but this call still answers 0;
    // once stamped, later calls return the version.
    if (!ReadU32s(kJobKeyFormatVersion, &v, 1)) {
        WriteFormatVersion(0);
        return 0;
    }
    JobDb().formatVersion = int32_t(v);
    return int32_t(v);
}

int32_t CImageMgr::LoadCounters()
{
    ReadFormatVersion();
    ReadTimecodeOffset();
    if (!Open())
        return 1;
    JobDatabase& db = JobDb();
    uint32_t v = 0;
    if (!ReadU32s(kJobKeyCurrentLine, &v, 1)) {
        db.currentLine = 1;
        WriteCurrentLineRecord(0);
        return 1;
    }
    db.currentLine = int32_t(v);
    WriteCurrentLineRecord(db.currentLine);
    return db.currentLine;
}

void CImageMgr::WriteEffectsBlock()
{
    JobDatabase& db = JobDb();
    if (Open() && db.effects)
        WriteRecord(kJobKeyEffects, db.effects, db.effectsSize);
}

void CImageMgr::ReadEffectsBlock()
{
    JobDatabase& db = JobDb();
    if (!Open())
        return;
    int32_t key = kJobKeyEffects;
    // A read with no buffer only asks for the size. The previous job's block is then freed before
    // anything can fail, so its effects never remain for a job without the record.
    const int32_t size = DkReadInto(db.handle, &key, nullptr, nullptr, 0);
    free(db.effects);
    db.effects = nullptr;
    db.effectsSize = 0;
    if (size <= 0)
        return;
    void* block = malloc(size_t(size));
    if (!block)
        return;
    if (DkReadInto(db.handle, &key, nullptr, block, size) != size) {
        free(block);
        return;
    }
    db.effects = block;
    db.effectsSize = size;
}

void CImageMgr::WriteTimecodeOffset()
{
    JobDatabase& db = JobDb();
    const uint32_t v[2] = {db.timecodeOffset, db.timecodeToggle};
    WriteU32s(kJobKeyTimecodeOffset, v, 2);
}

void CImageMgr::ReadTimecodeOffset()
{
    JobDatabase& db = JobDb();
    if (!Open())
        return;
    uint32_t v[2];
    // Both words must be there: a record of only 4 bytes counts as absent and the offset becomes
    // 0.
    if (!ReadU32s(kJobKeyTimecodeOffset, v, 2)) {
        db.timecodeOffset = 0;
        return;
    }
    db.timecodeOffset = v[0];
    db.timecodeToggle = v[1];
}
