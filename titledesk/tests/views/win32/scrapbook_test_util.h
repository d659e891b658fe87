// What the scrap-book drop and the page image import tests share: small images as
// packed DIBs and as files, a destination of 2 x 2 pixels in memory, and a source
// descriptor as the page engine makes one.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "koval32.h"

namespace sbtest {

const uint32_t kUntouched = 0x12345678;

// A 2 x 2 packed 32-bit DIB of one colour (0xRRGGBB) in a movable global block.
inline HGLOBAL MakeDib(uint32_t rgb) {
    const size_t size = sizeof(BITMAPINFOHEADER) + 16;
    HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<uint8_t*>(::GlobalLock(g));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 32;
    std::memcpy(p, &h, sizeof h);
    auto* px = reinterpret_cast<uint32_t*>(p + sizeof h);
    for (int i = 0; i < 4; ++i) px[i] = rgb | 0xFF000000u;
    ::GlobalUnlock(g);
    return g;
}

// The bytes of a 2 x 2 BMP file of one colour.
inline std::string BmpBytes(uint32_t rgb) {
    HGLOBAL dib = MakeDib(rgb);
    const size_t n = ::GlobalSize(dib);
    BITMAPFILEHEADER f{};
    f.bfType = 0x4D42;
    f.bfSize = DWORD(sizeof f + n);
    f.bfOffBits = DWORD(sizeof f + sizeof(BITMAPINFOHEADER));
    std::string bytes(reinterpret_cast<const char*>(&f), sizeof f);
    bytes.append(static_cast<const char*>(::GlobalLock(dib)), n);
    ::GlobalUnlock(dib);
    ::GlobalFree(dib);
    return bytes;
}

inline bool WriteBmp(const std::string& path, uint32_t rgb) {
    const std::string bytes = BmpBytes(rgb);
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    ::CloseHandle(f);
    return ok;
}

// A destination of 2 x 2 32-bit pixels in memory, first filled with kUntouched.
struct Target {
    uint32_t pixels[4];
    int32_t span[2] = {8, 2};
    ImageTargetRecord record;
    uint32_t pins[2];
    Target() {
        for (uint32_t& p : pixels) p = kUntouched;
        std::memset(&record, 0, sizeof record);
        record.form = KV_FORM_TAG;
        record.pixelFormat = 0x600;
        record.width = 2;
        record.rows = 2;
        record.bitsPerPixel = 32;
        pins[0] = record.rowAddress = kvPinPointer(pixels);
        pins[1] = record.rowSpan = kvPinPointer(span);
    }
    ~Target() {
        kvUnpinPointer(pins[0]);
        kvUnpinPointer(pins[1]);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    uint32_t colour() const { return pixels[0] == kUntouched ? kUntouched : pixels[0] & 0xFFFFFFu; }
};

// A source descriptor as the engine makes one: the name and the delivered flag set.
struct Source {
    ImageSourceRecord record;
    explicit Source(const char* name = "", uint32_t options = 0) {
        std::memset(&record, 0, sizeof record);
        record.form = KV_FORM_TAG;
        record.options = options;
        std::strncpy(record.path, name, sizeof record.path - 1);
        record.delivered = 1;
    }
};

}  // namespace sbtest
