// The finishing step of every successful run: the result blended with the
// source by opacity and selection mask, then the protected channels restored.
#include <algorithm>
#include <iterator>

#include "corvane_plane.h"
#include "sievelab_internal.h"
#include "wrenmix.h"

namespace {

// Channels in restore order: red, green, blue, alpha (byte positions of the pixel).
struct ChannelFlag {
    int32_t FilterImage::*affect;
    int32_t channel;
};
constexpr ChannelFlag kChannels[] = {{&FilterImage::affectRed, 2},
                                     {&FilterImage::affectGreen, 1},
                                     {&FilterImage::affectBlue, 0},
                                     {&FilterImage::affectAlpha, 3}};

void RestoreChannels(const FilterImage* image) {
    if (std::none_of(std::begin(kChannels), std::end(kChannels), [&](const ChannelFlag& c) { return image->*c.affect == 0; }))
        return;
    // The scratch plane covers what the two images have in common.
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image->target, image->source)) return;
    const int32_t w = li.width, h = li.height;
    WrenImageUnlock(&li);
    CorvanePlane* plane = CorvanePlaneCreate(w, h);
    if (!plane) return;
    for (const ChannelFlag& c : kChannels) {
        if (image->*c.affect != 0) continue;
        if (CorvaneChannelToPlane(plane, image->source, c.channel))
            CorvanePlaneToChannel(image->target, plane, c.channel);
    }
    CorvanePlaneFree(plane);
}

}  // namespace

void BlendByMask(WrenImage* target, WrenImage* source, const CorvanePlane* mask) {
    if (!target || !source || !mask || !mask->rows) return;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, target, source)) return;
    // Bounded by the mask's own size as well as the images'.
    const int w = std::min(li.width, mask->width), h = std::min(li.height, mask->height);
    for (int y = 0; y < h; ++y) {
        auto* t = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
        auto* s = reinterpret_cast<const uint32_t*>(li.secondBase + ptrdiff_t(y) * li.secondStride);
        const uint8_t* m = mask->rows + ptrdiff_t(y) * mask->pitch;
        for (int x = 0; x < w; ++x) {
            if (m[x] == 255) continue;
            t[x] = m[x] == 0 ? s[x] : CorvaneMixPixels(s[x], t[x], m[x] / 255.0);
        }
    }
    WrenImageUnlock(&li);
}

void FinishFilterResult(FilterImage* image, int32_t flags) {
    if (!image) return;
    if (!(flags & FILTER_NO_OPACITY) && image->opacity < 255 && image->source && image->target)
        CorvaneMixImages(image->target, image->source, std::max(image->opacity, 0) / 255.0);
    if (!(flags & FILTER_NO_MASK) && image->mask && image->target && image->source)
        BlendByMask(image->target, image->source, image->mask);
    if (!(flags & FILTER_NO_CHANNEL_RESTORE) && image->target && image->source) RestoreChannels(image);
}
