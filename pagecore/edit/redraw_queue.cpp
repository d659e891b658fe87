// The deferred redraw queue.
#include "redraw_queue.h"

#include <algorithm>
#include <cstring>

#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"

namespace {

DeferredRedrawQueue g_queue{};
// The page render hands its deferrable requests here.
const bool g_renderHooked = (CgRenderHooks().queueDeferredRedraw = EditQueueDeferredRedraw,
                             CgRenderHooks().clearDeferredRedraws = EditClearDeferredRedraws, true);

int next(int pos) { return (pos + 1) % REDRAW_QUEUE_ENTRIES; }

EngineRect rectOf(const DeferredRedrawEntry& e) { return EngineRect{e.left, e.top, e.right, e.bottom}; }

void grow(EngineRect& u, const DeferredRedrawEntry& e) {
    u.left = std::min(u.left, e.left);
    u.top = std::min(u.top, e.top);
    u.right = std::max(u.right, e.right);
    u.bottom = std::max(u.bottom, e.bottom);
}

void renderArea(LAYOUT_REC* page, const EngineRect& r, int mode) {
    EditRenderRegion(page, &r, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, mode);
}

// How far from its start the kept copy may hold nonzero bytes; past that the
// block is zero. Valid while the queue's snapshot is that block.
struct KeptCopy {
    const LAYOUT_REC* block;
    int reach;
} g_kept{};

int usedBytesOf(const LAYOUT_REC* page) { return std::clamp(LayoutGetUsedBytes(page), 0, int(LAYOUT_REC_BYTES)); }

// The queue's copy of the page in a whole page block: the used bytes, the
// rest zero, so that a walk of the copy that follows a link past the used
// cells stays inside it. Its pInfo names the live work block (it renders into
// the live frame image); it is freed as a plain block. The block is kept from
// one refresh to the next (the editor refreshes it on every render): only the
// used bytes are copied, and only what the previous copy held past them (or
// what a render of the copy made there) is zeroed again.
bool refreshSnapshot(LAYOUT_REC* page) {
    LAYOUT_REC* copy = g_queue.snapshot;
    int reach = 0;
    if (copy && copy == g_kept.block) {
        reach = std::max(g_kept.reach, usedBytesOf(copy));
    } else {
        CgMemFree(copy);
        g_queue.snapshot = copy = static_cast<LAYOUT_REC*>(CgMemAlloc(LAYOUT_REC_BYTES));  // zero-filled
        g_kept = KeptCopy{};
        if (!copy) return false;
    }
    const int used = usedBytesOf(page);
    std::memcpy(static_cast<void*>(copy), page, size_t(used));
    if (reach > used) std::memset(reinterpret_cast<uint8_t*>(copy) + used, 0, size_t(reach - used));
    g_kept = KeptCopy{copy, used};
    return true;
}

}  // namespace

DeferredRedrawQueue& CgRedrawQueue() { return g_queue; }

void EditQueueDeferredRedraw(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int w, int h, int mode) {
    if (!page) return;
    if (mode & 0xF0) {
        EditRenderRegion(page, rect, x, y, w, h, mode | 4);
        return;
    }
    if (page == g_queue.snapshot) return;  // a render the flush started
    const bool copied = refreshSnapshot(page);
    if (mode == 0) return;
    if (!(mode & 15) || !copied) {
        // Nothing a queue entry could hold, or no copy to render it from later.
        EditRenderRegion(page, rect, x, y, w, h, mode | 12);
        return;
    }
    const EngineRect r = rect ? *rect : EngineRect{x, y, x + w - 1, y + h - 1};
    for (int looked = 0; looked < REDRAW_QUEUE_ENTRIES; ++looked) {
        DeferredRedrawEntry& e = g_queue.entries[g_queue.writePos];
        g_queue.writePos = next(g_queue.writePos);
        if (e.mode == 0) {
            e = DeferredRedrawEntry{uint32_t(mode & 15), r.left, r.top, r.right, r.bottom};
            return;
        }
    }
    // Full: everything queued, with this request, is rendered now.
    EngineRect u;
    int merged = 0;
    if (EditMergeDeferredRect(&u, &merged)) {
        DeferredRedrawEntry self{uint32_t(mode & 15), r.left, r.top, r.right, r.bottom};
        grow(u, self);
        EditRenderRegion(page, &u, x, y, w, h, merged | (mode & 15) | 12);
    }
}

int EditMergeDeferredRect(EngineRect* out, int* outMode) {
    EngineRect u{};
    int mode = 0;
    bool taken = false;
    for (int looked = 0; looked < REDRAW_QUEUE_ENTRIES; ++looked) {
        DeferredRedrawEntry& e = g_queue.entries[g_queue.writePos];
        g_queue.writePos = next(g_queue.writePos);
        if (e.mode == 0) continue;
        if (!taken) {
            u = rectOf(e);
            mode = int(e.mode);
            taken = true;
        } else if (e.left >= u.left && e.top >= u.top && e.right <= u.right && e.bottom <= u.bottom) {
            continue;  // inside the union: stays queued
        } else {
            grow(u, e);
            mode |= int(e.mode);
        }
        e = DeferredRedrawEntry{};
    }
    if (taken) {
        if (out) *out = u;
        if (outMode) *outMode = mode;
    }
    return taken ? 1 : 0;
}

int EditFlushDeferredRedraw() {
    EngineRect area{};
    int mode = 0;
    bool taken = false;
    for (int looked = 0; looked < REDRAW_QUEUE_ENTRIES; ++looked) {
        DeferredRedrawEntry& e = g_queue.entries[g_queue.readPos];
        g_queue.readPos = next(g_queue.readPos);
        if (e.mode == 0) continue;
        if (taken && (area.right < e.left - 4 || area.left > e.right + 4 || area.bottom < e.top - 4 ||
                      area.top > e.bottom + 4))
            continue;  // farther than 4 pixels away: a later area
        if (!taken) {
            area = rectOf(e);
            taken = true;
        } else {
            grow(area, e);
        }
        mode |= int(e.mode);
        e = DeferredRedrawEntry{};
    }
    if (!taken) return 0;
    LAYOUT_REC* snap = g_queue.snapshot;
    if (!snap) return 1;  // the copy could not be made: the requests were rendered at once
    if (LayoutCheckIntegrity(snap)) {
        LayoutSetCurTE(snap, LayoutGetCurrentTE(snap));
        LayoutSetCurGE(snap, LayoutGetCurrentGE(snap));
        snap->flags |= LF_READONLY;  // rendering the copy makes no records
        renderArea(snap, area, mode | 12);
    } else {
        CgShowEngineMessage(REDRAW_BAD_LAYOUT_STRING, nullptr, "Error in pagecore.dll", MSG_OWNER_ANY);
    }
    return 1;
}

int EditFlushOneDeferredRedraw() { return CgEditorState().redrawHold ? 0 : EditFlushDeferredRedraw(); }

void EditHoldDeferredRedraws(int flag) { CgEditorState().redrawHold = flag != 1 ? 1 : 0; }

void EditClearDeferredRedraws() {
    CgMemFree(g_queue.snapshot);
    g_queue.snapshot = nullptr;
    g_kept = KeptCopy{};
    std::memset(g_queue.entries, 0, sizeof g_queue.entries);
    g_queue.writePos = g_queue.readPos = 0;
}

void EditFlushAllDeferredRedraws() {
    // Each flush takes at least one entry: at most one pass per entry.
    for (int i = 0; i <= REDRAW_QUEUE_ENTRIES && EditFlushDeferredRedraw(); ++i) {
    }
}
