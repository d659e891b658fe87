// rastermill: the outside image-processing library, in the small part the colour
// picker borrows: a blit of 24-bit bottom-up rows bracketed by a start and an end call.
// The same source is built a second time as its lighter edition, rasterpad.
#include <windows.h>

#include <cstdint>

namespace {
uint32_t* g_word = nullptr;
LONG g_users = 0;
}  // namespace

extern "C" {

// Start: remembers the caller's word and counts the user; the result is not used.
__declspec(dllexport) int __cdecl IPFUNC2(uint32_t* word) {
    g_word = word;
    if (word) *word = 1;
    return InterlockedIncrement(&g_users);
}

// End of one user.
__declspec(dllexport) int __cdecl IPFUNC3() {
    LONG n = InterlockedDecrement(&g_users);
    if (n <= 0) {
        g_users = 0;
        g_word = nullptr;
    }
    return n;
}

// Draws width x height 24-bit rows (bottom-up, rows padded to 4 bytes) at x, y, the
// source part starting at (sx, sy) of sw x sh; the numbers are 16-bit values.
__declspec(dllexport) int __cdecl IPFUNC154(HDC dc, int x, int y, int width, int height, const void* rows, int sx,
                                            int sy, int sw, int sh) {
    int16_t w = int16_t(width), h = int16_t(height);
    int16_t srcW = int16_t(sw), srcH = int16_t(sh);
    if (!dc || !rows || w <= 0 || h <= 0) return 0;
    if (srcW <= 0) srcW = w;
    if (srcH <= 0) srcH = h;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = srcW;
    bi.bmiHeader.biHeight = srcH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    return SetDIBitsToDevice(dc, int16_t(x), int16_t(y), DWORD(w), DWORD(h), int16_t(sx), int16_t(sy), 0, UINT(srcH),
                             rows, &bi, DIB_RGB_COLORS);
}

}  // extern "C"
