// The per-process handle table behind the 4-byte run-time slots of a page, and
// the accessors of those slots.
#include <mutex>
#include <vector>

#include "layout_internal.h"

namespace {

// A handle is (generation << 20) | (index + 1): a released slot's old handles
// no longer resolve.
constexpr uint32_t kIndexBits = 20;
// The low 20 bits of a handle hold index + 1 and the top 12 the generation, so the first object
// registered gets (1 << 20) | 1 = 0x100001.
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

// A null object marks a released entry. Entries stay in the table, so an index keeps its meaning
// and its generation carries over to the next user.
struct Entry {
    void* object = nullptr;
    uint32_t generation = 1;
};

std::mutex& tableMutex() {
    static std::mutex m;
    return m;
}
std::vector<Entry>& table() {
    static std::vector<Entry> t;
    return t;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}

}  // namespace

// Takes the most recently freed entry first and grows the table only when none is free. The answer
// is 0 for a null object and also for a full table.
uint32_t RtHandleRegister(void* object) {
    if (!object) return 0;
    std::lock_guard<std::mutex> lock(tableMutex());
    auto& t = table();
    uint32_t index;
    if (!freeSlots().empty()) {
        index = freeSlots().back();
        freeSlots().pop_back();
    } else {
        // index + 1 must fit the 20-bit mask: the last index allowed is 0xFFFFE, stored as
        // 0xFFFFF. One more would spill into the generation bits.
        if (t.size() >= kIndexMask) return 0;
        index = uint32_t(t.size());
        t.emplace_back();
    }
    t[index].object = object;
    return ((t[index].generation & 0xFFFu) << kIndexBits) | (index + 1);
}

// The caller must hold tableMutex() and finish with the result before unlocking, as a later
// emplace_back may move the entries.
static Entry* lookup(uint32_t handle) {
    uint32_t idx = handle & kIndexMask;
    if (idx == 0) return nullptr;
    auto& t = table();
    if (idx - 1 >= t.size()) return nullptr;
    Entry& e = t[idx - 1];
    if (!e.object || (e.generation & 0xFFFu) != (handle >> kIndexBits)) return nullptr;
    return &e;
}

void* RtHandleGet(uint32_t handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> lock(tableMutex());
    Entry* e = lookup(handle);
    return e ? e->object : nullptr;
}

void RtHandleRelease(uint32_t handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> lock(tableMutex());
    Entry* e = lookup(handle);
    if (!e) return;
    e->object = nullptr;
    e->generation = (e->generation + 1) & 0xFFFu;
    // Generation 0 is skipped when 0xFFF wraps, so a number below 1 << 20 never resolves as a
    // handle.
    if (e->generation == 0) e->generation = 1;
    freeSlots().push_back(uint32_t(e - table().data()));
}

// Slots are unaligned in the packed header: passed by value.
static uint32_t replaceSlot(uint32_t old, void* object) {
    // Released first, the entry tops the free list and is normally reused at once with its next
    // generation: 0x100001 becomes 0x200001. A null object leaves the slot at 0.
    RtHandleRelease(old);
    return RtHandleRegister(object);
}

LayoutWorkBlock* LayoutGetWorkBlock(const LAYOUT_REC* page) {
    return page ? static_cast<LayoutWorkBlock*>(RtHandleGet(page->pInfo)) : nullptr;
}
void LayoutSetWorkBlock(LAYOUT_REC* page, LayoutWorkBlock* block) { page->pInfo = replaceSlot(page->pInfo, block); }
void* LayoutGetFrameImage(const LAYOUT_REC* page) { return page ? RtHandleGet(page->frameImage) : nullptr; }
void LayoutSetFrameImage(LAYOUT_REC* page, void* image) { page->frameImage = replaceSlot(page->frameImage, image); }
void* LayoutGetRtBlock(const LAYOUT_REC* page) { return page ? RtHandleGet(page->rtBlock) : nullptr; }
void LayoutSetRtBlock(LAYOUT_REC* page, void* block) { page->rtBlock = replaceSlot(page->rtBlock, block); }
void* LayoutGetAniBlock(const LAYOUT_REC* page) { return page ? RtHandleGet(page->aniBlock) : nullptr; }
void LayoutSetAniBlock(LAYOUT_REC* page, void* block) { page->aniBlock = replaceSlot(page->aniBlock, block); }

int LayoutCellIndexOf(const LAYOUT_REC* p, const void* rec) {
    if (!p || !rec) return -1;
    auto* b = reinterpret_cast<const uint8_t*>(p->cells);
    auto* r = static_cast<const uint8_t*>(rec);
    if (r < b || r >= b + sizeof p->cells) return -1;
    size_t off = size_t(r - b);
    return off % LAYOUT_CELL_BYTES ? -1 : int(off / LAYOUT_CELL_BYTES);
}

// A cursor value is 0 for none, LAYOUT_CUR_PENDING for the work block's pendingGE, else cell index
// + 1. curValue does the reverse, so the two must change together.
static void* curOf(LAYOUT_REC* page, uint32_t v) {
    if (v == 0) return nullptr;
    if (v == LAYOUT_CUR_PENDING) {
        LayoutWorkBlock* w = LayoutGetWorkBlock(page);
        return w ? &w->pendingGE : nullptr;
    }
    if (v > uint32_t(LAYOUT_CELLS - 3)) return nullptr;  // a 4-cell record must fit
    return page->cells[v - 1];
}

static uint32_t curValue(LAYOUT_REC* page, const void* rec) {
    if (!rec) return 0;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    if (w && rec == &w->pendingGE) return LAYOUT_CUR_PENDING;
    int i = LayoutCellIndexOf(page, rec);
    return i >= 0 && lay::fits(i, 4) ? uint32_t(i + 1) : 0;
}

TE_RECORD* LayoutCurTE(LAYOUT_REC* page) {
    return page ? static_cast<TE_RECORD*>(curOf(page, page->curTE)) : nullptr;
}
GE_RECORD* LayoutCurGE(LAYOUT_REC* page) {
    return page ? static_cast<GE_RECORD*>(curOf(page, page->curGE)) : nullptr;
}
void LayoutSetCurTE(LAYOUT_REC* page, TE_RECORD* te) { page->curTE = curValue(page, te); }
void LayoutSetCurGE(LAYOUT_REC* page, GE_RECORD* ge) { page->curGE = curValue(page, ge); }
