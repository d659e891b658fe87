// The layer compositor against a blend done by hand.
#include <gtest/gtest.h>

#include <vector>

#include "corvane_compositor.h"
#include "wrenmix_blend.h"

namespace {

// Multiplying by a large odd constant, with unsigned wrap-around, scatters colour and alpha over
// the pixels. The result depends only on position and seed, so layers differ from each other but
// not from run to run.
WrenImage* pattern(int w, int h, uint32_t seed) {
    WrenImage* im = WrenImageCreate(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = (x * 73 + y * 151 + seed * 977) * 2654435761u;
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride)[x] = v;
        }
    return im;
}

// Walks rows by stride and takes width pixels from each, so row padding never enters a comparison.
std::vector<uint32_t> pixelsOf(const WrenImage* im) {
    std::vector<uint32_t> out;
    for (int y = 0; y < im->height; ++y)
        for (int x = 0; x < im->width; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) +
                                                            ptrdiff_t(y) * im->stride)[x]);
    return out;
}

}  // namespace

TEST(CorvaneCompositor, ComposesBackdropBelowWorkAndAbove) {
    WrenImage* backdropSource = pattern(8, 6, 1);
    WrenImage* backdrop = CorvanePrepareBackdrop(backdropSource, 16, 12);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->width, 16);
    WrenImage* below = pattern(16, 12, 2);
    WrenImage* work = pattern(16, 12, 3);
    WrenImage* above = pattern(16, 12, 4);
    WrenImage* background = WrenImageCreate(16, 12, 1);
    struct Case {
        const char* what;
        const WrenImage *backdrop, *below, *above;
        int32_t opacity, visible;
    } cases[] = {
        {"everything", backdrop, below, above, 200, 1},
        {"hidden work", backdrop, below, above, 200, 0},
        {"no backdrop: transparency", nullptr, below, above, 255, 1},
        {"work alone", nullptr, nullptr, nullptr, 90, 1},
    };
    for (const Case& c : cases) {
        CorvaneCompositor* comp = CorvaneCompositorCreate(c.above, work, c.below, background, c.backdrop, c.opacity, c.visible);
        ASSERT_NE(comp, nullptr);
        EXPECT_EQ(CorvaneCompositorCompose(comp), background) << c.what;
        // The expected image is built in the compositor's order: backdrop copied, below at full
        // strength, work at the case's opacity if visible, above at full strength. Blending over
        // is order-dependent, so a swapped layer shows up as a difference.
        WrenImage* want = WrenImageCreate(16, 12, 1);
        if (c.backdrop) WrenImageCopy(want, c.backdrop);
        WrenImageBlendOver(c.below, want, 255);
        if (c.visible) WrenImageBlendOver(work, want, c.opacity);
        WrenImageBlendOver(c.above, want, 255);
        EXPECT_EQ(pixelsOf(background), pixelsOf(want)) << c.what;
        WrenImageFree(want);
        CorvaneCompositorFree(comp);
    }

    // Only what is marked is composed again.
    CorvaneCompositor* comp = CorvaneCompositorCreate(above, work, below, background, backdrop, 255, 1);
    // The first composition uses up the initially pending area, so afterwards only the marked
    // rectangle is due.
    CorvaneCompositorCompose(comp);
    const std::vector<uint32_t> before = pixelsOf(background);
    // Both layers change everywhere but only a small part is marked: a pixel composed without a
    // mark would give itself away.
    WrenImageClear(work);
    WrenImageClear(above);
    // Left, top, right, bottom, with the last two exclusive: columns 2 to 4 of row 3, three
    // pixels.
    const int32_t r[4] = {2, 3, 5, 4};
    CorvaneCompositorMark(comp, r);
    CorvaneCompositorCompose(comp);
    const std::vector<uint32_t> after = pixelsOf(background);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 5 && y == 3;
            EXPECT_EQ(after[y * 16 + x] != before[y * 16 + x], inside) << x << "," << y;
        }
    // The background still comes back when there is no work to do.
    EXPECT_EQ(CorvaneCompositorCompose(comp), background) << "nothing marked: nothing composed";
    EXPECT_EQ(pixelsOf(background), after);
    CorvaneCompositorFree(comp);
    EXPECT_EQ(CorvaneCompositorCompose(nullptr), nullptr);
    // The compositor does not own its layers or the background; they outlive it and are freed
    // here.
    for (WrenImage* im : {backdropSource, backdrop, below, work, above, background}) WrenImageFree(im);
}
