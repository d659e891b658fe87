// The page undo store: a snapshot of the page before each edit, and Undo and
// Redo stepping through them. The page's run-time fields and current layer
// never come from a snapshot.
#include <cstring>

#include "datakeep.h"
#include "edit/undo_record.h"
#include "editor_state.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "record_files.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"

namespace {

int16_t g_redoRequest = 0;

void* presentRecord(LAYOUT_REC* page, int32_t* size) {
    EditorState& s = CgEditorState();
    const uint32_t count = s.textClipboard && s.textClipboardCount > 0 ? uint32_t(s.textClipboardCount) : 0;
    return UndoRecordBuild(page, s.textClipboard, count, size);
}

// The record over the page; the run-time fields are kept in *kept.
bool restore(LAYOUT_REC* page, const void* record, int32_t size, RuntimeStateBlock** kept) {
    if (UndoRecordPageBytes(record, size) < 0) return false;
    *kept = LayoutSaveRuntimeState(page);
    EditorState& s = CgEditorState();
    if (UndoRecordRestore(record, size, page, &s.textClipboard, &s.textClipboardCount)) return true;
    LayoutRestoreRuntimeState(*kept, nullptr, 0);
    *kept = nullptr;
    return false;
}

void closingSteps(LAYOUT_REC* page, RuntimeStateBlock* kept, int16_t layer) {
    LayoutRestoreRuntimeState(kept, page, 0);
    // The snapshot held only the used cells: chain the rest as free again.
    LayoutExtendCellPool(page, LAYOUT_CELLS);
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
    EditSwitchMode(3);
    // The current layer does not change by Undo or Redo, and the current
    // elements are that layer's.
    page->xLayer = layer;
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
}

void undoStep(LAYOUT_REC* page, int16_t layer) {
    EngineWindowState& e = CgEngine();
    if (e.undoCount <= 0) {
        CgBeep();
        return;
    }
    int32_t size = 0;
    void* present = presentRecord(page, &size);
    if (!present) return;
    RecordFileHeader before{};
    const bool known = RecordFileReadHeader(e.undoStore, &before);
    void* back = RecordFilePop(e.undoStore, present, &size);
    CgMemFree(present);
    if (!back) return;
    RuntimeStateBlock* kept = nullptr;
    const bool done = restore(page, back, size, &kept);
    DkFree(back);
    if (!done) {
        // A record we cannot trust: the store goes back to where it was.
        if (known) RecordFileWriteHeader(e.undoStore, &before);
        CgBeep();
        return;
    }
    UndoMenuUpdate(1);
    closingSteps(page, kept, layer);
}

void redoStep(LAYOUT_REC* page, int16_t layer) {
    EngineWindowState& e = CgEngine();
    if (e.redoCount <= 0) {
        CgBeep();
        return;
    }
    int32_t size = 0;
    RecordFileHeader before{};
    const bool known = RecordFileReadHeader(e.undoStore, &before);
    void* forward = RecordFileStepForward(e.undoStore, &size);
    if (!forward) return;
    RuntimeStateBlock* kept = nullptr;
    const bool done = restore(page, forward, size, &kept);
    DkFree(forward);
    if (!done) {
        if (known) RecordFileWriteHeader(e.undoStore, &before);
        CgBeep();
        return;
    }
    UndoMenuUpdate(2);
    if (e.redoCount == 0) {
        // At the newest state again: store it on top and step back onto it,
        // so that the next Undo goes straight to the state before.
        int32_t presentSize = 0;
        if (void* present = presentRecord(page, &presentSize)) {
            if (void* back = RecordFilePop(e.undoStore, present, &presentSize)) DkFree(back);
            CgMemFree(present);
        }
    }
    closingSteps(page, kept, layer);
}

void renderFaultUndo(LAYOUT_REC* page) { UndoPopSnapshot(page); }
const bool g_installed = (CgRenderHooks().undoPopSnapshot = renderFaultUndo, true);

}  // namespace

int16_t& CgRedoRequest() { return g_redoRequest; }

int UndoPushSnapshot(LAYOUT_REC* page) {
    EngineWindowState& e = CgEngine();
    if (!page || !e.undoStoreOpen) return 0;
    int32_t size = 0;
    void* record = presentRecord(page, &size);
    if (!record) return 0;
    // After an Undo the record at the position is the page as it is now: the
    // new snapshot takes its place, so that the history holds each state once
    // and the oldest stays within the counted steps.
    RecordFileHeader before{};
    const bool stepBack = e.redoCount > 0 && RecordFileReadHeader(e.undoStore, &before) && before.count > 0;
    if (stepBack) {
        RecordFileHeader back = before;
        back.current -= 1;
        back.count -= 1;
        if (back.count == 0) back.first = 0;
        RecordFileWriteHeader(e.undoStore, &back);
    }
    // Only a step that was written is offered to Undo.
    const int written = RecordFilePush(e.undoStore, record, &size);
    if (written) UndoMenuUpdate(0);
    else if (stepBack) RecordFileWriteHeader(e.undoStore, &before);
    CgMemFree(record);
    return written ? 1 : 0;
}

void UndoPopSnapshot(LAYOUT_REC* page) {
    const bool redo = g_redoRequest != 0;
    g_redoRequest = 0;
    if (!page || !CgEngine().undoStoreOpen) return;
    const int16_t layer = page->xLayer;
    if (redo) redoStep(page, layer);
    else undoStep(page, layer);
}
