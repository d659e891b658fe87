// Record files and cache files: two small layers over the flat database that the
// engine's work files use (the undo store qcgundo.dat, the caches qcgcirc.dat and
// qcgfont.dat), and the two divisor lists of the event pages.
//
// A record file keeps a bounded stack of numbered records (keys 2, 3, ...) with a
// position that steps back (undo) and forward (redo); a cache file keeps a bounded
// first-in first-out set of records found by name. Both keep their bookkeeping in
// a 536-byte header record under key 1. Handles are the flat database's (negative:
// an error code, returned unchanged). Every returned block belongs to the caller,
// who releases it with DkFree (the flat database's ordinal 36).
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
struct RecordFileHeader {
    int32_t unused;    // 0
    int32_t first;     // key of the oldest record kept; 0 when none
    int32_t current;   // key of the newest record below the position; 0 before the first push
    int32_t capacity;  // most records kept
    int32_t top;       // highest key that stepping forward may reach
    int32_t count;     // records from first to current
    char path[512];    // the file's full path, NUL-terminated
};

struct CacheFileHeader {
    int32_t unused;    // 0
    int32_t first;     // key of the oldest record kept
    int32_t current;   // key of the newest record
    int32_t unused2;   // 0
    int32_t capacity;  // most records kept
    int32_t count;     // records kept
    char path[512];    // path given when the file was made, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(RecordFileHeader) == 536, "record file header");
static_assert(offsetof(RecordFileHeader, first) == 4 && offsetof(RecordFileHeader, current) == 8 &&
                  offsetof(RecordFileHeader, capacity) == 12 && offsetof(RecordFileHeader, top) == 16 &&
                  offsetof(RecordFileHeader, count) == 20 && offsetof(RecordFileHeader, path) == 24,
              "record file header fields");
static_assert(sizeof(CacheFileHeader) == 536, "cache file header");
static_assert(offsetof(CacheFileHeader, first) == 4 && offsetof(CacheFileHeader, current) == 8 &&
                  offsetof(CacheFileHeader, capacity) == 16 && offsetof(CacheFileHeader, count) == 20 &&
                  offsetof(CacheFileHeader, path) == 24,
              "cache file header fields");

// ---- Record files ----
// Makes a new, empty record file (an existing file of that path is deleted first).
// A name without a folder is placed in the directory of the module that owns window
// (the engine module for a NULL window; TD_WORK_DIR when that is set). A full path
// of 512 bytes or more gives a negative handle and touches no file.
int RecordFileOpen(void* window, const char* name, int capacity);
// RecordFileWrite(handle, data, size, 0, NULL).
int RecordFilePush(int handle, const void* data, int32_t* size);
// Writes *size bytes as the newest record; without keepRedo the records above the
// position are discarded first. Non-zero on success; a failed write leaves the
// header as it was. recordName is stored with the record (NULL: none).
int RecordFileWrite(int handle, const void* data, int32_t* size, int keepRedo, const char* recordName);
// RecordFileReadBack with no record name.
void* RecordFilePop(int handle, const void* present, int32_t* size);
// One step back. With a present state (its size in *size), when nothing lies above
// the position it is first written above it; then the record before the position
// is returned. NULL when the stack is empty, when the position is at the oldest
// record, or when the read fails (the header then stays as it was). The record's
// size is stored in *size. recordName, when not NULL, is a 260-byte buffer that
// receives the stored name of the record read.
void* RecordFileReadBack(int handle, const void* present, int32_t* size, char* recordName);
void* RecordFileStepForward(int handle, int32_t* size);
// One step forward, up to the highest record stepped back from; NULL at the top.
void* RecordFileStepForwardNamed(int handle, int32_t* size, char* recordName);
// Empties the stack: count and first 0; the next push discards what lies above.
void RecordFileClear(int handle);
// Closes the file and deletes the file it was opened on (nothing for a negative handle).
void RecordFileCloseAndDelete(int handle);
// Reads the header; 0 (header untouched) when the read does not give exactly 536
// bytes or the fields disagree (count negative or above capacity + 1, first above
// current, a path without its zero).
int RecordFileReadHeader(int handle, RecordFileHeader* header);
int RecordFileWriteHeader(int handle, const RecordFileHeader* header);

// ---- Cache files ----
// Opens or makes the cache file; capacity is written into the header at every open
// (records beyond a smaller capacity are dropped oldest first). A header that does
// not read back whole and consistent is replaced by a fresh one.
int CacheFileOpen(void* window, const char* path, int capacity);
// Stores a record under the decimal text of *number ("%ld"), or under name when
// number is NULL; the oldest record goes when the cache is over capacity. Returns
// the write's result; the header is rewritten after every attempt.
int CacheFileWrite(int handle, const int32_t* number, const char* name, const void* data, int32_t size);
// The newest record of that name, or NULL (a cache without records is not read).
void* CacheFileRead(int handle, const int32_t* number, const char* name, int32_t* size);
void CacheFileClose(int handle);
int CacheFileReadHeader(int handle, CacheFileHeader* header);
int CacheFileWriteHeader(int handle, const CacheFileHeader* header);

// ---- Divisor lists ----
// Both write into one static table of 1,024 entries (overwritten by the next call)
// and return it: n / d for d = 2, 4, 6, ... (ListDivisors: 2, 3, 4, ...) up to n / 2
// whenever d divides n, largest first, at most 1,023 values and a terminating 0.
// An empty list for n below 2.
int32_t* ListEvenDivisors(int32_t n);
int32_t* ListDivisors(int32_t n);

// ---- Platform seam ----
// Fills dir (size bytes) with the directory of the module that owns window, ending
// in its separator; false when it cannot. The DLL installs the module lookup; the
// default takes TD_WORK_DIR, else the current directory.
typedef bool (*RecordFileDirectoryLookup)(void* window, char* dir, size_t size);
RecordFileDirectoryLookup RecordFileSetDirectoryLookup(RecordFileDirectoryLookup lookup);
