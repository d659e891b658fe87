// One record of the page undo store: the editor's text clipboard, the work
// block's pending element and the page's used bytes, taken before an edit and
// copied back by Undo and Redo.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

enum : int { UNDO_CLIP_ENTRY_BYTES = 98 };

#pragma pack(push, 1)
// The record's head; count clipboard entries follow at 36, then the page.
struct UndoRecord {
    uint32_t count;      // entries of the text clipboard
    GE_RECORD pending;   // the work block's pending element
};
#pragma pack(pop)
static_assert(sizeof(UndoRecord) == 36, "undo record head");
static_assert(offsetof(UndoRecord, count) == 0 && offsetof(UndoRecord, pending) == 4, "undo record fields");

// A new record (CgMemAlloc) of the page with count entries of clipboard, its
// size in *size; NULL when the memory is not there.
void* UndoRecordBuild(LAYOUT_REC* page, const uint8_t* clipboard, uint32_t count, int32_t* size);
// The page bytes of a record read back, or -1 when the record cannot be one of
// ours: shorter than its head, or a page part outside a header's size to a
// whole page once the stated clipboard entries are taken off.
int64_t UndoRecordPageBytes(const void* record, int64_t size);
// Copies a record that UndoRecordPageBytes accepted into the clipboard (made
// large enough first), the page's work block and the start of the page. 0 when
// the clipboard cannot grow: nothing is changed then.
int UndoRecordRestore(const void* record, int64_t size, LAYOUT_REC* page, uint8_t** clipboard, int32_t* count);
