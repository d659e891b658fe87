// The record that describes one object of a page animation: the engine fills
// it for every cropped object it hands to the animation library, and the
// library stores it in its data as it stands. 336 bytes, little-endian.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : int {
    ANIMATION_RECORD_BYTES = 336,
    ANIMATION_NAME_BYTES = 32,
    ANIMATION_PATH_BYTES = 260,
    ANIMATION_OUTLINE_MAX = 256,  // outline points of one object
};

#pragma pack(push, 1)
struct AnimationObjectRecord {
    int32_t kind;          // 0: always 1
    int32_t current;       // 4: 1 for the current element of its layer
    int32_t id;            // 8
    int32_t x, y;          // 12, 16: the cropped image's place in the page
    int32_t width;         // 20
    int32_t height;        // 24
    int32_t outlineCount;  // 28: outline points (0: none)
    char name[ANIMATION_NAME_BYTES];  // 32: not terminated when 32 long
    int32_t reserved;      // 64
    int32_t reference[2];  // 68: reference point (0, 0 when none)
    char path[ANIMATION_PATH_BYTES];  // 76: zero-terminated, empty when none
};
#pragma pack(pop)
static_assert(sizeof(AnimationObjectRecord) == ANIMATION_RECORD_BYTES);
static_assert(offsetof(AnimationObjectRecord, kind) == 0 && offsetof(AnimationObjectRecord, current) == 4 &&
              offsetof(AnimationObjectRecord, id) == 8 && offsetof(AnimationObjectRecord, x) == 12 &&
              offsetof(AnimationObjectRecord, y) == 16 && offsetof(AnimationObjectRecord, width) == 20 &&
              offsetof(AnimationObjectRecord, height) == 24 && offsetof(AnimationObjectRecord, outlineCount) == 28 &&
              offsetof(AnimationObjectRecord, name) == 32 && offsetof(AnimationObjectRecord, reserved) == 64 &&
              offsetof(AnimationObjectRecord, reference) == 68 && offsetof(AnimationObjectRecord, path) == 76);
