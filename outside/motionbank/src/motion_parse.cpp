// Reading animation data back. Every count and length is checked against the
// bytes that remain before it is used: cut or damaged data is refused with an
// error, never read past its end.
#include <stdlib.h>

#include <vector>

#include <zlib.h>

#include "motion_data.h"
#include "motionbank.h"

extern "C" int32_t MotionParseData(const void* data, int32_t size, MotionDataHeader* headerOut, MotionObjectFn fn,
                                   void* context) {
    if (!data || size < 0) return MOTION_ERROR_ARGUMENT;
    const uint8_t* at = static_cast<const uint8_t*>(data);
    size_t left = size_t(size);
    if (left < size_t(MOTION_HEADER_BYTES)) return MOTION_ERROR_SIZE;
    if (motion::readU32(at) != MOTION_DATA_TAG || motion::readU32(at + 4) != MOTION_DATA_VERSION)
        return MOTION_ERROR_FORMAT;
    const int32_t width = int32_t(motion::readU32(at + 8)), height = int32_t(motion::readU32(at + 12));
    const uint32_t count = motion::readU32(at + 16);
    if (width < 1 || width > MOTION_MAX_SIDE || height < 1 || height > MOTION_MAX_SIDE) return MOTION_ERROR_FORMAT;
    // Every object takes at least its record and a length word.
    if (count > (left - MOTION_HEADER_BYTES) / (ANIMATION_RECORD_BYTES + 4)) return MOTION_ERROR_SIZE;
    if (headerOut) *headerOut = MotionDataHeader{width, height, int32_t(count)};
    at += MOTION_HEADER_BYTES;
    left -= MOTION_HEADER_BYTES;
    std::vector<uint8_t> pixels;
    std::vector<int32_t> points;
    for (uint32_t n = 0; n < count; ++n) {
        if (left < size_t(ANIMATION_RECORD_BYTES)) return MOTION_ERROR_SIZE;
        AnimationObjectRecord record;
        memcpy(&record, at, sizeof record);
        at += ANIMATION_RECORD_BYTES;
        left -= ANIMATION_RECORD_BYTES;
        // An object is a crop of the page: never larger than it.
        if (record.width < 1 || record.width > width || record.height < 1 || record.height > height ||
            record.outlineCount < 0 || record.outlineCount > ANIMATION_OUTLINE_MAX)
            return MOTION_ERROR_FORMAT;
        const size_t pointBytes = size_t(record.outlineCount) * motion::kPointBytes;
        if (left < pointBytes + 4) return MOTION_ERROR_SIZE;
        points.resize(size_t(record.outlineCount) * 2);
        if (pointBytes) memcpy(points.data(), at, pointBytes);
        at += pointBytes;
        left -= pointBytes;
        const uint32_t packed = motion::readU32(at);
        at += 4;
        left -= 4;
        if (packed > left) return MOTION_ERROR_SIZE;
        const size_t want = size_t(record.width) * size_t(record.height) * 4;
        // Deflate packs at most about 1,032 bytes into one: larger claims are damage.
        if (want > uint64_t(packed) * 1032u + 64u) return MOTION_ERROR_FORMAT;
        pixels.resize(want);
        uLongf got = uLongf(want);
        if (uncompress(pixels.data(), &got, at, uLong(packed)) != Z_OK || got != want) return MOTION_ERROR_FORMAT;
        at += packed;
        left -= packed;
        if (fn && fn(context, &record, reinterpret_cast<const uint32_t*>(pixels.data()),
                     record.outlineCount ? points.data() : nullptr))
            return MOTION_ERROR_STOPPED;
    }
    return left == 0 ? MOTION_OK : MOTION_ERROR_SIZE;
}
