// An image stored in a scrap-book item as a packed DIB.
#include <windows.h>

#include <cstring>

#include "corvane_item.h"

// Returns 1 once the item has taken the block and 0 on any failure, with the lock and the memory
// given back either way.
extern "C" int32_t CorvaneItemSetImage(ScrapbookItem* item, const WrenImage* image) {
    if (!item || !image || image->width <= 0 || image->height <= 0 || !image->pixels) return 0;
    WrenLockInfo info{};
    if (!WrenImageLock(&info, const_cast<WrenImage*>(image), nullptr)) return 0;
    const size_t row = size_t(info.width) * 4;
    const size_t bytes = sizeof(BITMAPINFOHEADER) + row * size_t(info.height);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    auto* p = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (!p) {
        if (block) GlobalFree(block);
        WrenImageUnlock(&info);
        return 0;
    }
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = info.width;
    h.biHeight = info.height;  // bottom-up
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(row * size_t(info.height));
    std::memcpy(p, &h, sizeof h);
    // A positive biHeight puts the bottom row first, so source row y goes to slot height - 1 - y:
    // of 3 rows, row 0 lands 2 rows past the header.
    for (int32_t y = 0; y < info.height; ++y)
        std::memcpy(p + sizeof h + size_t(info.height - 1 - y) * row, info.base + ptrdiff_t(y) * info.stride, row);
    GlobalUnlock(block);
    WrenImageUnlock(&info);
    // Only a refused block is still this function's to free.
    if (!SB_ItemSetBlock(item, SB_SLOT_IMAGE, block)) {
        GlobalFree(block);
        return 0;
    }
    return 1;
}

extern "C" intptr_t CorvaneDropImage(void* window, const WrenImage* image, const char* name) {
    HWND target = static_cast<HWND>(window);
    // The window must belong to the calling thread, so the message below runs its procedure
    // directly, without waiting on another thread.
    if (!target || !IsWindow(target) || GetWindowThreadProcessId(target, nullptr) != GetCurrentThreadId()) return 0;
    static const UINT notify = RegisterWindowMessageA("SCRAPBOOK_NOTIFY");
    ScrapbookItem item{};
    item.kind = SB_KIND_IMAGE;
    item.window = uint32_t(reinterpret_cast<uintptr_t>(target));
    if (name) {
        std::strncpy(item.name, name, sizeof item.name - 1);
        item.name[sizeof item.name - 1] = 0;
    }
    if (!notify || !CorvaneItemSetImage(&item, image)) return 0;
    // The item lives on this stack and is released after the send, so the receiver can rely on it
    // only during the message.
    const LRESULT answer = SendMessageA(target, notify, 1, reinterpret_cast<LPARAM>(&item));
    SB_Free(&item);
    return answer;
}
