// Engine start and stop and the life of a page.
#include "api/page_api.h"

#include "data_sources.h"
#include "default_page.h"
#include "edit/engine_services.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "glyph_paint.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "outside/font_library.h"
#include "page_pool.h"
#include "row_store.h"
#include "window/engine/report.h"
#include "window/strings.h"
#include "wrenmix.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

CRITICAL_SECTION g_lock;
volatile LONG g_lockMade = 0;
bool g_started = false;
HostSwitches g_switches = {0, 0, 0, 0x3F};

constexpr int kClockType = 5;

// Block sizes of the clones alive: a clone is shorter than a page, and a copy
// into it must stay inside its block.
std::mutex g_cloneLock;
std::unordered_map<const LAYOUT_REC*, int> g_cloneBytes;

int blockBytes(const LAYOUT_REC* p) {
    std::lock_guard<std::mutex> g(g_cloneLock);
    auto it = g_cloneBytes.find(p);
    return it == g_cloneBytes.end() ? LAYOUT_REC_BYTES : it->second;
}
const bool g_blockHookSet = (LayoutSetBlockSizeHook(blockBytes), true);

// A failed start cannot go on: the message, then the end of the process.
[[noreturn]] void fatalMemory() {
    CgFatalMemoryError(1);
    ExitProcess(CG_FATAL_MEMORY_EXIT);
}

void applyHostOptions(uint32_t options) {
    if (!options) return;
    g_switches.options = options;
    CgSwitches().dbcsMode = (options & 0xF0000000u) ? 1 : 0;
    g_switches.reducedInterface = (options & 1u) ? 0 : 1;
    g_switches.backgroundClipMode = (options & (1u << 14)) ? 1 : 0;
}

// The raw run-time words of a page that is not live: its copied bytes name
// the source's objects, which it must neither use nor release.
void dropCopiedSlots(LAYOUT_REC* p) {
    p->pInfo = 0;
    p->aniBlock = 0;
    p->rtBlock = 0;
}

void copyFrameOffset(LAYOUT_REC* destination, LAYOUT_REC* source) {
    if (!(source->flags & LF_NQL)) return;
    LayoutWorkBlock* d = LayoutGetWorkBlock(destination);
    LayoutWorkBlock* s = LayoutGetWorkBlock(source);
    if (d && s) std::memcpy(d->frameOffset, s->frameOffset, sizeof d->frameOffset);
}

}  // namespace

const HostSwitches& CgHostSwitches() { return g_switches; }

void CgEngineLockEnter() {
    if (g_lockMade == 2) EnterCriticalSection(&g_lock);
}
void CgEngineLockLeave() {
    if (g_lockMade == 2) LeaveCriticalSection(&g_lock);
}
int CgEngineLockExists() { return g_lockMade == 2; }

int LayoutAllocWorkBlock(LAYOUT_REC* page) {
    if (!page) return 0;
    auto* w = static_cast<LayoutWorkBlock*>(CgMemAlloc(sizeof(LayoutWorkBlock)));
    if (!w) {
        page->pInfo = 0;
        return 0;
    }
    w->pagePool = PagePoolCreate(PAGE_POOL_RESERVE);
    if (!w->pagePool) {
        CgMemFree(w);
        page->pInfo = 0;
        return 0;
    }
    LayoutSetWorkBlock(page, w);
    if (LayoutGetWorkBlock(page) != w) {  // no handle for it
        PagePoolDestroy(w->pagePool);
        CgMemFree(w);
        page->pInfo = 0;
        return 0;
    }
    return 1;
}

void LayoutFreeWorkBlock(LAYOUT_REC* page) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return;
    FontReleaseSelection(w);
    FillContextRelease(w);
    // Images LayoutAllocFrameImages made and LayoutFreeFrameImages did not release.
    if (w->ownFrameImage) {
        if (LayoutGetFrameImage(page) == w->ownFrameImage) LayoutSetFrameImage(page, nullptr);
        WrenImageFree(w->ownFrameImage);
    }
    if (w->secondImage) WrenImageFree(w->secondImage);
    w->ownFrameImage = w->secondImage = nullptr;
    PagePoolDestroy(w->pagePool);
    w->pagePool = nullptr;
    LayoutSetWorkBlock(page, nullptr);
    CgMemFree(w);
}

void LayoutResetEditState(LAYOUT_REC* page) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return;
    w->pendingGE.gPrimitive = 0;
    w->pendingGE.gID = 0;
    w->pendingGE.gCode = '?';
}

