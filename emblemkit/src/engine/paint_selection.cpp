// The selection record: creation, sharing, snapshots, crops and bounds.
#include <algorithm>
#include <cstdlib>

#include "engine_internal.h"
#include "paint_engine.h"

namespace emblemkit {

// Keeps the reference-counted selection record: a mask and a texture plane, an offset, and
// snapshots of the state before the current step. Editing code calls a touch function before it
// writes, which takes the snapshot if there is none, and SelectionNormalise after a mask change.
// That call also drops the cached bounds, which PaintEngineUpdateSelectionBounds works out again
// on demand. An engine holds one reference to its record.
CorvanePlane* DuplicatePlane(const CorvanePlane* plane) {
    if (!plane) return nullptr;
    CorvanePlane* p = CorvanePlaneCreate(plane->width, plane->height);
    if (p) CorvanePlaneCopy(p, plane);
    return p;
}

// The fill comes before the copy, so it remains just where the copy writes nothing.
CorvanePlane* PlaneOfSize(const CorvanePlane* source, int32_t width, int32_t height, uint8_t fill) {
    CorvanePlane* p = CorvanePlaneCreate(width, height);
    if (!p) return nullptr;
    if (fill) CorvanePlaneFill(p, fill);
    if (source) CorvanePlaneCopy(p, source);
    return p;
}

// Replaces any older snapshot and marks the mask unchanged against it. Offset and coversAll are
// saved as well, because undo records their differences beside the mask bytes.
void SelectionSnapshotMask(PaintSelection* s) {
    if (!s || !s->mask) return;
    CorvanePlaneFree(s->savedMask);
    s->savedMask = DuplicatePlane(s->mask);
    s->savedOffsetX = s->offsetX;
    s->savedOffsetY = s->offsetY;
    s->savedCoversAll = int32_t(s->coversAll);
    s->maskChanged = 0;
}

void SelectionSnapshotTexture(PaintSelection* s) {
    if (!s || !s->texture) return;
    CorvanePlaneFree(s->savedTexture);
    s->savedTexture = DuplicatePlane(s->texture);
    s->textureChanged = 0;
}

// Call before writing the mask. Later touches in the same step keep the first snapshot, so the
// delta spans the whole step. The flag is set last because taking a snapshot clears it.
void SelectionTouchMask(PaintSelection* s) {
    if (!s) return;
    if (!s->savedMask) SelectionSnapshotMask(s);
    s->maskChanged = 1;
}

void SelectionTouchTexture(PaintSelection* s) {
    if (!s) return;
    if (!s->savedTexture) SelectionSnapshotTexture(s);
    s->textureChanged = 1;
}

// Keeps the rule that an empty mask means no restriction: all bytes 0 become 255 with coversAll =
// 1. A mask already full of 255 gets coversAll = 0, so the flag cannot be read off the bytes.
void SelectionNormalise(PaintSelection* s) {
    if (!s) return;
    s->maskChanged = 1;
    s->boundsValid = 0;
    int32_t value = -1;
    if (s->mask && CorvanePlaneIsUniform(s->mask, &value) && value == 0) {
        s->coversAll = 1;
        CorvanePlaneFill(s->mask, 255);
    } else {
        s->coversAll = 0;
    }
}

}  // namespace emblemkit

using namespace emblemkit;

PaintSelection* PaintSelectionCreate(int32_t width, int32_t height) {
    // Zeroed memory gives null snapshots and a zero offset.
    auto* s = static_cast<PaintSelection*>(std::calloc(1, sizeof(PaintSelection)));
    if (!s) return nullptr;
    s->mask = CorvanePlaneCreate(width, height);
    s->texture = CorvanePlaneCreate(width, height);
    if (!s->mask || !s->texture) {
        CorvanePlaneFree(s->mask);
        CorvanePlaneFree(s->texture);
        std::free(s);
        return nullptr;
    }
    CorvanePlaneFill(s->mask, 255);
    CorvanePlaneFill(s->texture, 255);
    // This first reference belongs to the caller, who gives it up with PaintSelectionRelease.
    s->references = 1;
    s->coversAll = 1;
    s->savedCoversAll = 1;
    return s;
}

void PaintSelectionRelease(PaintSelection* s) {
    if (!s || --s->references > 0) return;
    CorvanePlaneFree(s->mask);
    CorvanePlaneFree(s->texture);
    CorvanePlaneFree(s->savedMask);
    CorvanePlaneFree(s->savedTexture);
    std::free(s);
}

// Kind 7 is the mask and 9 the texture; the copy belongs to the caller and does not have the
// offset worked in.
CorvanePlane* PaintSelectionCopyMask(PaintSelection* s, int32_t kind) {
    if (!s) return nullptr;
    if (kind == 7) return DuplicatePlane(s->mask);
    if (kind == 9) return DuplicatePlane(s->texture);
    return nullptr;
}

