// Fuzz target of the clipboard's DIB reader: any bytes as a CF_DIB block. The
// block is copied to an allocation of exactly its size, so a read past it is
// caught; a picture read must hold width x height pixels inside the limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "grab/clipboard_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    DibPicture pic;
    if (ClipboardDibRead(copy, size, &pic)) {
        if (pic.width <= 0 || pic.height <= 0 || pic.width >= DIB_MOST_SIDE || pic.height >= DIB_MOST_SIDE) __builtin_trap();
        if (pic.pixels.size() != size_t(pic.width) * size_t(pic.height)) __builtin_trap();
        // Written again at the engine's 24 bits, the picture must read back.
        const size_t bytes = ClipboardDibBytes(pic.width, pic.height);
        if (bytes) {
            auto* out = static_cast<uint8_t*>(std::malloc(bytes));
            const size_t used = ClipboardDibWrite(out, bytes, pic.pixels.data(), pic.width * 4, pic.width, pic.height,
                                                  0, 0, pic.width, pic.height);
            DibPicture again;
            if (!used || !ClipboardDibRead(out, used, &again)) __builtin_trap();
            std::free(out);
        }
    }
    std::free(copy);
    return 0;
}
