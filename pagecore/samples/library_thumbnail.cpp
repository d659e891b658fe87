/*
 * Packs a thumbnail's pixels behind a fixed header and finds them again in a stored block. Writing
 * and reading share one size check, so what the writer accepts the reader accepts too. The view
 * that reading returns points into the caller's block, which must outlive it.
 */
#include "samples/library_thumbnail.h"

#include <string.h>

namespace {

bool validSize(int32_t width, int32_t height, uint64_t* bytes) {
    // Tested before the product, where a negative size would turn into a huge unsigned factor.
    if (width < 1 || height < 1) return false;
    *bytes = sizeof(LibraryThumbnailHeader) + uint64_t(width) * uint64_t(height) * 4u;
    // The 64-bit sum cannot wrap for these arguments, and this limit keeps it within the header's
    // int32_t totalSize.
    return *bytes <= 0x7FFFFFFFu;
}

}  // namespace

size_t LibraryThumbnailBlockSize(int32_t width, int32_t height) {
    uint64_t bytes = 0;
    return validSize(width, height, &bytes) ? size_t(bytes) : 0;
}

size_t LibraryThumbnailWrite(const void* pixels, int32_t width, int32_t height, int32_t pitch, void* out,
                             size_t capacity) {
    uint64_t bytes = 0;
    if (!pixels || !out || !validSize(width, height, &bytes) || bytes > capacity) return 0;
    // A negative pitch is accepted, with pixels pointing at the first row to write.
    if (pitch < width * 4 && pitch > -width * 4) return 0;
    LibraryThumbnailHeader h{LIBRARY_THUMBNAIL_MAGIC1, LIBRARY_THUMBNAIL_MAGIC2, LIBRARY_THUMBNAIL_VERSION,
                             width, height, int32_t(bytes)};
    auto* o = static_cast<uint8_t*>(out);
    memcpy(o, &h, sizeof h);
    const auto* src = static_cast<const uint8_t*>(pixels);
    const size_t row = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        memcpy(o + sizeof h + size_t(y) * row, src + intptr_t(y) * pitch, row);
    return size_t(bytes);
}

int LibraryThumbnailRead(const void* block, size_t size, int32_t currentWidth, int32_t currentHeight,
                         LibraryThumbnailView* view) {
    if (!block || !view) return 0;
    const auto* b = static_cast<const uint8_t*>(block);
    if (size >= sizeof(LibraryThumbnailHeader)) {
        LibraryThumbnailHeader h;
        // Copied out because the block need not be aligned for the header.
        memcpy(&h, b, sizeof h);
        if (h.magic1 == LIBRARY_THUMBNAIL_MAGIC1 && h.magic2 == LIBRARY_THUMBNAIL_MAGIC2) {
            uint64_t bytes = 0;
            // With both magics present, a bad size ends the read; the bare sizes are not tried.
            if (!validSize(h.width, h.height, &bytes) || bytes > size) return 0;
            *view = {b + sizeof h, h.width, h.height, h.width * 4};
            return 1;
        }
    }
    struct Known { int32_t w, h; };
    const Known known[] = {{currentWidth, currentHeight}, {136, 108}, {136, 102}};
    for (const Known& k : known) {
        uint64_t bytes = 0;
        if (!validSize(k.w, k.h, &bytes)) continue;
        // For example, 58752 bytes match 136 x 108 and 55488 match 136 x 102.
        if (bytes - sizeof(LibraryThumbnailHeader) == size) {
            *view = {b, k.w, k.h, k.w * 4};
            return 1;
        }
    }
    return 0;
}
