// The job file's record format: record keys, the job-wide records, the name table
// of named blobs, the content index, and the decoders that check a record read
// from a file before anything of it is used. The line and cell layouts themselves
// are declared with the job model (job/job_records.h); this module reads and
// writes them as bytes. Platform-free.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>
#include "job/job_records.h"

enum {
    kJobKeyImageCounter = 3,
    kJobKeyCurrentLine = 4,
    kJobKeyEffects = 5,
    kJobKeyTimecodeOffset = 6,
    kJobKeyContentIndex = 7,
    kJobKeyFormatVersion = 9,
    kJobKeyNameTable = 99999,
    kJobKeyNamedBase = 100000,
    kJobFormatVersion = 110,
    kJobLastLine = 999,       // the highest line number and part a key can hold
    kJobNameSlot = 256,
};

// Key of part `part` of line `line` of event `event`: event x 1,000,000 + line x
// 1,000 + part, formed in unsigned 32 bits and stored as the signed key, so events
// from 2,148 on keep the (negative) keys older files hold. False, and *key
// untouched, for a line or part above 999 or a sum past 4,294,967,295: such a key
// would fall on another event's or line's records.
bool JobRecordKey(uint32_t event, uint32_t line, uint32_t part, int32_t* key);

// A whole job-file record as read: its bytes, or nothing when absent.
class JobRecordSource {
public:
    // True and the record's bytes when the key holds a record of at least one byte.
    virtual bool Read(int32_t key, std::vector<uint8_t>* out) const = 0;
protected:
    ~JobRecordSource() {}
};

// ---------------------------------------------------------------- line records

// Copies a stored line record: false (counts as absent) when it is shorter than
// 256 bytes. The name always ends inside its field; the spare words, marks and the
// reserved bytes come back as stored.
bool JobDecodeActionRecord(const void* data, size_t size, JobActionRecord* out);

// ---------------------------------------------------------------- cell records

// The stored size of a cell of the property id (44, 48, 72, 508 or 312); 0 for an
// id outside 0-27.
int32_t JobCellRecordSize(int propertyId);

// Checks a stored cell record and writes it in its current form into out (at least
// JobCellRecordSize of its id bytes, zero-filled first): false when it is shorter
// than the head, its id is outside 0-27, it is shorter than its id's record, or its
// comment text claims more bytes than the record or the field holds. Older forms are
// brought up to date: a frames record below mark 0xFFFF0002 takes that mark with a
// second count of 1 and a third count of 0; a comment below mark 0xFFFF0001 has its
// 128-byte text moved into the current layout. The label's texts end with a NUL at
// their last byte, and a short name that holds anything but letters and digits reads
// empty. The head (cell words 1-7 among it) is kept as stored.
bool JobDecodeCellRecord(const void* data, size_t size, void* out, size_t outSize);

// True when every character of the text is an ASCII letter or digit (the rule of
// stored short names; an empty text passes).
bool JobIsPlainShortName(const char* text);

// ---------------------------------------------------------------- events

struct JobLineRead {
    int32_t lineNumber;
    int16_t kind;              // the stored kind, or the line's default kind
    bool present;              // its record was found
    JobActionRecord record;    // as stored (editor mark cleared); zeros when absent
};

struct JobEventRead {
    std::vector<JobLineRead> lines;
    char name[128];            // the header line's name
    bool expanded;             // the header's property-11 cell holds a non-zero value
};

// Reads event `event` by its keys: line 1 (kind 15 unless stored otherwise), line 2
// (kind 14), and further lines (kind 15) while the previous line's more-lines field
// is non-zero, up to line 999. Each present record has its editor mark cleared; the
// header's loaded mark is set to 1 once all lines are read. An absent line keeps its
// default kind with more-lines 0 and ends the event. False when the event has no
// key range (event 0 or past the key space).
bool JobReadEvent(const JobRecordSource& source, uint32_t event, JobEventRead* out);

// ---------------------------------------------------------------- name table

// The slot index of the name in a name table (record 99999): an exact match first,
// else the first match without regard to case; -1 when absent. Only whole slots up
// to the first empty one are read; a slot without NUL is read as its 256 bytes.
int32_t JobNameTableFind(const void* table, size_t size, const char* name);
// The slot the writer uses for name: an exact match over all whole slots, else -1
// (a new slot is appended at index JobNameTableSlots).
int32_t JobNameTableFindExact(const void* table, size_t size, const char* name);
size_t JobNameTableSlots(size_t size);
// True when name can be stored: not empty (an empty slot ends the table) and
// shorter than 256 characters.
bool JobNameIsStorable(const char* name);
// Appends a slot holding name behind the table's whole slots (a cut tail is
// dropped); the new slot's index in *slot. False when the name cannot be stored.
bool JobNameTableAppend(std::vector<uint8_t>* table, const char* name, int32_t* slot);

// ---------------------------------------------------------------- content index

#pragma pack(push, 1)
struct ContentIndexEntry {
    int32_t pageKey;           // base + 110 of the line
    char text[260];            // the line's property-6 text
    char shortName[40];        // the property-6 short name
};
#pragma pack(pop)
static_assert(sizeof(ContentIndexEntry) == 304);
static_assert(offsetof(ContentIndexEntry, text) == 4);
static_assert(offsetof(ContentIndexEntry, shortName) == 264);

void JobMakeContentIndexEntry(int32_t pageKey, const char* text, const char* shortName,
                              ContentIndexEntry* out);

// ---------------------------------------------------------------- thumbnails

// The bytes a thumbnail is stored as: a BMP file image ("BM") unchanged, a bare
// device-independent bitmap behind the 14-byte file header it lacks. False for a
// block too short to be either.
bool JobThumbnailFileBytes(const void* data, size_t size, std::vector<uint8_t>* out);

// The value minus its remainder by 4 (a multiple of 4, toward zero).
int32_t AlignDownTo4(int32_t value);
