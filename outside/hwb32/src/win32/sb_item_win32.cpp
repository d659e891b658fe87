// The item's slots on x64: global blocks and the lent page address live in hostkit's
// handle table; the window and bitmap slots hold the handle's 32-bit value.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "hostkit.h"
#include "sb_book.h"
#include "sb_preview.h"

namespace sb {

// Copies the bytes into a movable global block and returns its handle-table value, which the
// caller then owns. Each failure frees what was already allocated, and 0 stands for no block.
uint32_t NewBlock(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return 0;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!g) return 0;
    void* p = GlobalLock(g);
    if (!p) {
        GlobalFree(g);
        return 0;
    }
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(g);
    uint32_t h = hkHandleRegister(g, SB_HANDLE_KIND_BLOCK, nullptr);
    if (!h) GlobalFree(g);
    return h;
}

HGLOBAL BlockOf(uint32_t handle) {
    return handle ? static_cast<HGLOBAL>(hkHandleResolve(handle, SB_HANDLE_KIND_BLOCK)) : nullptr;
}

// Copies the content out and leaves the block with its owner; out is untouched on failure. The
// length comes from GlobalSize, which may be larger than the size once requested.
bool BlockBytes(uint32_t handle, std::vector<uint8_t>& out) {
    HGLOBAL g = BlockOf(handle);
    if (!g) return false;
    const SIZE_T n = GlobalSize(g);
    const void* p = GlobalLock(g);
    if (!p) return false;
    out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    GlobalUnlock(g);
    return true;
}

void FreeBlock(uint32_t& handle) {
    if (HGLOBAL g = BlockOf(handle)) {
        // The handle leaves the table before the memory is freed, so it can never resolve to a
        // freed block.
        hkHandleRelease(handle);
        GlobalFree(g);
    }
    // Cleared even if the handle did not resolve, which makes a second call do nothing.
    handle = 0;
}

namespace {

// A 32-bit packed DIB of a bitmap.
bool bitmapDib(HBITMAP bitmap, std::vector<uint8_t>& out) {
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    // Top-down is the order PackDib32 expects; it turns the rows over itself.
    bi.bmiHeader.biHeight = -bm.bmHeight;  // rows top to bottom
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint8_t> rows(size_t(bm.bmWidth) * bm.bmHeight * 4);
    HDC dc = GetDC(nullptr);
    int got = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), rows.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // Fewer lines than asked for would leave part of the picture blank, so that counts as failure.
    if (got != bm.bmHeight) return false;
    out = PackDib32(rows.data(), bm.bmWidth, bm.bmHeight, ptrdiff_t(bm.bmWidth) * 4);
    return true;
}

// Only the low 32 bits of a window or GDI handle are significant.
void* handleOf(uint32_t value) { return reinterpret_cast<void*>(uintptr_t(value)); }

// Only these six offsets lead to a field. For another one the result is null, which the slot
// functions below report as failure.
uint32_t* slotAt(ScrapbookItem* item, int offset) {
    switch (offset) {
    case SB_SLOT_WINDOW: return &item->window;
    case SB_SLOT_PAGE_ADDRESS: return &item->pageAddress;
    case SB_SLOT_DATA: return &item->data;
    case SB_SLOT_IMAGE: return &item->image;
    case SB_SLOT_BITMAP: return &item->bitmap;
    case SB_SLOT_PREVIEW: return &item->preview;
    default: return nullptr;
    }
}

bool isBlockSlot(int offset) {
    return offset == SB_SLOT_DATA || offset == SB_SLOT_IMAGE || offset == SB_SLOT_PREVIEW;
}

}  // namespace

