// Global blocks and bitmaps for the handle forms of the conversion.
#include <windows.h>

#include <cstring>
#include <vector>

#include "../codec.h"
#include "koval32.h"

namespace {

// Copies the block out, so nothing later depends on the handle staying valid. GlobalSize gives 0
// for a handle it cannot size; that and a failed lock both return the argument error with bytes
// untouched. The size can be more than was asked for at allocation, so the copy may have extra
// bytes at its end.
int ReadBlock(void* block, std::vector<uint8_t>& bytes) {
    HGLOBAL g = static_cast<HGLOBAL>(block);
    SIZE_T size = GlobalSize(g);
    const void* p = size ? GlobalLock(g) : nullptr;
    if (!p) return KV_ERR_ARGUMENT;
    bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
    GlobalUnlock(g);
    return KV_OK;
}

int ReadBitmap(void* handle, kv::Pixels& out) {
    HBITMAP bitmap = static_cast<HBITMAP>(handle);
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return KV_ERR_ARGUMENT;
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    if (uint64_t(bm.bmWidth) * uint64_t(bm.bmHeight) > kv::kMaxPixels) return KV_ERR_FORMAT;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
    out.px.assign(size_t(bm.bmWidth) * size_t(bm.bmHeight), 0);
    HDC dc = GetDC(nullptr);
    int lines = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), out.px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (lines != bm.bmHeight) return KV_ERR_CORRUPT;
    // Device bitmaps carry no alpha: the pixels are opaque.
    if (bm.bmBitsPixel < 32)
        for (auto& p : out.px) p |= 0xFF000000u;
    return KV_OK;
}

// On success the caller owns the block; on failure it is freed here and *block stays as it was.
int PutBlock(const std::vector<uint8_t>& dib, void** block) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    void* p = g ? GlobalLock(g) : nullptr;
    if (!p) {
        if (g) GlobalFree(g);
        return KV_ERR_MEMORY;
    }
    std::memcpy(p, dib.data(), dib.size());
    GlobalUnlock(g);
    *block = g;
    return KV_OK;
}

int PutBitmap(const std::vector<uint8_t>& dib, void** bitmap) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // An 8-bit DIB with a colours-used count of 0 has all 256 entries, 1024 bytes, so after a
    // 40-byte header its pixels start at 1064.
    size_t table = h.biBitCount <= 8 ? size_t(h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) * 4 : 0;
    size_t offset = h.biSize + table;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b || !bits) return KV_ERR_MEMORY;
    std::memcpy(bits, dib.data() + offset, dib.size() - offset);
    GdiFlush();
    *bitmap = b;
    return KV_OK;
}

int PutDeviceBitmap(const std::vector<uint8_t>& dib, void** bitmap) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const BITMAPINFOHEADER& h = info->bmiHeader;
    HDC screen = GetDC(nullptr);
    // The pixels are taken from directly after the header, so the DIB must carry no colour table.
    // CBM_INIT has GDI convert them to the screen's format.
    HBITMAP b = CreateDIBitmap(screen, &h, CBM_INIT, dib.data() + h.biSize, info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (!b) return KV_ERR_MEMORY;
    *bitmap = b;
    return KV_OK;
}

// The static object's constructor fills the shared table during start-up; the functions must stand
// in the table's own order.
struct Install {
    Install() { kv::g_handles = {ReadBlock, ReadBitmap, PutBlock, PutBitmap, PutDeviceBitmap}; }
} g_install;

}  // namespace
