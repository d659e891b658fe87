// Video-format questions answered from the format record, without the processor.
#include "video_format.h"

#include <cstring>

// Fills a video-format record with its fixed sizes and ids, and answers queries by copying parts
// of it into the caller's buffer. Init must run first, because the answers are raw copies and the
// block count it sets to 1 limits the arguments to 0 and 1.
extern "C" void VideoFormatInit(VideoFormatRecord* rec) {
    std::memset(rec, 0, sizeof *rec);
    rec->headerSize = VIDEO_FORMAT_HEADER_SIZE;
    rec->blockCount = 1;
    rec->block0Size = VIDEO_FORMAT_BLOCK0_SIZE;
    rec->capsSize = VIDEO_FORMAT_CAPS_SIZE;
    rec->capsId = VIDEO_FORMAT_CAPS_ID;
}

extern "C" int VideoFormatAnswer(const VideoFormatRecord* rec, uint32_t argument, void* data) {
    if (!rec || !data) return 0;
    const char* base = reinterpret_cast<const char*>(rec);
    if (argument == 0) {
        std::memcpy(data, base, VIDEO_FORMAT_HEADER_SIZE);
        return 1;
    }
    // Blocks count from 1, as argument 0 is the header.
    if (argument > rec->blockCount) return 0;
    // The buffer is input as well: the caller puts the wanted id at offset 4 before the call, and
    // the answer then overwrites the buffer from its start.
    uint32_t id;
    std::memcpy(&id, static_cast<const char*>(data) + 4, sizeof id);
    if (id == 0) {
        std::memcpy(data, base + offsetof(VideoFormatRecord, block0Size), VIDEO_FORMAT_BLOCK0_SIZE);
        return 1;
    }
    if (id == VIDEO_FORMAT_CAPS_ID) {
        std::memcpy(data, base + offsetof(VideoFormatRecord, capsSize), VIDEO_FORMAT_CAPS_SIZE);
        return 1;
    }
    return 0;
}
