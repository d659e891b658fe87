// Building and checking the records of the page undo store.
#include "edit/undo_record.h"

#include <cstring>

#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"

// Packs the editor's state into one flat block and unpacks it again: a fixed head, the clipboard
// entries, then the used bytes of the page. The block stores no page length; UndoRecordPageBytes
// derives it from the total size, so the size given out on building must be kept and passed back
// exactly. Restoring runs that check first and changes nothing if it fails. The caller owns the
// built block.
void* UndoRecordBuild(LAYOUT_REC* page, const uint8_t* clipboard, uint32_t count, int32_t* size) {
    if (!page) return nullptr;
    if (!clipboard) count = 0;
    const int64_t used = LayoutGetUsedBytes(page);
    // Summed in 64 bits so that a large count cannot wrap past the limit test. Two entries and
    // 1000 used bytes make 36 + 196 + 1000 = 1232.
    const int64_t total = int64_t(sizeof(UndoRecord)) + int64_t(UNDO_CLIP_ENTRY_BYTES) * count + used;
    if (used <= 0 || used > LAYOUT_REC_BYTES || total > INT32_MAX) return nullptr;
    auto* out = static_cast<uint8_t*>(CgMemAlloc(size_t(total)));
    if (!out) return nullptr;
    auto* head = reinterpret_cast<UndoRecord*>(out);
    head->count = count;
    if (const LayoutWorkBlock* w = LayoutGetWorkBlock(page))
        std::memcpy(&head->pending, &w->pendingGE, sizeof head->pending);
    const size_t clip = size_t(UNDO_CLIP_ENTRY_BYTES) * count;
    if (clip) std::memcpy(out + sizeof(UndoRecord), clipboard, clip);
    std::memcpy(out + sizeof(UndoRecord) + clip, page, size_t(used));
    if (size) *size = int32_t(total);
    return out;
}

int64_t UndoRecordPageBytes(const void* record, int64_t size) {
    if (!record || size < int64_t(sizeof(UndoRecord))) return -1;
    uint32_t count;
    std::memcpy(&count, record, sizeof count);
    // In 64 bits: a stated count of 0xFFFFFFFF must not wrap into a fit.
    const int64_t page = size - int64_t(sizeof(UndoRecord)) - int64_t(UNDO_CLIP_ENTRY_BYTES) * int64_t(count);
    if (page < LAYOUT_HEADER_BYTES || page > LAYOUT_REC_BYTES) return -1;
    return page;
}

int UndoRecordRestore(const void* record, int64_t size, LAYOUT_REC* page, uint8_t** clipboard, int32_t* count) {
    const int64_t pageBytes = UndoRecordPageBytes(record, size);
    if (pageBytes < 0 || !page || !clipboard || !count) return 0;
    const auto* in = static_cast<const uint8_t*>(record);
    const auto* head = reinterpret_cast<const UndoRecord*>(in);
    const uint32_t n = head->count;
    const size_t clip = size_t(UNDO_CLIP_ENTRY_BYTES) * n;
    // *count serves as the clipboard's capacity on entry, with a negative value taken as 0, and
    // becomes the restored number of entries. A block that is already large enough is reused.
    if (n > uint32_t(*count > 0 ? *count : 0) || !*clipboard) {
        // One entry more than needed keeps a zero-entry clipboard a real block.
        void* grown = CgMemRealloc(*clipboard, clip + UNDO_CLIP_ENTRY_BYTES);
        if (!grown) return 0;
        *clipboard = static_cast<uint8_t*>(grown);
    }
    *count = int32_t(n);
    if (clip) std::memcpy(*clipboard, in + sizeof(UndoRecord), clip);
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(page)) std::memcpy(&w->pendingGE, &head->pending, sizeof head->pending);
    // Only the first pageBytes of the page are overwritten; whatever lies beyond them keeps its
    // old content.
    std::memcpy(page, in + sizeof(UndoRecord) + clip, size_t(pageBytes));
    return 1;
}
