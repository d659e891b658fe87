// The DIB-section form of ByteMap: a section of the given depth selected into a
// memory DC compatible with the screen.
#include <windows.h>

#include <vector>

#include "bytemap.h"

namespace glyphworks {

namespace {

// Backs a ByteMap with GDI memory. CreateDib makes a memory DC, selects a DIB section into it and
// records the handles, pixel pointer and size in the map; ReleaseDib undoes this. Both are reached
// through the kDib table, which InstallDibByteMaps registers. If the DC or section cannot be made,
// the map's fields stay as they were.
bool CreateDib(ByteMap& m, int32_t width, int32_t height, int32_t bitsPerPixel, int32_t usage) {
    // BITMAPINFO declares a single colour entry, so room for all 256 is allocated behind the
    // header.
    std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = 40;
    bi->bmiHeader.biWidth = width;
    bi->bmiHeader.biHeight = height;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    bi->bmiHeader.biCompression = BI_RGB;
    bi->bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height);
    for (int i = 0; i < 256; ++i) {
        RGBQUAD& q = bi->bmiColors[i];
        q.rgbRed = q.rgbGreen = q.rgbBlue = static_cast<BYTE>(i);
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc) return false;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, bi, static_cast<UINT>(usage), &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib) DeleteObject(dib);
        DeleteDC(dc);
        return false;
    }
    DIBSECTION ds{};
    GetObjectA(dib, sizeof ds, &ds);
    m.dc = dc;
    m.dib = dib;
    m.previousBitmap = SelectObject(dc, dib);
    m.dibBits = static_cast<uint8_t*>(bits);
    m.width = width;
    m.height = height;
    // If the section reports no image size, the padded row length counts: 10 by 5 pixels at 8 bits
    // give 12 x 5 = 60 bytes.
    m.byteSize = ds.dsBmih.biSizeImage ? ds.dsBmih.biSizeImage
                                       : static_cast<size_t>(ds.dsBm.bmWidthBytes) * static_cast<size_t>(height);
    return true;
}

void ReleaseDib(ByteMap& m) {
    // A bitmap still selected into a DC cannot be deleted, so the previous one goes back first.
    if (m.dc && m.previousBitmap) SelectObject(static_cast<HDC>(m.dc), static_cast<HGDIOBJ>(m.previousBitmap));
    if (m.dib) DeleteObject(static_cast<HGDIOBJ>(m.dib));
    if (m.dc) DeleteDC(static_cast<HDC>(m.dc));
}

const ByteMapPlatform kDib = {&CreateDib, &ReleaseDib};

}  // namespace

void InstallDibByteMaps() { SetByteMapPlatform(&kDib); }

}  // namespace glyphworks
