// corvane: images on the clipboard as device-independent bitmaps. The block a
// clipboard hands over can come from any program: it is read only within its
// own size (CorvaneImageFromDib).
#include <windows.h>

#include <cstring>

#include "corvane_clipboard.h"

extern "C" {

int32_t CorvaneImageToClipboard(WrenImage* image, void* owner) {
    const size_t need = CorvaneImageToDib(image, nullptr, 0);
    if (!need) return 0;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, need);
    if (!memory) return 0;
    void* bytes = GlobalLock(memory);
    const bool written = bytes && CorvaneImageToDib(image, bytes, need) == need;
    GlobalUnlock(memory);
    if (!written || !OpenClipboard(static_cast<HWND>(owner))) {
        GlobalFree(memory);
        return 0;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_DIB, memory) != nullptr;
    CloseClipboard();
    if (!placed) GlobalFree(memory);
    return placed ? 1 : 0;
}

WrenImage* CorvaneImageFromClipboard(void* owner) {
    if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(static_cast<HWND>(owner))) return nullptr;
    WrenImage* image = nullptr;
    if (HANDLE memory = GetClipboardData(CF_DIB)) {
        const SIZE_T size = GlobalSize(memory);
        if (const void* bytes = size ? GlobalLock(memory) : nullptr) {
            image = CorvaneImageFromDib(bytes, size);
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return image;
}

}  // extern "C"
