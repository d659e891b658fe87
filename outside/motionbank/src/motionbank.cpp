// The animation store: objects kept as given, their pixels compressed as they
// are added, and the data built when it is asked for.
#include "motionbank.h"

#include <new>
#include <vector>

#include <zlib.h>

#include "motion_data.h"

// Objects hold their pixels already compressed, so building the data only copies bytes. The built
// block is kept until the next successful add.
struct MotionAnimation {
    int32_t width = 0, height = 0;
    struct Object {
        AnimationObjectRecord record;
        std::vector<int32_t> points;
        std::vector<uint8_t> packed;
    };
    std::vector<Object> objects;
    std::vector<uint8_t> data;  // built by MotionGetData
    bool dataValid = false;
};

extern "C" {

MotionAnimation* MotionCreate(int32_t, int32_t width, int32_t height) {
    if (width < 1 || width > MOTION_MAX_SIDE || height < 1 || height > MOTION_MAX_SIDE) return nullptr;
    auto* a = new (std::nothrow) MotionAnimation;
    if (!a) return nullptr;
    a->width = width;
    a->height = height;
    return a;
}

int32_t MotionAddObject(MotionAnimation* a, const AnimationObjectRecord* record, const void* pixels,
                        const int32_t* points, int32_t) {
    if (!a || !record || !pixels) return MOTION_ERROR_ARGUMENT;
    // The same limits that MotionParseData applies, so an object accepted here is not refused when
    // read back.
    if (record->width < 1 || record->width > a->width || record->height < 1 || record->height > a->height ||
        record->outlineCount < 0 || record->outlineCount > ANIMATION_OUTLINE_MAX ||
        (record->outlineCount && !points))
        return MOTION_ERROR_ARGUMENT;
    // No exception may leave a C function. The object is completed locally and appended last, so a
    // failure leaves the animation and its built data as they were.
    try {
        MotionAnimation::Object o;
        o.record = *record;
        if (record->outlineCount) o.points.assign(points, points + 2 * record->outlineCount);
        const uLong raw = uLong(record->width) * uLong(record->height) * 4;
        // The worst-case size, so compress2 has room even for pixels that do not shrink. It takes
        // packed as the capacity and sets it to the length used, to which the buffer is then cut.
        uLongf packed = compressBound(raw);
        o.packed.resize(packed);
        if (compress2(o.packed.data(), &packed, static_cast<const Bytef*>(pixels), raw, Z_BEST_SPEED) != Z_OK)
            return MOTION_ERROR_MEMORY;
        o.packed.resize(packed);
        a->objects.push_back(std::move(o));
    } catch (const std::bad_alloc&) {
        return MOTION_ERROR_MEMORY;
    }
    // Marks the block as stale; the next MotionGetData may move it, which ends the life of
    // pointers given out earlier.
    a->dataValid = false;
    return MOTION_OK;
}

const void* MotionGetData(MotionAnimation* a, int32_t* sizeOut) {
    if (sizeOut) *sizeOut = 0;
    if (!a) return nullptr;
    if (!a->dataValid) {
        size_t total = MOTION_HEADER_BYTES;
        // For example, an object with 2 outline points takes 336 + 16 + 4 bytes plus its
        // compressed pixels. This sum must match the writes below exactly, as they do no bounds
        // checks.
        for (const auto& o : a->objects)
            total += ANIMATION_RECORD_BYTES + o.points.size() * 4 + 4 + o.packed.size();
        // The size is handed out as an int32_t, so a larger block could not be described.
        if (total > 0x7FFFFFFFu) return nullptr;
        try {
            a->data.assign(total, 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        uint8_t* at = a->data.data();
        motion::writeU32(at, MOTION_DATA_TAG);
        motion::writeU32(at + 4, MOTION_DATA_VERSION);
        motion::writeU32(at + 8, uint32_t(a->width));
        motion::writeU32(at + 12, uint32_t(a->height));
        motion::writeU32(at + 16, uint32_t(a->objects.size()));
        at += MOTION_HEADER_BYTES;
        for (const auto& o : a->objects) {
            memcpy(at, &o.record, ANIMATION_RECORD_BYTES);
            at += ANIMATION_RECORD_BYTES;
            if (!o.points.empty()) memcpy(at, o.points.data(), o.points.size() * 4);
            at += o.points.size() * 4;
            motion::writeU32(at, uint32_t(o.packed.size()));
            at += 4;
            memcpy(at, o.packed.data(), o.packed.size());
            at += o.packed.size();
        }
        a->dataValid = true;
    }
    if (sizeOut) *sizeOut = int32_t(a->data.size());
    return a->data.data();
}

void MotionRelease(MotionAnimation* a) { delete a; }

}  // extern "C"
