// Undo records of the engine's steps: the tiles changed in the step as old and
// new pixels, and the alpha plane, selection mask and texture as XOR deltas.
#include "paint_undo.h"

#include <cstring>

#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "undo_bytes.h"

using namespace emblemkit;

namespace {

// Packs one editing step into a byte record and plays it back in either direction.
// PaintEngineUndoSize settles the pending state and gives the size, PaintEngineWriteUndo writes
// the sections and starts the next step, and undo and redo share apply. Tiles are stored twice,
// old then new, while planes are stored as XOR deltas that work both ways. Record and engine must
// therefore be in step: a delta gives the right bytes just when the plane holds the state at one
// end of that step.
constexpr char kHeader[] = "PaintEngine Undo";

// Counts pixels without row padding, as the record stores rows packed.
uint64_t planeBytes(const CorvanePlane* p) { return uint64_t(p->width) * uint64_t(p->height); }

// A plane's section is written when the plane changed in the step against a
// snapshot of its own size.
bool hasDelta(const CorvanePlane* plane, const CorvanePlane* snapshot, int32_t changed) {
    // The flag decides, not the bytes, so a touched plane that ended up unchanged still gets a
    // section of zeros.
    return plane && snapshot && changed && snapshot->width == plane->width && snapshot->height == plane->height;
}

// The snapshots an unchanged plane lacks, so that it has none of its own section.
void takeMissingSnapshots(PaintEngine* e) {
    if (e->alphaPlane && !e->alphaSnapshot) {
        e->alphaSnapshot = DuplicatePlane(e->alphaPlane);
        // The new snapshot equals the plane, so there is no difference to record.
        e->alphaChanged = 0;
    }
    if (PaintSelection* s = e->selection) {
        if (s->mask && !s->savedMask) SelectionSnapshotMask(s);
        if (s->texture && !s->savedTexture) SelectionSnapshotTexture(s);
    }
}

// The null pointer lets the next touch take a fresh snapshot.
void dropPlane(CorvanePlane** p) {
    CorvanePlaneFree(*p);
    *p = nullptr;
}

// Both planes must have the same size, which hasDelta checks. Old 0x50 and new 0xF0 store 0xA0;
// XOR with 0xA0 turns either value into the other.
void writeDelta(ByteWriter& w, const CorvanePlane* plane, const CorvanePlane* snapshot) {
    w.i32(plane->width);
    w.i32(plane->height);
    uint8_t* out = w.take(planeBytes(plane));
    for (int32_t y = 0; y < plane->height; ++y) {
        const uint8_t* a = plane->rows + ptrdiff_t(y) * plane->pitch;
        const uint8_t* b = snapshot->rows + ptrdiff_t(y) * snapshot->pitch;
        for (int32_t x = 0; x < plane->width; ++x) *out++ = uint8_t(a[x] ^ b[x]);
    }
}

// Reads a plane delta's size and bytes; null when the section does not fit.
const uint8_t* readDelta(ByteReader& r, int32_t* width, int32_t* height) {
    // Negative sizes are refused before the casts, which would turn them into huge lengths.
    if (!r.i32(width) || !r.i32(height) || *width < 0 || *height < 0) return nullptr;
    return r.take(uint64_t(*width) * uint64_t(*height));
}

void xorInto(CorvanePlane* plane, const uint8_t* delta) {
    for (int32_t y = 0; y < plane->height; ++y) {
        uint8_t* row = plane->rows + ptrdiff_t(y) * plane->pitch;
        for (int32_t x = 0; x < plane->width; ++x) row[x] ^= *delta++;
    }
}

bool fits(const CorvanePlane* plane, int32_t width, int32_t height) {
    return plane->width == width && plane->height == height;
}

// Returns the bytes consumed, or 0 for a missing or foreign record. Sections applied before a stop
// stay applied; nothing is rolled back.
uint64_t apply(PaintEngine* e, const uint8_t* record, uint64_t length, bool forwards) {
    if (!e || !record || !length) return 0;
    ByteReader r(record, length);
    if (!r.label(kHeader)) return 0;
    if (r.label(kUndoTilesLabel)) {
        int32_t n = 0;
        const uint8_t* blocks = nullptr;
        // n is the length of one block; the old tiles come first and the new ones follow, so the
        // section takes 2 * n bytes.
        if (r.i32(&n) && n >= 0 && (blocks = r.take(2 * uint64_t(n))) != nullptr && EnsureUndoTracker(e)) {
            SavedDirtyRectangleLayer* t = e->undoTracker;
            // Emptied first, so that just the tiles of this record are restored.
            t->ClearAll();
            t->UnpackTiles(forwards ? blocks + n : blocks, uint64_t(n));
            t->RestoreDirtyTiles();
            if (e->displayTracker) {
                e->displayTracker->MergeFrom(t);
                if (e->documentTracker) e->displayTracker->MergeFrom(e->documentTracker);
            }
            // Cleared again, so the restored tiles do not count as changes of the next step.
            t->ClearAll();
        }
        // Stops just when the blocks could not be read. If the tracker is missing, the bytes have
        // been taken and the later sections can still be read.
        if (!blocks) r.stop();
    }
    // The optional sections in their order; one that does not fit, or whose
    // plane has another size than its target, ends the walk.
    if (r.label(kUndoAlphaLabel)) {
        int32_t w = 0, h = 0;
        const uint8_t* d = readDelta(r, &w, &h);
        // Without an alpha plane the section is read past and ignored.
        if (!d || (e->alphaPlane && !fits(e->alphaPlane, w, h))) {
            r.stop();
        } else if (e->alphaPlane) {
            xorInto(e->alphaPlane, d);
            // The plane now stands at a step boundary, so the old snapshot no longer fits and the
            // next touch takes a new one.
            dropPlane(&e->alphaSnapshot);
            e->alphaChanged = 0;
        }
    }
    if (r.label(kUndoSelectionLabel)) {
        int32_t coversAll = 0, dx = 0, dy = 0, w = 0, h = 0;
        const uint8_t* d = nullptr;
        PaintSelection* s = e->selection;
        CorvanePlane* mask = s ? s->mask : nullptr;
        if (!r.i32(&coversAll) || !r.i32(&dx) || !r.i32(&dy) || !(d = readDelta(r, &w, &h)) ||
            (mask && !fits(mask, w, h))) {
            r.stop();
        } else if (mask) {
            // The record stores whether the flag changed: current 1 with stored 1 gives 0, and
            // stored 0 keeps the current value.
            s->coversAll = uint32_t(int32_t(s->coversAll) != coversAll);
            // Offsets are XOR deltas too: 5 and 12 store 9, and 12 ^ 9 = 5 while 5 ^ 9 = 12.
            s->offsetX ^= dx;
            s->offsetY ^= dy;
            xorInto(mask, d);
            dropPlane(&s->savedMask);
            s->maskChanged = 0;
            s->boundsValid = 0;
        }
    }
    if (r.label(kUndoTextureLabel)) {
        int32_t w = 0, h = 0;
        const uint8_t* d = readDelta(r, &w, &h);
        CorvanePlane* texture = e->selection ? e->selection->texture : nullptr;
        if (!d || (texture && !fits(texture, w, h))) {
            r.stop();
        } else if (texture) {
            xorInto(texture, d);
            dropPlane(&e->selection->savedTexture);
            e->selection->textureChanged = 0;
        }
    }
    PaintEngineCommit(e);
    PaintEngineUpdateDisplay(e);
    return r.consumed();
}

}  // namespace

