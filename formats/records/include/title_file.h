// The title record and the title file header: one title (its page, thumbnail,
// text and rendered still) as it travels between the program, the engine and
// editing hosts. Little-endian, packed; the parts follow the record header back
// to back in the order of its length fields.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : uint32_t {
    TITLE_FILE_MAGIC = 0xF7F5AECBu,
    TITLE_FILE_HEADER_BYTES = 144,
    TITLE_RECORD_HEADER_BYTES = 32,
    TITLE_FLAG_FIRST_BLOCK = 2,   // the page part carries the first extra block
    TITLE_FLAG_SECOND_BLOCK = 4,  // ... and the second
};

#pragma pack(push, 1)
struct TitleRecord {
    uint32_t headerSize;      // 32
    uint32_t hostValue;       // 0 in title files
    uint32_t flags;
    uint32_t pageLength;
    uint32_t titleType;
    uint32_t thumbnailLength;
    uint32_t textLength;
    uint32_t renderedLength;
};

struct TitleFileHeader {
    uint32_t magic;           // TITLE_FILE_MAGIC
    uint32_t zero1;
    uint32_t zero2;
    uint32_t duration;
    uint32_t crawlPosition;
    uint32_t titleType;
    uint8_t zero3[8];
    uint32_t videoHeight;
    uint32_t videoWidth;
    uint32_t scriptLength;
    uint32_t scriptOffset;
    uint8_t zero4[96];
};
#pragma pack(pop)

static_assert(sizeof(TitleRecord) == TITLE_RECORD_HEADER_BYTES);
static_assert(offsetof(TitleRecord, flags) == 8 && offsetof(TitleRecord, pageLength) == 12 &&
              offsetof(TitleRecord, titleType) == 16 && offsetof(TitleRecord, thumbnailLength) == 20 &&
              offsetof(TitleRecord, textLength) == 24 && offsetof(TitleRecord, renderedLength) == 28);
static_assert(sizeof(TitleFileHeader) == TITLE_FILE_HEADER_BYTES);
static_assert(offsetof(TitleFileHeader, duration) == 12 && offsetof(TitleFileHeader, titleType) == 20 &&
              offsetof(TitleFileHeader, videoHeight) == 32 && offsetof(TitleFileHeader, videoWidth) == 36 &&
              offsetof(TitleFileHeader, scriptLength) == 40 && offsetof(TitleFileHeader, scriptOffset) == 44);
