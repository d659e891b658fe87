// The title files the program writes: a ".QCG" (the 144-byte file header, one title
// record, the page script behind it) and a ".CGR" (the record alone), from a line's
// parts or from a record of the shared block; the names of a block's title files by
// host type; and the chosen export name.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "hostlink/core/name_lists.h"
#include "hostlink/core/title_records.h"

// One line's parts as the title files carry them; null (or size 0) for none.
struct TitleFileParts {
    const void* page = nullptr;
    size_t pageSize = 0;
    const void* blockA = nullptr;  // the first extra block, written only with a page
    size_t blockASize = 0;
    const void* blockB = nullptr;
    size_t blockBSize = 0;
    const void* thumbnail = nullptr;
    size_t thumbnailSize = 0;
    const void* blockC = nullptr;  // the text block, whole
    size_t blockCSize = 0;
    const void* rendered = nullptr;
    size_t renderedSize = 0;
};

// The record of a line: the 32-byte header (host value 0) and the parts in order.
// False when a part is longer than 32 bits can say.
bool BuildTitleFileRecord(const TitleFileParts& parts, uint32_t titleType, std::vector<uint8_t>* out);

// The file header of a title: magic, duration, crawl position, type and size.
TitleFileHeader MakeTitleFileHeader(uint32_t magic, uint32_t duration, uint32_t crawlPosition, uint32_t titleType,
                                    uint32_t videoWidth, uint32_t videoHeight);

// A ".QCG" file: the header, the record and, when there is a script (hasScript, also
// an empty one), its offset and length in the header and its bytes at the end.
bool WriteQcgFile(ByteSink& sink, TitleFileHeader header, const void* record, size_t recordSize, bool hasScript,
                  const void* script, size_t scriptSize);

// A record of the program's shared block, checked against the block: its entry lies
// inside the block's entries, its header and its four parts (summed in 64 bits)
// inside the block.
enum BlockRecordState { kBlockRecordOk, kBlockRecordAbsent, kBlockRecordBad };
struct BlockRecord {
    const uint8_t* data = nullptr;  // the header and its parts
    size_t size = 0;
    TitleRecord header{};
    size_t offset = 0;  // from the block's start
};
// How many titles the block holds entries for (its own count, bounded by its size).
uint32_t BlockTitleCount(const uint8_t* block, size_t size);
BlockRecordState ReadBlockRecord(const uint8_t* block, size_t size, uint32_t index, BlockRecord* out);
// Where the 260 bytes of a new title's file name lie in the record (the end of its
// text part), or 0 when the text part is shorter than that.
size_t NewTitleNameOffset(const BlockRecord& record);

// The name of title i of a block's title files, by host type, and the names list
// sent to the host afterwards ("*"-joined).
struct BlockNaming {
    int hostType = 0;
    int count = 1;              // the titles written
    bool newTitle = false;      // the host asked for a new title without a file
    bool untitledJob = false;
    std::string path;           // the caller's file name, or empty
    std::string programDir;     // with its closing backslash
    std::string hostTitlePath;  // host type 20's
    ReceivedNames* received = nullptr;  // may be replaced by a prompt's answer
    // Asks for a title file name; false when cancelled.
    bool (*prompt)(void* context, std::string* name) = nullptr;
    void* context = nullptr;
    std::string list;           // the names list so far
};
enum BlockNameResult {
    kNameWrite,      // write the title under the name
    kNameSkip,       // no file for this title
    kNameCancelled,  // the prompt was cancelled: the export ends
};
// writeIntoBlock: host type 10's prompted name goes into the title's text part.
BlockNameResult BlockTitleName(BlockNaming& naming, int index, std::string* name, bool* writeIntoBlock);
// Host types that are told the names list by copied data.
bool SendsTitleNames(int hostType);

// The name chosen in the export dialog, lower-cased, with the extension ("qcg" or
// "cgr") when the name does not contain it: appended after a "." when the name has
// none, else in place of what follows the last ".".
std::string ExportTitleName(const char* chosen, const char* extension);
// The path with the part from its last "." replaced (a name without "." is left).
std::string WithExtension(const std::string& path, const char* extension);