// Not a plain query: it commits pending painting and takes missing snapshots, so that the size
// fits what is written next.
uint64_t PaintEngineUndoSize(PaintEngine* e) {
    if (!e) return 0;
    PaintEngineCommit(e);
    takeMissingSnapshots(e);
    // The fixed numbers here are the bytes each section needs beside its pixel data and must
    // follow any change of the written fields. A changed 10 by 10 mask adds 35 + 100 = 135.
    uint64_t size = 34;
    if (EnsureUndoTracker(e)) size += 2 * e->undoTracker->GetPackedSize();
    if (hasDelta(e->alphaPlane, e->alphaSnapshot, e->alphaChanged)) size += 27 + planeBytes(e->alphaPlane);
    if (PaintSelection* s = e->selection) {
        if (hasDelta(s->mask, s->savedMask, s->maskChanged)) size += 35 + planeBytes(s->mask);
        if (hasDelta(s->texture, s->savedTexture, s->textureChanged)) size += 21 + planeBytes(s->texture);
    }
    return size;
}

// Returns 0 and writes nothing when the buffer is too small. Success ends the step, so the record
// can be written once; a second call straight after finds no changes.
uint64_t PaintEngineWriteUndo(PaintEngine* e, uint8_t* buffer, uint64_t size) {
    if (!e || !buffer) return 0;
    const uint64_t needed = PaintEngineUndoSize(e);
    if (size < needed || !e->undoTracker) return 0;
    ByteWriter w(buffer, size);
    w.label(kHeader);
    w.label(kUndoTilesLabel);
    SavedDirtyRectangleLayer* t = e->undoTracker;
    uint64_t n = t->GetPackedSize();
    // Both blocks must fit beside the fixed part: a size of 234 leaves at most 100 bytes for each.
    if (n > (size - 34) / 2) n = (size - 34) / 2;
    w.i32(int32_t(n));
    // The order matters: the first pack takes the saved old pixels, SaveDirtyTiles then replaces
    // them with the current ones, and the second pack takes those as the new block.
    t->PackDirtyTiles(w.take(n), n);
    t->SaveDirtyTiles();
    t->PackDirtyTiles(w.take(n), n);
    t->ClearAll();
    // The sections follow in the order apply looks for them: alpha, selection, texture.
    if (hasDelta(e->alphaPlane, e->alphaSnapshot, e->alphaChanged)) {
        w.label(kUndoAlphaLabel);
        writeDelta(w, e->alphaPlane, e->alphaSnapshot);
        dropPlane(&e->alphaSnapshot);
        e->alphaChanged = 0;
    }
    if (PaintSelection* s = e->selection) {
        if (hasDelta(s->mask, s->savedMask, s->maskChanged)) {
            w.label(kUndoSelectionLabel);
            w.i32(int32_t(s->coversAll) != s->savedCoversAll ? 1 : 0);
            w.i32(s->offsetX ^ s->savedOffsetX);
            w.i32(s->offsetY ^ s->savedOffsetY);
            writeDelta(w, s->mask, s->savedMask);
            dropPlane(&s->savedMask);
            s->maskChanged = 0;
        }
        if (hasDelta(s->texture, s->savedTexture, s->textureChanged)) {
            w.label(kUndoTextureLabel);
            writeDelta(w, s->texture, s->savedTexture);
            dropPlane(&s->savedTexture);
            s->textureChanged = 0;
        }
    }
    return w.written();
}

