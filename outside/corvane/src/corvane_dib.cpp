// corvane: device-independent bitmap blocks read into images and written from
// them. Every size a block's header states is checked in 64 bits against the
// block before a byte of it is read.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "corvane_clipboard.h"

namespace {

constexpr uint32_t kRgb = 0, kBitFields = 3;
constexpr int64_t kMaxSide = 65535, kMaxPixels = int64_t(1) << 27;

uint32_t u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// A colour mask: where it lies and how wide it is; a channel scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t top = 0;  // the largest value the mask holds
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        top = m >> shift;
    }
    // A mask of holes (bits not side by side) cannot be scaled simply.
    bool contiguous() const { return !mask || ((top + 1) & top) == 0; }
    uint8_t of(uint32_t px, uint8_t none) const {
        if (!mask) return none;
        return uint8_t((uint64_t((px & mask) >> shift) * 255 + top / 2) / top);
    }
};

}  // namespace

extern "C" {

WrenImage* CorvaneImageFromDib(const void* block, size_t size) {
    const auto* b = static_cast<const uint8_t*>(block);
    if (!b || size < 40) return nullptr;
    const uint32_t header = u32(b);
    if (header != 40 && header != 52 && header != 56 && header != 108 && header != 124) return nullptr;
    if (uint64_t(header) > size) return nullptr;
    int32_t width, height;
    std::memcpy(&width, b + 4, 4);
    std::memcpy(&height, b + 8, 4);
    const uint16_t planes = u16(b + 12), bits = u16(b + 14);
    const uint32_t compression = u32(b + 16), used = u32(b + 32);
    if (planes != 1 || width < 1 || height == 0 || height == INT32_MIN) return nullptr;
    const int64_t w = width, h = height < 0 ? -int64_t(height) : height;
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    if (compression != kRgb && !(compression == kBitFields && (bits == 16 || bits == 32))) return nullptr;

    // The colour masks: in the header from 52 bytes on, else three words after it.
    uint64_t offset = header;
    Channel red, green, blue, alpha;
    if (compression == kBitFields) {
        const uint8_t* masks = b + 40;
        if (header == 40) {
            if (offset + 12 > size) return nullptr;
            offset += 12;
        }
        red = Channel(u32(masks));
        green = Channel(u32(masks + 4));
        blue = Channel(u32(masks + 8));
        if (header >= 56) alpha = Channel(u32(masks + 12));
    } else if (bits == 16) {
        red = Channel(0x7C00), green = Channel(0x3E0), blue = Channel(0x1F);
    } else if (bits == 32) {
        red = Channel(0xFF0000), green = Channel(0xFF00), blue = Channel(0xFF), alpha = Channel(0xFF000000u);
    }
    for (const Channel* c : {&red, &green, &blue, &alpha})
        if (!c->contiguous()) return nullptr;

    // The palette: at most 2^bits entries for indexed pixels; any stated count
    // of entries before other pixels must lie in the block too.
    const uint64_t most = bits <= 8 ? uint64_t(1) << bits : 0;
    const uint64_t entries = bits <= 8 ? (used ? used : most) : used;
    if (bits <= 8 && entries > most) return nullptr;
    const uint64_t paletteAt = offset;
    offset += entries * 4;
    const uint64_t stride = (uint64_t(w) * bits + 31) / 32 * 4;
    if (offset > size || stride * uint64_t(h) > size - offset) return nullptr;

    WrenImage* image = WrenImageCreate(width, int32_t(h), 1);
    if (!image) return nullptr;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image, nullptr)) {
        WrenImageFree(image);
        return nullptr;
    }
    bool anyAlpha = false;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = b + offset + stride * uint64_t(height > 0 ? h - 1 - y : y);
        auto* out = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
        for (int64_t x = 0; x < w; ++x) {
            uint32_t px = 0;
            if (bits <= 8) {
                const uint64_t bit = uint64_t(x) * bits;
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                px = index < entries ? (u32(b + paletteAt + 4 * uint64_t(index)) & 0xFFFFFF) | 0xFF000000u
                                     : 0xFF000000u;
            } else if (bits == 24) {
                const uint8_t* p = row + 3 * x;
                px = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            } else {
                const uint32_t v = bits == 16 ? u16(row + 2 * x) : u32(row + 4 * x);
                const uint8_t a = alpha.of(v, 255);
                if (alpha.mask && a) anyAlpha = true;
                px = uint32_t(a) << 24 | uint32_t(red.of(v, 0)) << 16 | uint32_t(green.of(v, 0)) << 8 | blue.of(v, 0);
            }
            out[x] = px;
        }
    }
    // Many programs leave the fourth byte 0: then the picture is opaque.
    if (alpha.mask && !anyAlpha)
        for (int64_t y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
            for (int64_t x = 0; x < w; ++x) out[x] |= 0xFF000000u;
        }
    WrenImageUnlock(&li);
    return image;
}

size_t CorvaneImageToDib(WrenImage* image, void* out, size_t capacity) {
    if (!image) return 0;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image, nullptr)) return 0;
    const size_t rowBytes = size_t(li.width) * 4, need = 40 + rowBytes * size_t(li.height);
    if (out && capacity >= need) {
        auto* b = static_cast<uint8_t*>(out);
        std::memset(b, 0, 40);
        const uint32_t header = 40, imageBytes = uint32_t(rowBytes * size_t(li.height));
        const uint16_t planes = 1, bits = 32;
        std::memcpy(b, &header, 4);
        std::memcpy(b + 4, &li.width, 4);
        std::memcpy(b + 8, &li.height, 4);
        std::memcpy(b + 12, &planes, 2);
        std::memcpy(b + 14, &bits, 2);
        std::memcpy(b + 20, &imageBytes, 4);
        for (int32_t y = 0; y < li.height; ++y)
            std::memcpy(b + 40 + rowBytes * size_t(li.height - 1 - y), li.base + ptrdiff_t(y) * li.stride, rowBytes);
    }
    WrenImageUnlock(&li);
    return need;
}

}  // extern "C"
