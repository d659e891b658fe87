// The stored thumbnail of a library layout: a 24-byte header and 32-bit pixels,
// written when a layout is first previewed and read back on later previews.
// Older entries hold bare pixels of one of three known sizes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
struct LibraryThumbnailHeader {
    uint32_t magic1;     // LIBRARY_THUMBNAIL_MAGIC1
    uint32_t magic2;     // LIBRARY_THUMBNAIL_MAGIC2
    uint32_t version;    // LIBRARY_THUMBNAIL_VERSION
    int32_t width;       // pixels
    int32_t height;      // pixels
    int32_t totalSize;   // bytes of the whole block
};
#pragma pack(pop)
static_assert(sizeof(LibraryThumbnailHeader) == 24, "thumbnail header");
static_assert(offsetof(LibraryThumbnailHeader, width) == 12 && offsetof(LibraryThumbnailHeader, totalSize) == 20,
              "thumbnail header fields");

enum : uint32_t {
    LIBRARY_THUMBNAIL_MAGIC1 = 0x11223344u,
    LIBRARY_THUMBNAIL_MAGIC2 = 0x55667788u,
    LIBRARY_THUMBNAIL_VERSION = 1,
};

// Bytes of a block for width x height pixels; 0 when either is below 1 or the
// block would not fit a 32-bit size.
size_t LibraryThumbnailBlockSize(int32_t width, int32_t height);

// Writes the block for width x height pixels read with pitch bytes a row into
// out (capacity bytes). Returns the bytes written, 0 when the size is invalid
// or does not fit.
size_t LibraryThumbnailWrite(const void* pixels, int32_t width, int32_t height, int32_t pitch, void* out,
                             size_t capacity);

// The pixels a stored block shows.
struct LibraryThumbnailView {
    const uint8_t* pixels;
    int32_t width, height, pitch;  // pitch in bytes
};

// Reads a stored block of size bytes. A block with the magic is shown when its
// width and height are above 0 and its pixels lie inside the block; a bare
// block when it has exactly the current thumbnail's bytes, or one of the two
// legacy sizes (136 x 108, 136 x 102). 1 with *view set, else 0 (render anew).
int LibraryThumbnailRead(const void* block, size_t size, int32_t currentWidth, int32_t currentHeight,
                         LibraryThumbnailView* view);