uint64_t PaintEngineUndo(PaintEngine* e, const uint8_t* record, uint64_t length) {
    return apply(e, record, length, false);
}

uint64_t PaintEngineRedo(PaintEngine* e, const uint8_t* record, uint64_t length) {
    return apply(e, record, length, true);
}

// Ends the step without a record: the current state becomes the baseline, and the changes up to
// here can no longer be written as undo.
void PaintEngineCommitStep(PaintEngine* e) {
    if (!e) return;
    if (e->undoTracker) {
        e->undoTracker->SaveDirtyTiles();
        e->undoTracker->ClearAll();
    }
    dropPlane(&e->alphaSnapshot);
    e->alphaChanged = 0;
    if (PaintSelection* s = e->selection) {
        dropPlane(&s->savedMask);
        s->maskChanged = 0;
        dropPlane(&s->savedTexture);
        s->textureChanged = 0;
    }
}

// Drops the stride padding; the buffer needs width * 4 * height bytes, so 100 by 50 pixels take
// 20000.
void ImageToRaw(uint8_t* buffer, const WrenImage* image) {
    if (!buffer || !image || !image->pixels) return;
    const size_t row = size_t(image->width) * 4;
    for (int32_t y = 0; y < image->height; ++y)
        std::memcpy(buffer + row * size_t(y), reinterpret_cast<const uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride,
                    row);
}

// The reverse of ImageToRaw: the image must already have the size the buffer was made with.
void RawToImage(WrenImage* image, const uint8_t* buffer) {
    if (!buffer || !image || !image->pixels) return;
    const size_t row = size_t(image->width) * 4;
    for (int32_t y = 0; y < image->height; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride, buffer + row * size_t(y),
                    row);
}

void PlaneToRaw(uint8_t* buffer, const CorvanePlane* plane) {
    if (!buffer || !plane || !plane->rows) return;
    const size_t row = size_t(plane->width);
    // Without padding the rows lie end to end, and one copy does for the whole plane.
    if (plane->pitch == plane->width) {
        std::memcpy(buffer, plane->rows, row * size_t(plane->height));
        return;
    }
    for (int32_t y = 0; y < plane->height; ++y)
        std::memcpy(buffer + row * size_t(y), plane->rows + ptrdiff_t(y) * plane->pitch, row);
}

// Expects the packed layout PlaneToRaw writes and leaves any padding bytes in the plane's rows
// alone.
void RawToPlane(CorvanePlane* plane, const uint8_t* buffer) {
    if (!buffer || !plane || !plane->rows) return;
    const size_t row = size_t(plane->width);
    if (plane->pitch == plane->width) {
        std::memcpy(plane->rows, buffer, row * size_t(plane->height));
        return;
    }
    for (int32_t y = 0; y < plane->height; ++y)
        std::memcpy(plane->rows + ptrdiff_t(y) * plane->pitch, buffer + row * size_t(y), row);
}
