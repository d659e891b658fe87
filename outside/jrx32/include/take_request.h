// The cue and take request (628 bytes, little-endian) that the main program sends
// to the page engine and the engine passes on to the video processor. Built zeroed
// by its sender; every receiver copies it before use. Address slots hold 32-bit
// handles of the hostkit handle table on x64.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#pragma pack(push, 1)
typedef struct CgTakeRequest {
    uint32_t reserved0[3];   // 0
    uint32_t kind;           // 12: 0x8000 the engine's own page, 1-6 host sources, 0 clear
    uint32_t source;         // 16: engine buffer handle, or handle of a block or path
    uint32_t lineKey;        // 20: the line's identity
    int32_t transition;      // 24
    int32_t variant;         // 28: roll and crawl options are written here too
    int32_t size;            // 32
    double speed;            // 36
    int32_t frames;          // 44
    uint8_t reserved48[4];   // 48
    uint32_t name;           // 52: handle of a clip or image name
    int32_t nameLength;      // 56
    uint32_t channels;       // 60: output channel mask, 0 = channel 1
    uint8_t reserved64[564]; // 64
#ifdef __cplusplus
    // Word access by offset, for senders that fill the record field by field.
    int32_t Word(size_t offset) const
    {
        int32_t v;
        memcpy(&v, reinterpret_cast<const uint8_t*>(this) + offset, 4);
        return v;
    }
    void SetWord(size_t offset, int32_t v) { memcpy(reinterpret_cast<uint8_t*>(this) + offset, &v, 4); }
    double Speed() const { return speed; }
    void SetSpeed(double v) { speed = v; }
    enum : size_t {
        kKind = 12, kCue = 16, kLineKey = 20, kEffectClass = 24, kVariant = 28, kSize = 32, kSpeed = 36,
        kFrames = 44, kName = 52, kNameLength = 56,
    };
#endif
} CgTakeRequest;
#pragma pack(pop)

#define CG_TAKE_REQUEST_BYTES 628
#define CG_REQUEST_OWN_PAGE 0x8000u

#ifdef __cplusplus
static_assert(sizeof(CgTakeRequest) == CG_TAKE_REQUEST_BYTES, "take request size");
static_assert(offsetof(CgTakeRequest, kind) == 12 && offsetof(CgTakeRequest, source) == 16 &&
                  offsetof(CgTakeRequest, lineKey) == 20 && offsetof(CgTakeRequest, transition) == 24 &&
                  offsetof(CgTakeRequest, variant) == 28 && offsetof(CgTakeRequest, size) == 32 &&
                  offsetof(CgTakeRequest, speed) == 36 && offsetof(CgTakeRequest, frames) == 44 &&
                  offsetof(CgTakeRequest, name) == 52 && offsetof(CgTakeRequest, nameLength) == 56 &&
                  offsetof(CgTakeRequest, channels) == 60,
              "take request offsets");
#endif
