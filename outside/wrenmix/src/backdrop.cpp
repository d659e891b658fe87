// The backdrop slots: each holds its own copy of the image it was given.
#include <cstring>

#include "wrenmix_backdrop.h"

namespace {
WrenImage* g_backdrops[WREN_BACKDROP_SLOTS] = {};
}

int32_t WrenSetBackdrop(int32_t slot, const WrenImage* image) {
    if (slot < 0 || slot >= WREN_BACKDROP_SLOTS) return 0;
    WrenImage* copy = nullptr;
    if (image) {
        // The copy is finished before the slot is touched, so a failed allocation returns 0 and
        // leaves the old backdrop in place.
        copy = WrenImageCreate(image->width, image->height, 32);
        if (!copy) return 0;
        for (int32_t y = 0; y < image->height; ++y)
            std::memcpy(reinterpret_cast<uint8_t*>(copy->pixels) + size_t(y) * size_t(copy->stride),
                        reinterpret_cast<const uint8_t*>(image->pixels) + size_t(y) * size_t(image->stride),
                        size_t(image->width) * 4);
    }
    // A null image arrives here with a null copy and so empties the slot. Pointers from
    // WrenBackdrop are borrowed: they last only until their slot is set again.
    WrenImageFree(g_backdrops[slot]);
    g_backdrops[slot] = copy;
    return 1;
}

const WrenImage* WrenBackdrop(int32_t slot) {
    return slot >= 0 && slot < WREN_BACKDROP_SLOTS ? g_backdrops[slot] : nullptr;
}
