// The page the host gives loaded into the engine's editing page (host command
// 997): the host's bytes over the page with its run-time fields kept, checked
// and fitted, its data sources reopened, rendered, the undo store started
// again and a thumbnail handed back.
#include <cstdint>
#include <vector>

#include "data_sources.h"
#include "edit_update.h"
#include "editor_state.h"
#include "layout_file.h"
#include "layout_runtime.h"
#include "window/engine_state.h"
#include "window/host_commands.h"

namespace {
enum : int32_t { kSnapshotPage = 10 };
}

int CgHostLoadPage(LAYOUT_REC* page, const void* request, void* window) {
    (void)request;
    page = CgPageOrCurrent(page);
    if (!page) return 0;
    // The host writes into a block of its own: a refused answer changes nothing.
    std::vector<uint8_t> given(LAYOUT_REC_BYTES);
    if (!CgCallHostSnapshot(kSnapshotPage, given.data(), int32_t(given.size()))) return 0;
    EditBeginUpdate(0);
    LayoutCloseDataSources(page);
    const int copied = LayoutCopyInPreservingRuntime(page, given.data(), int32_t(given.size()));
    if (copied) LayoutLoadRaw(page, nullptr, 0);
    if (LayoutOpenDataSources(page) > 0) LayoutRefreshDataSources(nullptr, page, 0);
    EditRefreshPage(page, REFRESH_BACKDROP);
    EditEndUpdate();
    if (!copied) return 0;
    UndoStoreReset(window ? window : CgHostCommands().panel);
    CgNotifyHostFrameReady(1);
    return 1;
}
