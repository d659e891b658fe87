// The shared block between the program and an editing host, in both directions,
// and the reading of the host's block: every count, offset and length in it is
// checked against the block's real size before use.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "title_file.h"

enum : uint32_t {
    HOST_BLOCK_OUT_MAGIC = 0xF7F5AECBu,  // the program's block for the host
    HOST_BLOCK_IN_MAGIC = 0xF0F0AECBu,   // the host's block for the program
    HOST_BLOCK_OUT_HEADER_BYTES = 92,
    HOST_BLOCK_ENTRY_BYTES = 12,
    HOST_BLOCK_IN_ENTRIES_HOST1 = 116,   // host type 1
    HOST_BLOCK_IN_ENTRIES = 628,         // every other host type
    HOST_BACKGROUND_HEADER_BYTES = 24,
    HOST_SIZE_MAX = 4096,                // thumbnail and video sizes count 1..4096
    HOST_PAGE_RECORD_BYTES = 261378,     // a page record (the engine's LAYOUT_REC)
};

#pragma pack(push, 1)
// Program to host: the header, then one entry per title, then the records.
struct HostLinkBlockOutHeader {
    uint32_t magic;  // HOST_BLOCK_OUT_MAGIC
    uint32_t count;
    uint32_t zero;
    uint8_t zero2[80];
};
struct HostLinkBlockOutEntry {
    uint32_t recordOffset;  // from the block's start
    uint32_t zero1;
    uint32_t zero2;
};
// Host to program: the fields at 0-28; the entries at 116 or 628.
struct HostLinkBlockInHeader {
    uint32_t magic;  // HOST_BLOCK_IN_MAGIC
    uint32_t count;
    uint32_t thumbWidth;   // 0: keep
    uint32_t thumbHeight;
    uint32_t videoWidth;
    uint32_t videoHeight;
    uint32_t unused;
    uint32_t thumbBits;
};
struct HostLinkBlockInEntry {
    uint32_t recordOffset;  // 0: no record
    uint32_t backgroundOffset;
    uint32_t backgroundSize;
};
// A background picture may begin with this header; a 32-bit picture of the
// header's size follows it and is scaled to the video size.
struct HostBackgroundHeader {
    uint32_t headerSize;  // 24
    uint32_t magicOut;    // HOST_BLOCK_OUT_MAGIC
    uint32_t magicIn;     // HOST_BLOCK_IN_MAGIC
    uint16_t width;
    uint16_t zero1;
    uint16_t height;
    uint16_t zero2;
    uint32_t zero3;
};
#pragma pack(pop)

static_assert(sizeof(HostLinkBlockOutHeader) == HOST_BLOCK_OUT_HEADER_BYTES);
static_assert(sizeof(HostLinkBlockOutEntry) == HOST_BLOCK_ENTRY_BYTES);
static_assert(sizeof(HostLinkBlockInEntry) == HOST_BLOCK_ENTRY_BYTES);
static_assert(sizeof(HostLinkBlockInHeader) == 32);
static_assert(offsetof(HostLinkBlockInHeader, thumbWidth) == 8 && offsetof(HostLinkBlockInHeader, videoWidth) == 16 &&
              offsetof(HostLinkBlockInHeader, videoHeight) == 20 && offsetof(HostLinkBlockInHeader, thumbBits) == 28);
static_assert(sizeof(HostBackgroundHeader) == HOST_BACKGROUND_HEADER_BYTES);
static_assert(offsetof(HostBackgroundHeader, width) == 12 && offsetof(HostBackgroundHeader, height) == 16);

// The entries' offset in the host's block for a host type.
uint32_t HostBlockEntriesOffset(int hostType);

// The sizes the frame keeps; the host's block replaces those it gives in range.
struct HostSizes {
    int thumbWidth = 136, thumbHeight = 102, thumbBits = 24;
    int videoWidth = 720, videoHeight = 486;
};

// The host's block as read: its magic, and the counts that fit in it.
struct HostBlockView {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool magicOk = false;
    uint32_t statedCount = 0;   // the count the host wrote
    uint32_t count = 0;         // the entries that lie inside the block
    uint32_t entriesAt = 0;
};
// Reads the header: false when the block cannot hold it. Sizes outside 1..4096,
// and depths other than 8, 16, 24 and 32, leave the current ones; so do 0s.
bool ReadHostBlock(const uint8_t* data, size_t size, int hostType, HostSizes* sizes, HostBlockView* out);
// The i-th entry; false past the entries that fit.
bool HostBlockEntry(const HostBlockView& block, uint32_t i, HostLinkBlockInEntry* out);

// One title's parts as they lie in the block.
struct HostTitleParts {
    TitleRecord header{};
    const uint8_t* page = nullptr;
    size_t pageLength = 0;
    const uint8_t* block1 = nullptr;  // the first extra block, or null
    size_t block1Length = 0;
    const uint8_t* block2 = nullptr;
    size_t block2Length = 0;
    const uint8_t* thumbnail = nullptr;
    size_t thumbnailLength = 0;
    const uint8_t* text = nullptr;
    size_t textLength = 0;
    bool emptyData = false;  // page part of length 0: the line keeps its page
};
// The record an entry names. False (the line is left unchanged) when the record,
// its header and its four parts (summed in 64 bits) do not lie inside the block,
// or when its page part is shorter than a page record.
bool ReadHostTitle(const HostBlockView& block, const HostLinkBlockInEntry& entry, HostTitleParts* out);

// The extra blocks split from the end of a page part by the flags: the last length
// word is the last block's, and so on. A length word that does not fit what
// remains (or would leave less than a page record in front) makes the whole part
// the page. Answers false only when the page so found is shorter than minimumPage.
struct PagePartSplit {
    const uint8_t* page = nullptr;
    size_t pageLength = 0;
    const uint8_t* block1 = nullptr;
    size_t block1Length = 0;
    const uint8_t* block2 = nullptr;
    size_t block2Length = 0;
};
bool SplitPagePart(const uint8_t* part, size_t length, uint32_t flags, size_t minimumPage, PagePartSplit* out);

// The first title's background, converted to video width x height 32-bit pixels.
// False (no picture) when the entry's offset and size do not lie in the block, a
// 24-bit picture is smaller than width x height x 3, or a header picture is empty
// or larger than the bytes behind its header.
bool ReadHostBackground(const HostBlockView& block, const HostLinkBlockInEntry& entry, int hostType, int videoWidth,
                        int videoHeight, std::vector<uint32_t>* out);
// The same conversion over a source of its own (the background mapping of host
// type 11 uses it with its real size).
bool ConvertHostBackground(const uint8_t* source, size_t size, int hostType, int videoWidth, int videoHeight,
                           std::vector<uint32_t>* out);
// Host types whose 32-bit pictures come bottom row first.
bool HostBackgroundBottomUp(int hostType);
