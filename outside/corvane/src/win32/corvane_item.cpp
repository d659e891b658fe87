// An image stored in a scrap-book item as a packed DIB.
#include <windows.h>

#include <cstring>

#include "corvane_item.h"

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
    for (int32_t y = 0; y < info.height; ++y)
        std::memcpy(p + sizeof h + size_t(info.height - 1 - y) * row, info.base + ptrdiff_t(y) * info.stride, row);
    GlobalUnlock(block);
    WrenImageUnlock(&info);
    if (!SB_ItemSetBlock(item, SB_SLOT_IMAGE, block)) {
        GlobalFree(block);
        return 0;
    }
    return 1;
}
