// Fuzz target of the stored library thumbnail reader: whatever the block, a
// view it gives lies inside the block.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "samples/library_thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LibraryThumbnailView v{};
    if (!LibraryThumbnailRead(data, size, 136, 102, &v)) return 0;
    const uint64_t bytes = uint64_t(v.pitch) * uint64_t(v.height);
    if (v.width < 1 || v.height < 1 || v.pitch < v.width * 4 || v.pixels < data ||
        uint64_t(v.pixels - data) + bytes > size)
        abort();
    volatile uint8_t sum = 0;
    for (uint64_t i = 0; i < bytes; ++i) sum = uint8_t(sum + v.pixels[i]);
    return 0;
}