Blocks BlocksOfItem(const ScrapbookItem& item) {
    Blocks b;
    // The lent page is used only when the data slot yields no block, and its bytes are copied, so
    // the stored entry does not depend on the lender's memory.
    if (!BlockBytes(item.data, b.data) && item.pageSize > 0) {
        if (auto* page = static_cast<const uint8_t*>(hkHandleResolve(item.pageAddress, SB_HANDLE_KIND_ADDRESS))) {
            ScrapbookPageBlob head{20, 0, {item.pageSize, 0, 0}};
            b.data.resize(sizeof head + item.pageSize);
            std::memcpy(b.data.data(), &head, sizeof head);
            std::memcpy(b.data.data() + sizeof head, page, item.pageSize);
        }
    }
    BlockBytes(item.image, b.image);
    // An existing preview is kept as it is. Otherwise the image is the source, and the bitmap is
    // tried only when there is no image. If MakePreview fails, the preview stays empty and the
    // other blocks are still returned.
    if (!BlockBytes(item.preview, b.preview)) {
        std::vector<uint8_t> dib;
        if (!b.image.empty()) {
            MakePreview(b.image.data(), b.image.size(), SB_PREVIEW_WIDTH, SB_PREVIEW_HEIGHT, b.preview);
        } else if (bitmapDib(static_cast<HBITMAP>(handleOf(item.bitmap)), dib)) {
            MakePreview(dib.data(), dib.size(), SB_PREVIEW_WIDTH, SB_PREVIEW_HEIGHT, b.preview);
        }
    }
    return b;
}

void FillItem(ScrapbookItem& item, const Entry& e) {
    item.kind = e.kind;
    item.variant = e.variant;
    // Clearing the field first and copying at most its size less one leaves a terminator even
    // after a name that is too long.
    std::memset(item.name, 0, sizeof item.name);
    std::memcpy(item.name, e.name.data(), std::min(e.name.size(), sizeof item.name - 1));
    item.data = NewBlock(e.blocks.data);
    item.image = NewBlock(e.blocks.image);
    item.preview = NewBlock(e.blocks.preview);
}

}  // namespace sb

using namespace sb;

extern "C" {

// Frees the three blocks the item owns. The window, bitmap and page slots refer to things lent by
// the caller and are left alone.
void SB_Free(ScrapbookItem* item) {
    if (!item) return;
    FreeBlock(item->data);
    FreeBlock(item->image);
    FreeBlock(item->preview);
}

// Puts an object into a slot, or empties the slot when object is null. A global block becomes the
// item's own and is freed by SB_Free or by the next set; for a page address only the handle is
// managed, and the memory stays with the lender.
int SB_ItemSetBlock(ScrapbookItem* item, int offset, void* object) {
    uint32_t* slot = item ? slotAt(item, offset) : nullptr;
    if (!slot) return 0;
    if (offset == SB_SLOT_WINDOW || offset == SB_SLOT_BITMAP) {
        *slot = uint32_t(reinterpret_cast<uintptr_t>(object));
        return 1;
    }
    const uint32_t kind = isBlockSlot(offset) ? SB_HANDLE_KIND_BLOCK : SB_HANDLE_KIND_ADDRESS;
    // Setting the object a slot already holds must end here, because FreeBlock below would
    // otherwise free the very block being stored.
    if (object && *slot && hkHandleResolve(*slot, kind) == object) return 1;
    // The new handle is registered before the old one is given up, so a failed registration leaves
    // the slot as it was.
    uint32_t h = object ? hkHandleRegister(object, kind, nullptr) : 0;
    if (object && !h) return 0;
    if (isBlockSlot(offset)) {
        FreeBlock(*slot);
    } else if (*slot) {
        hkHandleRelease(*slot);
    }
    *slot = h;
    return 1;
}

// Lets the caller look at the object while the item keeps it. The const_cast is there because
// slotAt also serves functions that write; the slot is only read here.
void* SB_ItemGetBlock(const ScrapbookItem* item, int offset) {
    const uint32_t* slot = item ? slotAt(const_cast<ScrapbookItem*>(item), offset) : nullptr;
    if (!slot || !*slot) return nullptr;
    if (offset == SB_SLOT_WINDOW || offset == SB_SLOT_BITMAP) return handleOf(*slot);
    return hkHandleResolve(*slot, isBlockSlot(offset) ? SB_HANDLE_KIND_BLOCK : SB_HANDLE_KIND_ADDRESS);
}

// Moves the object out of the item. The handle is released but the memory is not, so the caller
// must free a global block taken this way. The slot is emptied even when its handle no longer
// resolves, and the result is then null.
void* SB_ItemTakeBlock(ScrapbookItem* item, int offset) {
    void* object = SB_ItemGetBlock(item, offset);
    uint32_t* slot = item ? slotAt(item, offset) : nullptr;
    if (!slot) return nullptr;
    if (*slot && offset != SB_SLOT_WINDOW && offset != SB_SLOT_BITMAP && object) hkHandleRelease(*slot);
    *slot = 0;
    return object;
}

}  // extern "C"
