// The EBU STL subtitle file as this program writes it: one 1,024-byte general
// subtitle information block (GSI, ASCII fields) and 128-byte text and timing
// blocks (TTI). The writer works over a byte sink; WriteStlFile puts the file
// beside its destination first and replaces the destination only when every block
// and the counts are written. The reading routines are the page engine's
// (stl_import.h), and so is the one declaration of the subtitle record.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "stl_import.h"

// Offsets and widths of the GSI block.
enum : int {
    kGsiCPN = 0, kGsiDFC = 3, kGsiDSC = 11, kGsiCCT = 12, kGsiLC = 14, kGsiOPT = 16, kGsiOET = 48,
    kGsiTPT = 80, kGsiTET = 112, kGsiTN = 144, kGsiTCD = 176, kGsiSLR = 208, kGsiCD = 224, kGsiRD = 230,
    kGsiRN = 236, kGsiTNB = 238, kGsiTNS = 243, kGsiTNG = 248, kGsiMNC = 251, kGsiMNR = 253, kGsiTCS = 255,
    kGsiTCP = 256, kGsiTCF = 264, kGsiTND = 272, kGsiDSN = 273, kGsiCO = 274, kGsiPUB = 277, kGsiEN = 309,
    kGsiECD = 341, kGsiSpare = 373, kGsiUDA = 448,
    kGsiTitleChars = 32, kGsiListRefChars = 16, kGsiCountryChars = 3, kGsiPublisherChars = 96,
    kGsiSpareChars = 75, kGsiUserChars = 576, kGsiCountChars = 13,
};
static_assert(kGsiSLR + kGsiListRefChars == kGsiCD && kGsiTNG + 3 == kGsiMNC && kGsiTCF + 8 == kGsiTND);
static_assert(kGsiCO + kGsiCountryChars == kGsiPUB && kGsiPUB + kGsiPublisherChars == kGsiSpare);
static_assert(kGsiSpare + kGsiSpareChars == kGsiUDA && kGsiUDA + kGsiUserChars == int(STL_GSI_BYTES));
static_assert(kGsiTNB + kGsiCountChars == kGsiMNC);

// Offsets of the TTI block.
enum : int {
    kTtiSGN = 0, kTtiSN = 1, kTtiEBN = 3, kTtiCS = 4, kTtiTCI = 5, kTtiTCO = 9, kTtiVP = 13, kTtiJC = 14,
    kTtiCF = 15, kTtiTF = 16,
};
static_assert(int(kTtiTF) + int(STL_TEXT_FIELD) == int(STL_TTI_BYTES) && kTtiTCO + 4 == kTtiVP);

enum : uint8_t { kStlLineBreak = 0x8A, kStlFiller = 0x8F };

// The GSI block in memory. Numbers are -1 while unset; text fields are space-filled,
// without terminators.
struct StlGsiFields {
    int32_t CPN;        // code page number
    int32_t frameRate;  // 25 or 30
    int32_t DSC;        // display standard code as read (the writer writes "0")
    int32_t CCT;        // character code table, 0 to 9
    int32_t LC;         // language code, 0 to 255
    char OPT[kGsiTitleChars], OET[kGsiTitleChars], TPT[kGsiTitleChars], TET[kGsiTitleChars];
    char TN[kGsiTitleChars], TCD[kGsiTitleChars];
    char SLR[kGsiListRefChars];
    int32_t CD[3];  // creation date: full year, month, day
    int32_t RD[3];  // revision date
    int32_t RN;
    int32_t TNB, TNS, TNG;  // filled only by a reader
    int32_t MNC, MNR;       // filled only by a reader
    int32_t TCS;
    int32_t TCP[4];  // start of programme: hours, minutes, seconds, frames
    int32_t TCF[4];  // first in-cue
    int32_t TND, DSN;  // filled only by a reader
    char CO[kGsiCountryChars];
    char PUB[kGsiPublisherChars];  // publisher, editor's name, editor's contact: 32 each
    char spare[kGsiSpareChars];
    char UDA[kGsiUserChars];
};

// Where the blocks go. write appends; writeAt rewrites bytes already written.
// Both answer 1 when every byte was written.
struct StlSink {
    void* handle;
    int (*write)(void* handle, const void* data, size_t count);
    int (*writeAt)(void* handle, uint32_t offset, const void* data, size_t count);
};

// The file behind WriteStlFile: a new file beside the destination, committed over
// it (closed, then replacing it) or discarded (closed and removed).
struct StlFileOps {
    int (*create)(const char* destination, StlSink* sink);  // 1 when created
    int (*commit)(StlSink* sink, const char* destination);  // 1 when the destination was replaced
    void (*discard)(StlSink* sink);
};
// Installs ops (null: the C library's); the ops in use before.
const StlFileOps* StlSetFileOps(const StlFileOps* ops);

typedef StlSubtitleRecord* (*StlNextSubtitleFn)();

void StlInitGsiFields(StlGsiFields* fields);
// 1 when the file was written; on every failure 0 and the destination as it was.
int WriteStlFile(const char* path, const StlGsiFields* fields, StlNextSubtitleFn next);
// The blocks over a sink: 1 when written, 0 when a check or a write failed.
int WriteStlStream(StlSink* sink, const StlGsiFields* fields, StlNextSubtitleFn next);
int WriteStlGsiBlock(StlSink* sink, const StlGsiFields* fields);
int WriteStlTtiBlock(StlSink* sink, const StlSubtitleRecord* record);

// Totals of the blocks written: blocks, subtitles and groups (a new subtitle or
// group is one numbered above the highest seen).
void StlResetCounts();
void StlCountBlock(const StlSubtitleRecord* record);
// TNB, TNS and TNG (TNG only above one group) at their offsets, each clipped to its field.
int WriteStlCounts(StlSink* sink);
