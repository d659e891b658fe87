// The job database's record manager: single records of the open job file through
// datakeep, the job-wide records (image number counter, current line, effects
// block, time code offset, format version) and the free-space rule of every write.
#pragma once
#include <stdint.h>
#include <windows.h>
#include "classlib/afxcore.h"

// Program-wide state of the job database.
struct JobDatabase {
    int32_t handle = -1;           // the open job file, -1 when none
    char path[MAX_PATH] = {};      // the job file's path (its drive takes the writes)
    int32_t lastKey = -1;          // key of the last record read or written
    int32_t imageNumber = 0;       // the main frame's image number
    int32_t currentLine = 0;       // record 4
    int32_t formatVersion = 0;     // record 9
    void* effects = nullptr;       // record 5 (heap block) and its size
    int32_t effectsSize = 0;
    uint32_t timecodeOffset = 0;   // record 6: the offset and its Reverse/Forward toggle
    uint32_t timecodeToggle = 0;
};
JobDatabase& JobDb();
// Opens (or makes) the job file by number keys and keeps its handle and path; false
// with the handle -1 when it cannot be opened. Close leaves the handle -1.
bool JobDatabaseOpen(void* owner, const char* path);
void JobDatabaseClose();

// The free bytes of path's drive when they exceed needed, else 0 (needed at or
// above what datakeep can report counts as too little).
int64_t GetFreeDiskSpaceIfEnough(const char* path, int64_t needed);

class CImageMgr : public CObject {
public:
    CImageMgr();
    // The id and a copy of the name, cut to the name field (at most 259 characters).
    CImageMgr(int32_t id, const char* name);
    ~CImageMgr() override;

    // TRUE when written: the job path's drive must hold more than 2 x size + 2,048
    // free bytes.
    BOOL WriteRecord(int32_t key, const void* data, int32_t size);
    // A copy of the record as a movable, zero-filled global block; NULL when the
    // database is closed, the record absent or empty, or memory short.
    HGLOBAL ReadRecord(int32_t key);
    // Non-zero when the record exists; its first size bytes are copied into buffer.
    BOOL ReadRecordHead(int32_t key, void* buffer, int32_t size);

    int32_t NextImageNumber();
    void WriteImageCounter(int32_t number);
    void WriteCurrentLineRecord(int32_t value);
    void WriteFormatVersion(int32_t ignored);
    int32_t ReadFormatVersion();
    int32_t LoadCounters();
    void WriteEffectsBlock();
    void ReadEffectsBlock();
    void WriteTimecodeOffset();
    void ReadTimecodeOffset();

    int32_t m_number;
    char m_name[260];

private:
    bool Open() const { return JobDb().handle >= 0; }
    bool WriteU32s(int32_t key, const uint32_t* values, int count);
    bool ReadU32s(int32_t key, uint32_t* values, int count);
};
