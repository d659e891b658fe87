// artpack: the splash and about bitmaps, handed out by resource id.
#include <windows.h>

namespace {
HINSTANCE g_self = nullptr;
}

extern "C" {

// The bitmap whose id is the low 16 bits of `id`, or null when the pack has none.
// The caller owns the bitmap.
HBITMAP WINAPI GetBitmap(int id) {
    return LoadBitmapA(g_self, MAKEINTRESOURCEA(id & 0xFFFF));
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = self;
        DisableThreadLibraryCalls(self);
    }
    return TRUE;
}

}  // extern "C"
