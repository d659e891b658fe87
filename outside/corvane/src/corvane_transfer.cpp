// Library transfer blocks and image scaling.
#include "corvane_transfer.h"

#include <cstring>

#include "wrenmix_view.h"

static_assert(sizeof(CorvaneTransferHead) == 20, "transfer head");

extern "C" {

size_t CorvaneTransferBytes(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width >= CORVANE_TRANSFER_MOST_SIDE || height >= CORVANE_TRANSFER_MOST_SIDE)
        return 0;
    // The head plus tightly packed rows of four bytes per pixel: 3 x 2 gives 20 + 24 = 44.
    return sizeof(CorvaneTransferHead) + size_t(width) * 4 * size_t(height);
}

WrenImage* CorvaneImageFromTransfer(const void* block, size_t blockBytes) {
    if (!block || blockBytes < sizeof(CorvaneTransferHead)) return nullptr;
    CorvaneTransferHead h;
    // Copied out because the block need not be aligned for the head's fields.
    std::memcpy(&h, block, sizeof h);
    if (h.bytes < sizeof h || h.bytes > blockBytes) return nullptr;
    if (h.width <= 0 || h.height <= 0 || h.width >= CORVANE_TRANSFER_MOST_SIDE ||
        h.height >= CORVANE_TRANSFER_MOST_SIDE || h.bitsPerPixel != 32)
        return nullptr;
    if (int64_t(h.stride) < int64_t(h.width) * 4) return nullptr;
    // The last row needs only its pixels, not a full stride: 3 x 2 with stride 16 needs 20 + 16 +
    // 12 = 48 bytes. In 64 bits the sum cannot wrap before it is compared with h.bytes, which is
    // already known to fit the block.
    const uint64_t need = sizeof h + uint64_t(uint32_t(h.stride)) * uint64_t(h.height - 1) + uint64_t(h.width) * 4;
    if (need > h.bytes) return nullptr;
    WrenImage* image = WrenImageCreate(h.width, h.height, 1);
    if (!image) return nullptr;
    const auto* rows = static_cast<const uint8_t*>(block) + sizeof h;
    // Row by row, since the two strides may differ.
    for (int32_t y = 0; y < h.height; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride,
                    rows + size_t(y) * size_t(h.stride), size_t(h.width) * 4);
    return image;
}

int32_t CorvaneScaleImage(WrenImage* destination, const WrenImage* source) {
    if (!destination || !source || destination->width <= 0 || source->width <= 0) return 0;
    return WrenImageScale(destination, source) ? 1 : 0;
}

}  // extern "C"
