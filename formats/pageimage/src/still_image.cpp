// The still page image file (type 200) of a rectangle of an image, coded in memory.
#include <cstring>

#include "page_image_file.h"

// A refusal leaves file empty and header untouched. The sums are taken in 64 bits so that a large
// x plus width cannot overflow and slip past the bounds check.
bool PageImageCodeStill(const ExportImage& image, int x, int y, int width, int height, std::vector<uint8_t>& file,
                        PageImageHeader* header, ColorCacheCoder* coder) {
    file.clear();
    if (!image.pixels || x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > image.width ||
        int64_t(y) + height > image.height || image.strideBytes < image.width * 4 || width > CODER_MAX_WIDTH ||
        height > 0xFFFF)
        return false;
    PageImageHeader h;
    std::memset(&h, 0, sizeof h);
    h.magic = PAGE_IMAGE_MAGIC;
    h.fileType = PAGE_IMAGE_STILL;
    h.xOrigin = int16_t(x);
    h.yOrigin = int16_t(y);
    h.width = int16_t(width);
    h.height = uint16_t(height);
    h.bandCount = -1;
    ColorCacheCoder own;
    ColorCacheCoder& c = coder ? *coder : own;
    // A lent coder may carry colours from earlier rows, while the reader starts each file with a
    // fresh cache.
    c.reset();
    file.assign(reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + sizeof h);
    c.out = &file;
    for (int r = y; r < y + height; ++r)
        c.codeRow(reinterpret_cast<const uint32_t*>(image.pixels + size_t(r) * size_t(image.strideBytes)) + x, width);
    // A lent coder can outlive this call, so it must not keep a pointer to the caller's vector.
    c.out = nullptr;
    if (header) *header = h;
    return true;
}
