// EBU STL subtitle import: one 1,024-byte general information block (GSI)
// followed by 128-byte text and timing blocks (TTI). The reader works over a
// byte source; the file opener is a seam the DLL fills with a shared-read
// opener (the C library's otherwise).
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : int {
    STL_GSI_BYTES = 1024,
    STL_TTI_BYTES = 128,
    STL_TEXT_FIELD = 112,
    STL_TEXT_CHARS = 2048,  // the joined text, terminator included
};

// One subtitle. Lives in the process only; next is a native pointer.
struct StlSubtitleRecord {
    int32_t SGN;
    int32_t SN;
    int32_t EBN;
    int32_t CS;
    int32_t TCI[4];  // hours, minutes, seconds, frames
    int32_t TCO[4];
    int32_t VP;
    int32_t JC;
    int32_t CF;
    char text[STL_TEXT_CHARS];
    int32_t inUse;
    char rawText[STL_TEXT_FIELD + 1];
    StlSubtitleRecord* next;
};

// The general subtitle information as read. Character fields are the file's
// bytes as they stand, each followed by a terminator.
struct StlGsiRecord {
    int32_t CPN;
    int32_t frameRate;  // from DFC: 1 to 60, else 25
    int32_t DSC;
    int32_t CCT;
    int32_t LC;
    char OPT[33], OET[33], TPT[33], TET[33], TN[33], TCD[33], SLR[17];
    int32_t CD[3];  // year, month, day
    int32_t RD[3];
    int32_t RN, TNB, TNS, TNG, MNC, MNR, TCS;
    int32_t TCP[4];
    int32_t TCF[4];
    int32_t TND, DSN;
    char CO[4];
    char PUB[33], EN[33], ECD[33];
};

typedef void (*StlGsiCallback)(const StlGsiRecord* gsi);
// Returns 0 to end the import with 0 (the record could not be kept).
typedef int (*StlSubtitleCallback)(const StlSubtitleRecord* subtitle);

// A byte source: read returns the number of bytes read (short at the end).
struct StlSource {
    void* handle;
    size_t (*read)(void* handle, void* buffer, size_t count);
    void (*close)(void* handle);
};
// Opens path for shared sequential reading; 1 when opened.
typedef int (*StlOpenFn)(const char* path, StlSource* out);
void StlSetFileOpener(StlOpenFn open);  // NULL: the C library's

// The reading state of one import.
struct StlReader {
    StlSource* source;
    long blocksRead;
    long blockLimit;  // TNB
    int frameRate;
};

// 1 when every TTI block TNB counts was read, else 0 (subtitles delivered
// before a failure stay delivered). The path must end in ".stl" (any case).
int StlImportFile(const char* path, StlGsiCallback gsiCallback, StlSubtitleCallback subtitleCallback);
// The same over an open source (not closed here).
int StlImportSource(StlSource* source, StlGsiCallback gsiCallback, StlSubtitleCallback subtitleCallback);

int StlReadGsiBlock(StlReader* reader, StlGsiRecord* record);
// Status: 1 not cumulative, 3 first or intermediate member of a cumulative
// set, 2 last member (or another status), 0 when the blocks TNB counts ended
// on comment blocks, -1 on a read or allocation failure. blocks gets the
// number of blocks read.
int StlReadSubtitle(StlReader* reader, StlSubtitleRecord* record, int* blocks);
// 1 read, 0 read failure, -1 no block left of those TNB counts.
int StlReadTtiBlock(StlReader* reader, StlSubtitleRecord* record);
// A new empty record at *link; 1 / 0.
int StlAllocSubtitleRecord(StlSubtitleRecord** link);
void StlInitTextRecord(StlGsiRecord* record);

// The engine's subtitle array, filled by StlAppendSubtitleRecord. The import
// command sets the count to 0 before an import and frees the array after the
// page loader took it.
struct StlSubtitleArray {
    StlSubtitleRecord* records;
    int32_t count;
    int32_t capacity;
};
StlSubtitleArray& StlSubtitles();
// Appends a copy (its next link cleared); 0 when the array cannot grow (it keeps what it holds).
int StlAppendSubtitleRecord(const StlSubtitleRecord* record);
void StlFreeSubtitleArray();
