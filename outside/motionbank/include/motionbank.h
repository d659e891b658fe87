// motionbank: animation data for pages. An animation of a page size collects
// objects (a record, its 32-bit pixels and its outline points), and hands them
// out as one block of data:
//   header (20 bytes): tag "MBK1", version 1, width, height, object count
//   per object: its 336-byte record, its outline points (8 bytes each, as many
//   as the record counts), the length of its compressed pixels (u32) and the
//   pixels (width x height x 4 bytes) compressed with zlib.
// Every number is little-endian.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "animation_record.h"

enum : int32_t {
    MOTION_OK = 0,
    MOTION_ERROR_ARGUMENT = -1,  // no animation, record or pixels; a size out of range
    MOTION_ERROR_MEMORY = -2,
    MOTION_ERROR_FORMAT = -3,    // data that is not animation data of this version
    MOTION_ERROR_SIZE = -4,      // data cut short, or a part that reaches past its end
    MOTION_ERROR_STOPPED = -5,   // the parse callback asked to stop
};
enum : uint32_t { MOTION_DATA_TAG = 0x314B424Du /* "MBK1" */, MOTION_DATA_VERSION = 1 };
enum : int { MOTION_HEADER_BYTES = 20, MOTION_MAX_SIDE = 65535 };

#ifdef __cplusplus
extern "C" {
#endif

struct MotionAnimation;

// 2: an animation of width x height (the first argument is 0); NULL when the
// sizes lie outside 1 .. 65,535 or memory is short.
struct MotionAnimation* MotionCreate(int32_t reserved, int32_t width, int32_t height);
// 3: adds an object, copying what it is given: the record (its width, height
// and outline count say how much the pixels and points hold; the points may be
// NULL only when the count is 0). MOTION_OK or an error.
int32_t MotionAddObject(struct MotionAnimation* animation, const struct AnimationObjectRecord* record,
                        const void* pixels, const int32_t* points, int32_t reserved);
// 4: the animation data and its size, valid until the animation is changed or
// released; NULL (size 0) without memory.
const void* MotionGetData(struct MotionAnimation* animation, int32_t* sizeOut);
// 5: releases the animation and its data.
void MotionRelease(struct MotionAnimation* animation);

// 6: reads animation data back, checked against its size. The header's
// values go to headerOut (may be NULL); fn (may be NULL) is called for every
// object in order with its record, its pixels and its points (NULL when it has
// none), all valid only during the call; a nonzero result stops the parse.
struct MotionDataHeader {
    int32_t width, height, objectCount;
};
typedef int32_t (*MotionObjectFn)(void* context, const struct AnimationObjectRecord* record, const uint32_t* pixels,
                                  const int32_t* points);
int32_t MotionParseData(const void* data, int32_t size, struct MotionDataHeader* headerOut, MotionObjectFn fn,
                        void* context);

#ifdef __cplusplus
}
#endif
