// The video format record of the video endpoint: a header and two blocks that
// are copied to components as they stand, so its byte layout is fixed.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
struct VideoFormatRecord {
    uint32_t headerSize;  // 24
    uint32_t zero0[4];
    uint32_t blockCount;  // 1
    // block 0 (88 bytes)
    uint32_t block0Size;  // 88
    uint32_t block0Id;    // 0
    uint32_t boardId;
    uint32_t zero1;
    uint32_t scanFlags;   // bit 0 NTSC, bit 1 otherwise
    uint32_t zero2;
    uint32_t frameRate;
    uint32_t width;
    uint32_t height;
    uint32_t aspectX;
    uint32_t aspectY;
    uint32_t safeTitle[4];  // left, top, right, bottom
    uint32_t zero3[7];
    // capability block (28 bytes)
    uint32_t capsSize;  // 28
    uint32_t capsId;    // 0x2C0000F3
    uint32_t zero4[3];
    uint32_t boardCaps;
    uint32_t zero5;
    uint32_t settingsName;  // run-time slot, never handed out
    uint32_t flags;         // bit 0: the endpoint opened the processor itself
};
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(VideoFormatRecord) == 148, "video format record");
static_assert(offsetof(VideoFormatRecord, blockCount) == 20, "block count");
static_assert(offsetof(VideoFormatRecord, block0Size) == 24, "block 0");
static_assert(offsetof(VideoFormatRecord, boardId) == 32, "board id");
static_assert(offsetof(VideoFormatRecord, scanFlags) == 40, "scan flags");
static_assert(offsetof(VideoFormatRecord, frameRate) == 48, "frame rate");
static_assert(offsetof(VideoFormatRecord, width) == 52, "width");
static_assert(offsetof(VideoFormatRecord, aspectX) == 60, "aspect");
static_assert(offsetof(VideoFormatRecord, safeTitle) == 68, "safe title");
static_assert(offsetof(VideoFormatRecord, capsSize) == 112, "capability block");
static_assert(offsetof(VideoFormatRecord, boardCaps) == 132, "board capabilities");
static_assert(offsetof(VideoFormatRecord, settingsName) == 140, "settings name");
static_assert(offsetof(VideoFormatRecord, flags) == 144, "flags");
#endif

enum {
    VIDEO_FORMAT_HEADER_SIZE = 24,
    VIDEO_FORMAT_BLOCK0_SIZE = 88,
    VIDEO_FORMAT_CAPS_SIZE = 28,
    VIDEO_FORMAT_CAPS_ID = 0x2C0000F3,
    VIDEO_OP_FORMAT = 17,
};

// The record with its fixed words set (sizes, ids, counts) and everything else 0.
void VideoFormatInit(struct VideoFormatRecord* rec);

// Operation 17 of a video request: argument 0 copies the header to data; an
// argument from 1 to the block count copies the block whose id is data's second
// word (0: block 0, 0x2C0000F3: the capability block). 1 when copied, else 0.
int VideoFormatAnswer(const struct VideoFormatRecord* rec, uint32_t argument, void* data);

#ifdef __cplusplus
}
#endif
