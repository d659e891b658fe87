/*
 * Gives a ByteMap zeroed heap memory or, for a positive depth, passes the work to the table set by
 * SetByteMapPlatform; without that table such a request fails.
 */
#include "bytemap.h"

#include <limits>
#include <new>

namespace glyphworks {

namespace {
const ByteMapPlatform* g_platform = nullptr;
}

void SetByteMapPlatform(const ByteMapPlatform* platform) { g_platform = platform; }

void ByteMap::Release() {
    delete[] heapBits;
    heapBits = nullptr;
    // Runs before the handles are cleared, because the platform gets them through the map.
    if (dib && g_platform) g_platform->release(*this);
    dib = previousBitmap = dc = nullptr;
    dibBits = nullptr;
    width = height = 0;
    byteSize = 0;
}

bool ByteMap::Create(int32_t w, int32_t h, int32_t bitsPerPixel, int32_t usage) {
    Release();
    if (w <= 0 || h <= 0) return false;
    if (bitsPerPixel > 0) return g_platform && g_platform->create(*this, w, h, bitsPerPixel, usage);
    if (bitsPerPixel != -1 && bitsPerPixel != 0) return false;
    const size_t per = bitsPerPixel == 0 ? 4 : 1;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Dividing the limit keeps the check itself from overflowing, as n * per could.
    if (n > std::numeric_limits<size_t>::max() / per) return false;
    heapBits = new (std::nothrow) uint8_t[n * per]();
    if (!heapBits) return false;
    byteSize = n * per;
    return true;
}

}  // namespace glyphworks
