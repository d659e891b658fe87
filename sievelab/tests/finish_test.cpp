/*
 * Checks how FinishFilterResult merges a filter's output with its source in place: blend by
 * opacity, then by mask, then put back the protected channels. Each test builds two small
 * pictures, wraps them in a run with RunOf, changes the settings under test and reads the target
 * afterwards. The calls write into the target, so pictures are built afresh for each case. Row
 * padding is checked too, to show that writes stop at the width.
 */
#include "fixture.h"
#include "sievelab_internal.h"

using namespace sieve_test;

namespace {

// With all bits clear in the source and all set in the result, each output byte directly shows the
// share of the result that survived.
constexpr uint32_t kSrc = 0x00000000u, kDst = 0xFFFFFFFFu;

// A mask of one value, stored bottom-up (negative pitch) when asked.
struct Mask {
    std::vector<uint8_t> bytes;
    CorvanePlane plane{};
    Mask(int w, int h, uint8_t value, bool bottomUp) : bytes(size_t(w) * h, value) {
        plane.width = w;
        plane.height = h;
        plane.pitch = bottomUp ? -w : w;
        // Bottom-up, rows points at the last stored row and the pitch steps backwards: for 3 by 2,
        // row 0 starts at byte 3 and row 1 at byte 0.
        plane.rows = bottomUp ? bytes.data() + size_t(w) * (h - 1) : bytes.data();
    }
};

}  // namespace

TEST(FinishFilterResult, OpacityMaskAndChannelsInOrder) {
    struct Case {
        const char* what;
        int opacity;
        int mask;  // -1: none
        bool bottomUp;
        int affectRed, affectAlpha;
        int32_t flags;
        uint32_t want;
    };
    // The combined case shows the steps multiply: opacity 128 turns 255 into 128, mask 128 turns
    // that into 64 (0x40), and protected alpha returns to the source's 0.
    const Case cases[] = {
        {"opacity 255 keeps the result", 255, -1, false, 1, 1, FILTER_DONE, kDst},
        {"opacity 0 gives the source", 0, -1, false, 1, 1, FILTER_DONE, kSrc},
        {"opacity 128 halfway", 128, -1, false, 1, 1, FILTER_DONE, 0x80808080u},
        {"mask 0 gives the source", 255, 0, true, 1, 1, FILTER_DONE, kSrc},
        {"mask 255 keeps the result", 255, 255, true, 1, 1, FILTER_DONE, kDst},
        {"mask 128 halfway", 255, 128, true, 1, 1, FILTER_DONE, 0x80808080u},
        {"opacity then mask, alpha protected", 128, 128, false, 1, 0, FILTER_DONE, 0x00404040u},
        {"red protected", 255, -1, false, 0, 1, FILTER_DONE, 0xFF00FFFFu},
        {"flag 16 skips the opacity", 0, -1, false, 1, 1, FILTER_DONE | FILTER_NO_OPACITY, kDst},
        {"flag 4 skips the mask", 255, 0, false, 1, 1, FILTER_DONE | FILTER_NO_MASK, kDst},
        {"flag 8 skips the channels", 255, -1, false, 0, 0, FILTER_DONE | FILTER_NO_CHANNEL_RESTORE, kDst},
        {"31 skips all three", 0, 0, false, 0, 0, 31, kDst},
    };
    for (const Case& c : cases) {
        Picture src(5, 3, kSrc), dst(5, 3, kDst);
        FilterImage run = RunOf(src, dst);
        Mask m(5, 3, uint8_t(c.mask < 0 ? 0 : c.mask), c.bottomUp);
        run.opacity = c.opacity;
        run.mask = c.mask < 0 ? nullptr : &m.plane;
        run.affectRed = c.affectRed;
        run.affectAlpha = c.affectAlpha;
        FinishFilterResult(&run, c.flags);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(dst.at(x, y), c.want) << c.what << " at " << x << "," << y;
        EXPECT_TRUE(dst.padIntact()) << c.what;
    }
}

TEST(FinishFilterResult, ProtectedChannelsDoNotDependOnTheArea) {
    // The scratch plane is the images' common size, whatever the run's area says.
    for (int area : {0, 2, 100}) {
        // Alpha 7F and blue 56 must come from the source, red AB and green CD from the result,
        // hence 0x7FABCD56.
        Picture src(4, 3, 0x7F123456u), dst(4, 3, 0x01ABCDEFu);
        FilterImage run = RunOf(src, dst);
        run.areaWidth = run.areaHeight = area;
        run.affectAlpha = 0;
        run.affectBlue = 0;
        FinishFilterResult(&run, FILTER_DONE);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) ASSERT_EQ(dst.at(x, y), 0x7FABCD56u) << area << " " << x << "," << y;
    }
}

TEST(FinishFilterResult, MaskCoversOnlyItsOwnSize) {
    Picture src(6, 4, kSrc), dst(6, 4, kDst);
    FilterImage run = RunOf(src, dst);
    // Two rows: the first 0 (source), the second 255 (result), stored bottom-up.
    Mask m(3, 2, 0, true);
    // The first three bytes are row 1 of the bottom-up mask, so row 0 keeps the value 0.
    for (int x = 0; x < 3; ++x) m.bytes[size_t(x)] = 255;
    run.mask = &m.plane;
    FinishFilterResult(&run, FILTER_DONE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x < 3 && y < 2;
            const uint32_t want = inside && y == 0 ? kSrc : kDst;
            ASSERT_EQ(dst.at(x, y), want) << x << "," << y;
        }
    // Images of different sizes: only the common area.
    Picture narrow(3, 4, kSrc), wide(6, 4, kDst);
    FilterImage r2 = RunOf(narrow, wide);
    r2.opacity = 0;
    FinishFilterResult(&r2, FILTER_DONE);
    // Column 2 is the last one both images share; column 3 exists only in the target and keeps its
    // result even at opacity 0.
    EXPECT_EQ(wide.at(2, 3), kSrc);
    EXPECT_EQ(wide.at(3, 0), kDst);
    EXPECT_TRUE(wide.padIntact());
    FinishFilterResult(nullptr, FILTER_DONE);
    r2.source = nullptr;
    FinishFilterResult(&r2, FILTER_DONE);
}
