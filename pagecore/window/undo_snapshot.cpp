// The undo store's newest record: the page's used bytes, written before an
// edit so that the edit can be taken back. Restoring lies with the undo
// commands of the engine window.
#include "layout_ops.h"
#include "record_files.h"
#include "window/engine_state.h"

int UndoPushSnapshot(LAYOUT_REC* page) {
    EngineWindowState& e = CgEngine();
    if (!page || !e.undoStoreOpen) return 0;
    int32_t size = LayoutGetUsedBytes(page);
    if (size <= 0) return 0;
    if (!RecordFilePush(e.undoStore, page, &size)) return 0;
    UndoMenuUpdate(0);
    return 1;
}
