// datakeep: the flat database. A file holds records, each a signed 32-bit number,
// a name (0-259 characters) and data (0 bytes to 1 GiB). The key kind is fixed when
// the file is made: by number (a write replaces the record of the same number), by
// name (a write replaces the record of the same name) or dual (by number; a lookup
// by name finds the most recently written live record of that name).
//
// Handles are small non-negative values (0-127); a negative result of an open is
// one of the DK_ERR_* codes. A handle is used by one thread at a time.
//
// Record operations take (handle, key, name): with a key the record of that number
// is meant, and a read fills a non-null name buffer (DK_NAME_SIZE bytes) with its
// name; with a null key the record is found by the name given. A write stores the
// name given (null: empty). Blocks returned by the reads are blocks of the C
// runtime's malloc; DkFree (36) gives them back (it keeps a few large ones for later
// reads), and other layers may hand out malloc'd blocks that their callers give back
// through it.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DK_NAME_SIZE = 260,          // a name buffer: 259 characters and the terminating zero
    DK_MAX_DATA = 1 << 30,       // largest record
    DK_MAX_HANDLES = 128,

    DK_KEY_NUMBER = 0,
    DK_KEY_NAME = 1,
    DK_KEY_DUAL = 2,

    DK_ERR_CREATE = -1,          // a missing file could not be made
    DK_ERR_TOO_MANY = -10,       // every handle is in use
    DK_ERR_ALLOC = -20,
    DK_ERR_UNKNOWN = -30,
    DK_ERR_NOT_DATAKEEP = -40,   // not a datakeep file
    DK_ERR_NEWER = -43,          // written by a newer version
    DK_ERR_OPEN = -50,           // the file cannot be opened
    DK_ERR_HEADER = -60,         // the header cannot be read (cut or damaged)
    DK_ERR_LOCKED = -70,         // the file is open elsewhere
};

// Ordinal 34: opens the file, making it when missing; kind 0 by number, 1 by name.
int DkOpen(void* window, const char* path, int keyKind);
// Ordinal 6: as DkOpen with the dual key kind.
int DkOpenDual(void* window, const char* path);
// Ordinal 110: opens or makes a file keyed by number (callers pass 0, path, 0, 0, 1).
int DkOpenNumbered(void* window, const char* path, int reserved1, int reserved2, int reserved3);
// Ordinal 1: closes a file (and its tables) or a table handle. 1 when it was open.
int DkClose(int handle);

// Ordinal 14: writes (replaces) a record; 1 on success, 0 with the old record kept.
int DkWrite(int handle, const int32_t* key, const char* name, const void* data, int32_t size);
// Ordinal 3: deletes the record; 1 when one was deleted.
int DkDelete(int handle, const int32_t* key, const char* name);
// Ordinal 13: copies at most capacity bytes into buffer (or none with a null buffer)
// and returns the record's size; 0 when absent or damaged.
int32_t DkReadInto(int handle, const int32_t* key, char* name, void* buffer, int32_t capacity);
// Ordinal 8: as 13, non-zero when the record is present (a null buffer only tests).
int DkReadFirst(int handle, const int32_t* key, char* name, void* buffer, int32_t size);
// Ordinals 18 and 19: the record as a new block, its size stored; null when absent,
// damaged or of 0 bytes.
void* DkRead(int handle, const int32_t* key, char* name, int32_t* size);
void* DkReadWhole(int handle, const int32_t* key, char* name, int32_t* size);
// Ordinal 36: frees a block of the reads or any malloc'd block (null is ignored).
void DkFree(void* block);

// Ordinal 5: the first record's number and name (either out may be null); non-zero
// when the file or table holds a record.
int DkFirstKeys(int handle, int32_t* number, char* name, int reserved1, int reserved2);
// Ordinal 17: sets *key to the next greater number in use; 0 when there is none.
int DkNextKey(int handle, int32_t* key, int reserved1, int reserved2, int reserved3);
// Ordinals 20 and 23: the walk over every record in ascending number (files keyed by
// name: ascending name). Each returns the record as a block (a 0-byte record gives an
// empty block and size 0) with its keys, or null at the end. The walk continues after
// the last record returned, also across writes.
void* DkFirstRecord(int handle, int32_t* number, char* name, int32_t* size);
void* DkNextRecord(int handle, int32_t* number, char* name, int32_t* size);
// Ordinal 74: the records of the file or table.
int DkRecordCount(int handle);

// Ordinal 11: non-zero only when the header is valid, every record whole with a
// correct checksum over its head, name and data, no cut tail follows and every name
// is terminated. mode is 0 or -1 (both check everything).
int DkCheck(int handle, int mode);

// Ordinal 66: opens the named record set inside the file; the table handle (closed
// with 1), negative when absent (the code also stored in *result when non-null).
int DkOpenTable(int handle, int32_t* result, const char* name);
// Opens the named record set, making it when absent (not an ordinal).
int DkCreateTable(int handle, const char* name);

// Ordinal 64: free bytes on the drive of path, capped at INT32_MAX (needed is not used).
int32_t DkFreeSpace(const char* path, int32_t needed);
// Ordinal 91: keeps 26 drive values (A to Z); they have no effect.
void DkDrivePerformance(const int32_t* values);
// Ordinal 93: 0 flushes every write before it returns; non-zero (the default)
// flushes at close.
void DkBuffering(int flag);

// Gathers the writes and deletes of the handle's file in memory and writes them
// in blocks of about 1 MB (on non-zero) until turned off (0) or the file is
// closed; turning it off writes what is gathered. For a file written whole, as a
// save's new version: a process that dies meanwhile leaves the file without its
// last records. Reads see every record. Answers 1; 0 when the handle is not open
// or a gathered block could not be written (every later call on the handle then
// fails until DkClose, and the file lacks the records since the last block
// written). Not an ordinal.
int DkGatherWrites(int handle, int on);

// Ordinal 900, for tests. mode:
//   DK_FAULT_NONE     clears the handle's fault;
//   DK_FAULT_FAIL     the count-th next write or delete fails cleanly (0, nothing written);
//   DK_FAULT_CRASH    the count-th next write or delete stops after part of its frame as if
//                     the process died: every later call on the handle fails until
//                     DkClose, which then closes the file without cutting or compacting;
//   DK_FAULT_RENAME   the compaction at close stops before its rename as if the process
//                     died there (the temporary file stays, the file is left as it was).
//   DK_FAULT_FREE_SPACE  ordinal 64 answers count free bytes for every path from now on
//                     (a negative count: the drive's own figure again); the handle is
//                     not used.
// Returns 1 when the handle is open (always for DK_FAULT_FREE_SPACE).
enum { DK_FAULT_NONE = 0, DK_FAULT_FAIL = 1, DK_FAULT_CRASH = 2, DK_FAULT_RENAME = 3,
       DK_FAULT_FREE_SPACE = 4 };
int DkTestFault(int handle, int mode, int count);

#ifdef __cplusplus
}
#endif