// Replaces the plane by its part inside the rectangle and returns 1; on 0 the old plane stays.
// Edges may lie outside the plane, so a crop can also enlarge it.
int32_t CropPlane(CorvanePlane** plane, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!plane || !*plane || left >= right || top >= bottom) return 0;
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    // From -2000000000 to 2000000000 the width is 4000000000, too large for a plane, and is
    // refused.
    if (w > INT32_MAX || h > INT32_MAX) return 0;
    CorvanePlane* n = CorvanePlaneCreate(int32_t(w), int32_t(h));
    if (!n) return 0;
    const int64_t dx = -int64_t(left), dy = -int64_t(top);
    // A left of 10 shifts the content by -10. The negated edge leaves int32 just for INT32_MIN,
    // where the rectangle ends before 0 and holds no old pixel to copy.
    if (dx <= INT32_MAX && dy <= INT32_MAX) CorvanePlaneCopyOffset(n, *plane, int32_t(dx), int32_t(dy));
    CorvanePlaneFree(*plane);
    *plane = n;
    return 1;
}

void PaintSelectionCrop(PaintSelection* s, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!s) return;
    // Snapshots that exist are cropped with the planes; a snapshot taken now is
    // taken of the cropped planes and so already has the new size.
    const bool hadMask = s->savedMask != nullptr, hadTexture = s->savedTexture != nullptr;
    CropPlane(&s->mask, left, top, right, bottom);
    CropPlane(&s->texture, left, top, right, bottom);
    if (!hadMask) SelectionSnapshotMask(s);
    if (!hadTexture) SelectionSnapshotTexture(s);
    // A snapshot must match its plane in size, or the undo code writes no delta for it.
    if (hadMask) CropPlane(&s->savedMask, left, top, right, bottom);
    if (hadTexture) CropPlane(&s->savedTexture, left, top, right, bottom);
    s->boundsValid = 0;
}

// The far edges are added in 64 bits and capped: 2147483600 + 100 becomes 2147483647 instead of
// wrapping.
void PaintSelectionCropBy(PaintSelection* s, int32_t x, int32_t y, int32_t width, int32_t height) {
    PaintSelectionCrop(s, x, y, int32_t(std::min<int64_t>(int64_t(x) + width, INT32_MAX)),
                       int32_t(std::min<int64_t>(int64_t(y) + height, INT32_MAX)));
}

void PaintEngineSetSelection(PaintEngine* engine, PaintSelection* selection) {
    if (!engine) return;
    // Counted up before the old record is released, so setting the same record again goes from 1
    // to 2 and back to 1 instead of freeing it.
    if (selection) ++selection->references;
    PaintSelectionRelease(engine->selection);
    engine->selection = selection;
}

void PaintEngineDropSelection(PaintEngine* engine) {
    if (!engine) return;
    PaintSelectionRelease(engine->selection);
    engine->selection = nullptr;
}

PaintSelection* PaintEngineGetSelection(PaintEngine* engine) { return engine ? engine->selection : nullptr; }

void PaintEngineGetSelectionBounds(PaintEngine* engine, int32_t* rect) {
    if (!rect) return;
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    PaintSelection* s = engine ? engine->selection : nullptr;
    if (!s || !s->mask) return;
    int32_t b[4];
    // A mask without restriction, or without any bounds, reports its whole area and ignores the
    // offset.
    if (s->coversAll || !CorvanePlaneBounds(s->mask, 0, b)) {
        rect[2] = s->mask->width;
        rect[3] = s->mask->height;
        return;
    }
    // Not clipped: bounds 10 to 20 with offset -15 give -5 to 5.
    rect[0] = b[0] + s->offsetX;
    rect[1] = b[1] + s->offsetY;
    rect[2] = b[2] + s->offsetX;
    rect[3] = b[3] + s->offsetY;
}

PaintSelection* PaintEngineUpdateSelectionBounds(PaintEngine* engine, int32_t* rect) {
    PaintSelection* s = engine ? engine->selection : nullptr;
    if (!s) return nullptr;
    if (!s->boundsValid) {
        int32_t b[4];
        PaintEngineGetSelectionBounds(engine, b);
        // Clipping turns -5 to 5 into 0 to 5. A selection wholly outside collapses to an empty
        // rectangle, which callers have to expect.
        s->bounds[0] = std::clamp(b[0], 0, engine->width);
        s->bounds[1] = std::clamp(b[1], 0, engine->height);
        s->bounds[2] = std::clamp(b[2], 0, engine->width);
        s->bounds[3] = std::clamp(b[3], 0, engine->height);
        s->boundsValid = 1;
    }
    if (rect) std::copy(s->bounds, s->bounds + 4, rect);
    return s;
}
