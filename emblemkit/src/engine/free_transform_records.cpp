// The free transformation's undo records "Transformation Nation": a change
// record (the states before and after the edits since the last record) and the
// begin and end records (the state with the floating image's pixels).
#include <cstdint>
#include <cstring>

#include "free_transform.h"
#include "paint_undo.h"
#include "undo_bytes.h"

using namespace emblemkit;

namespace {

constexpr char kName[] = "Transformation Nation";
constexpr char kChanged[] = "The transformation changed";
constexpr char kBegan[] = "The transformation began";
constexpr char kEnded[] = "The transformation ended";
constexpr int64_t kBlock = free_transform_block::kSize;
static_assert(sizeof kName + sizeof kChanged + 2 * kBlock == 641, "a change record is 641 bytes");
static_assert(sizeof kName + sizeof kBegan + kBlock + 8 == 351 && sizeof kBegan == sizeof kEnded,
              "a life record is 351 bytes before its pixels");

int64_t pixelBytes(const WrenImage* image) {
    return image ? int64_t(image->width) * image->height * 4 : 0;
}

// A state made from a stored block, with the image of an entry's pixels.
FreeTransform* restored(const uint8_t* block, WrenImage* image) {
    FreeTransform* s = FreeTransformCreate(0, 0, 0, 0, nullptr, 1);
    FreeTransformFromBlock(s, block);
    s->source = image;
    return s;
}

// Replaces the holder's state by the block, keeping its image; the prior state is dropped.
void replaceState(FreeTransform* s, const uint8_t* block) {
    WrenImage* image = s->source;
    delete s->prior;
    FreeTransformFromBlock(s, block);
    s->source = image;
}

struct LifeEntry {
    const uint8_t* block;
    int32_t width, height;
    const uint8_t* pixels;
};

// The state, size and pixels of a begin or end entry, each checked against the
// bytes that remain.
bool readLife(ByteReader& in, LifeEntry* entry) {
    entry->block = in.take(kBlock);
    if (!entry->block || !in.i32(&entry->width) || !in.i32(&entry->height)) return false;
    if (entry->width < 0 || entry->height < 0) return false;
    // w x h fits 62 bits; the pixels must fit what is left of the record.
    const uint64_t pixels = uint64_t(entry->width) * uint64_t(entry->height);
    if (pixels > UINT64_MAX / 4) return false;
    entry->pixels = in.take(pixels * 4);
    return entry->pixels != nullptr;
}

WrenImage* imageOf(const LifeEntry& entry) {
    if (!entry.width || !entry.height) return nullptr;
    WrenImage* image = WrenImageCreate(entry.width, entry.height, 1);
    if (image) RawToImage(image, entry.pixels);
    return image;
}

// Walks the entries; forward selects redo. Answers the bytes consumed, 0 for
// a record of another kind or a change with no state.
int64_t walk(FreeTransform** holder, const uint8_t* record, int64_t length, bool forward) {
    if (!holder || !record || length <= 0) return 0;
    ByteReader in(record, uint64_t(length));
    if (!in.label(kName)) return 0;
    while (in.consumed() < uint64_t(length)) {
        const uint64_t at = in.consumed();
        if (in.label(kChanged)) {
            const uint8_t* before = in.take(kBlock);
            const uint8_t* after = before ? in.take(kBlock) : nullptr;
            if (!after) return int64_t(at);
            if (!*holder) return 0;
            replaceState(*holder, forward ? after : before);
            continue;
        }
        const bool began = in.label(kBegan);
        if (!began && !in.label(kEnded)) break;
        LifeEntry entry;
        if (!readLife(in, &entry)) return int64_t(at);
        // Undo of a beginning and redo of an end destroy; the others re-create.
        if (began != forward) {
            FreeTransformDestroy(holder);
        } else {
            FreeTransformDestroy(holder);
            *holder = restored(entry.block, imageOf(entry));
        }
    }
    return int64_t(in.consumed());
}

}  // namespace

int32_t FreeTransformChangeRecordSize(const FreeTransform* s) {
    if (!s) return int32_t(sizeof kName);
    return s->prior ? int32_t(sizeof kName + sizeof kChanged + 2 * kBlock) : 0;
}

int64_t FreeTransformWriteChangeRecord(FreeTransform* s, uint8_t* buffer, int64_t size) {
    if (!buffer) return 0;
    const int64_t need = s && s->prior ? sizeof kName + sizeof kChanged + 2 * kBlock : int64_t(sizeof kName);
    if (size < need) return 0;
    ByteWriter out(buffer, uint64_t(size));
    out.label(kName);
    if (s && s->prior) {
        out.label(kChanged);
        FreeTransformToBlock(s->prior, out.take(kBlock));
        FreeTransformToBlock(s, out.take(kBlock));
        FreeTransformDropPrior(s);
    }
    return int64_t(out.written());
}

int64_t FreeTransformLifeRecordSize(const FreeTransform* s, int32_t) {
    if (!s) return 0;
    return int64_t(sizeof kName + sizeof kBegan + kBlock + 8) + pixelBytes(s->source);
}

int64_t FreeTransformWriteLifeRecord(const FreeTransform* s, int32_t began, uint8_t* buffer, int64_t size) {
    const int64_t need = FreeTransformLifeRecordSize(s, began);
    if (!s || !buffer || need == 0 || size < need) return 0;
    ByteWriter out(buffer, uint64_t(size));
    out.label(kName);
    out.label(began ? kBegan : kEnded);
    FreeTransformToBlock(s, out.take(kBlock));
    out.i32(s->source ? s->source->width : 0);
    out.i32(s->source ? s->source->height : 0);
    if (s->source) ImageToRaw(out.take(uint64_t(pixelBytes(s->source))), s->source);
    return int64_t(out.written());
}

int64_t FreeTransformUndoRecord(FreeTransform** holder, const uint8_t* record, int64_t length) {
    return walk(holder, record, length, false);
}

int64_t FreeTransformRedoRecord(FreeTransform** holder, const uint8_t* record, int64_t length) {
    return walk(holder, record, length, true);
}