extern "C" {

LAYOUT_REC* PageApiCreateLayout(int32_t resetToDefault) {
    auto* page = static_cast<LAYOUT_REC*>(CgMemAlloc(sizeof(LAYOUT_REC)));
    if (!page) return nullptr;
    if (!LayoutAllocWorkBlock(page)) {
        CgMemFree(page);
        return nullptr;
    }
    if (resetToDefault) {
        LayoutResetToDefault(page, 1, 1);
        if (!CgSwitches().styleLink) page->_freeStylesGE = 0xFFFFFFFFu;
    }
    return page;
}

LAYOUT_REC* PageApiCloneLayout(LAYOUT_REC* page, int32_t extraElements) {
    if (!page || extraElements < 0) return nullptr;
    int used = LayoutGetUsedBytes(page);
    long long size = (long long)used + (long long)extraElements * CLONE_ELEMENT_BYTES + CLONE_SPARE_BYTES;
    if (size > LAYOUT_REC_BYTES) return nullptr;
    // The record is read through its header fields: the block holds at least a header.
    auto* clone = static_cast<LAYOUT_REC*>(CgMemAlloc(size_t(size)));
    if (!clone) return nullptr;
    std::memcpy(clone, page, size_t(used));
    dropCopiedSlots(clone);
    if (!LayoutAllocWorkBlock(clone)) {
        CgMemFree(clone);
        return nullptr;
    }
    // The clone draws into the source's frame image through a handle of its
    // own: a sample that swaps the clone's image, or drops it, must not
    // release the handle the source keeps (the source's renders, a reveal
    // among them, would find no image).
    clone->frameImage = RtHandleRegister(LayoutGetFrameImage(page));
    // Every cell behind the used ones is free: the extra elements' and the
    // spare ones, chained up to the end of the block with a -1 end.
    int cells = int((size - LAYOUT_HEADER_BYTES) / LAYOUT_CELL_BYTES);
    if (clone->TXXFree >= 0 && clone->TXXFree < cells)
        LayoutExtendCellPool(clone, cells);
    else
        clone->TXXFree = clone->TXXFreeEnd = -1;
    LayoutSetCurTE(clone, LayoutGetCurrentTE(clone));
    LayoutSetCurGE(clone, LayoutGetCurrentGE(clone));
    clone->flags |= LF_READONLY;
    copyFrameOffset(clone, page);
    std::lock_guard<std::mutex> g(g_cloneLock);
    g_cloneBytes[clone] = int(size);
    return clone;
}

LAYOUT_REC* PageApiCopyLayout(LAYOUT_REC* destination, LAYOUT_REC* source) {
    if (!destination || !source) return nullptr;
    int n = LayoutGetUsedBytes(source);
    int room = blockBytes(destination);
    if (n > room) return nullptr;  // a clone cannot take a larger page
    RuntimeStateBlock* saved = LayoutSaveRuntimeState(destination);
    if (!saved) return nullptr;  // the copy would lose the destination's run-time fields
    std::memmove(destination, source, size_t(n));
    LayoutRestoreRuntimeState(saved, destination, 1);
    if (n != LAYOUT_REC_BYTES) LayoutExtendCellPool(destination, (room - LAYOUT_HEADER_BYTES) / LAYOUT_CELL_BYTES);
    LayoutLoadParamBlock(destination);
    copyFrameOffset(destination, source);
    return destination;
}

LAYOUT_REC* PageApiDuplicateLayout(LAYOUT_REC* page) {
    if (!page) return nullptr;
    LAYOUT_REC* copy = PageApiCreateLayout(0);
    if (!copy) return nullptr;
    if (!PageApiCopyLayout(copy, page)) {
        PageApiFreeLayout(copy);
        return nullptr;
    }
    return copy;
}

void PageApiFreeLayout(LAYOUT_REC* page) {
    if (!page) return;
    LayoutCloseDataSources(page);  // under the engine lock: the worker may be polling the page
    LayoutFreeWorkBlock(page);
    if (void* a = LayoutGetAniBlock(page)) {
        LayoutSetAniBlock(page, nullptr);
        CgMemFree(a);
    }
    if (void* r = LayoutGetRtBlock(page)) {
        LayoutSetRtBlock(page, nullptr);
        CgMemFree(r);
    }
    {
        std::lock_guard<std::mutex> g(g_cloneLock);
        // A clone's frame handle is its own (the image is the source's).
        if (g_cloneBytes.erase(page)) LayoutSetFrameImage(page, nullptr);
    }
    CgMemFree(page);
}

LAYOUT_REC* PageApiInitialize(void* instance, uint32_t hostOptions, int32_t createDefaultLayout) {
    if (InterlockedCompareExchange(&g_lockMade, 1, 0) == 0) {
        InitializeCriticalSection(&g_lock);
        g_lockMade = 2;
    }
    while (g_lockMade != 2) Sleep(0);
    applyHostOptions(hostOptions);
    if (createDefaultLayout) CgSwitches().styleLink = 1;
    if (createDefaultLayout) CgSwitches().pageInterfaceMode = 1;
    if (g_started) return nullptr;
    g_started = true;
    void* module = CgSetModuleInstanceOnce(instance);
    ConfigLoadSettings(1);
    BuildTintTable();
    g_switches.pageTypes = CgSettings().noClock ? 0x3F & ~(1 << kClockType) : 0x3F;

    LAYOUT_REC* page = nullptr;
    if (createDefaultLayout) {
        page = PageApiCreateLayout(1);
        if (!page) fatalMemory();
        LayoutResetEditState(page);
        LayoutAllocFrameImages(page);
    }
    FontLibraryOpen(nullptr, module, 1);
    if (page) {
        if (!FontSelectForElement(page, 1, nullptr)) CgReportMessage(CgLoadString(nullptr, 2763, nullptr));
        if (LayoutWorkBlock* w = LayoutGetWorkBlock(page)) w->renderOrigin[1] = 0;
    }
    return page;
}

int32_t PageApiShutdown(LAYOUT_REC* page) {
    if (page) LayoutFreeFrameImages(page);
    PageApiFreeLayout(page);
    g_started = false;
    CgSettingsState().loaded = 0;
    FontTableFree();
    return FontLibraryClose();
}

}  // extern "C"
