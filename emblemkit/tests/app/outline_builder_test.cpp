// The outline of a selection mask: interior rings, borders and stripe patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outline_builder.h"

namespace {

// A mask drawn as text: '#' selected, '.' not.
struct Mask {
    int32_t w, h;
    std::vector<uint8_t> bytes;
    explicit Mask(std::vector<std::string> rows) : w(int32_t(rows[0].size())), h(int32_t(rows.size())) {
        for (const auto& r : rows)
            for (char c : r) bytes.push_back(c == '#' ? 255 : 0);
    }
    std::vector<std::string> outline(OutlineEdges e) const {
        const auto on = BuildOutlinePixels(bytes.data(), w, h, w, e);
        std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (on[size_t(y * w + x)]) rows[size_t(y)][size_t(x)] = 'o';
        return rows;
    }
};

const OutlineEdges kNone{false, false, false, false};
const OutlineEdges kAll{true, true, true, true};

}  // namespace

TEST(OutlineBuilder, EmptyMaskHasNoOutline) {
    const Mask m({"....", "....", "...."});
    EXPECT_EQ(m.outline(kNone), (std::vector<std::string>{"....", "....", "...."}));
    EXPECT_EQ(m.outline(kAll), (std::vector<std::string>{"....", "....", "...."}));
    EXPECT_TRUE(BuildOutlinePixels(nullptr, 3, 3, 3, kNone).empty());
}

TEST(OutlineBuilder, OneInteriorPixelGivesARingOfEight) {
    const Mask m({".....", ".....", "..#..", ".....", "....."});
    EXPECT_EQ(m.outline(kNone), (std::vector<std::string>{".....", ".ooo.", ".o.o.", ".ooo.", "....."}));
}

TEST(OutlineBuilder, FullMaskOnTheImageBorderOutlinesTheBorder) {
    const Mask m({"####", "####", "####"});
    EXPECT_EQ(m.outline(kAll), (std::vector<std::string>{"oooo", "o..o", "oooo"}));
    // Not on the image's border: a full rectangle has no unselected pixel to mark.
    EXPECT_EQ(m.outline(kNone), (std::vector<std::string>{"....", "....", "...."}));
}

// Only the touched border is drawn on; the other sides take the pixels beside.
TEST(OutlineBuilder, SelectionReachingTheLeftBorder) {
    const Mask m({"......", "##....", "##....", "......"});
    EXPECT_EQ(m.outline({true, false, false, false}),
              (std::vector<std::string>{"ooo...", "o.o...", "o.o...", "ooo..."}));
}

// Beyond the first and last row the row itself stands in for the missing one.
TEST(OutlineBuilder, EdgeRowsAndColumnsUseTheirOwnRow) {
    const Mask m({"#...", "....", "...#"});
    EXPECT_EQ(m.outline(kNone), (std::vector<std::string>{".o..", "oooo", "..o."}));
}

TEST(OutlineBuilder, StripesMoveTwoPixelsPerPhaseAndReturnAfterFour) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(OutlinePatternWhite(0, x, y), (x + y) % 8 >= 4);
            EXPECT_EQ(OutlinePatternWhite(1, x, y), OutlinePatternWhite(0, (x + 6) % 8, y));
            EXPECT_EQ(OutlinePatternWhite(4, x, y), OutlinePatternWhite(0, x, y));
        }
}
