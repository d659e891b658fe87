// Video settings of the paint view: resolutions, aspects, square pixels, safe
// title, scan mode and the zoom arithmetic.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "paint_view_settings.h"

// With no texts at all the settings are NTSC, 720 by 486. The pixel aspect is 720 / 486 divided by
// 4 / 3, about 1.111, and dividing the width by it gives 648.
TEST(PaintViewSettings, DefaultsFollowTheScanMode) {
    PaintVideoSettings ntsc = PaintReadVideoSettings({});
    EXPECT_TRUE(ntsc.ntsc);
    EXPECT_EQ(ntsc.width, 720);
    EXPECT_EQ(ntsc.height, 486);
    EXPECT_NEAR(PaintPixelAspect(ntsc), 1.1111, 1e-4);
    EXPECT_EQ(PaintDisplayWidth(720, PaintPixelAspect(ntsc)), 648);
    // PAL in either text is enough, in any letter case. Its height of 576 gives 1.25 / (4 / 3) =
    // 0.9375.
    for (auto [config, prefs] : {std::pair<const char*, const char*>{"PAL", nullptr}, {"ntsc", "Pal"}}) {
        PaintSettingsTexts t{};
        t.configurationScanMode = config;
        t.preferencesScanMode = prefs;
        const PaintVideoSettings pal = PaintReadVideoSettings(t);
        EXPECT_FALSE(pal.ntsc) << config;
        EXPECT_EQ(pal.height, 576);
        EXPECT_DOUBLE_EQ(PaintPixelAspect(pal), 0.9375);
    }
    EXPECT_FALSE(PaintScanModeIsPal("nTsC", "NTSC"));
    // Case is ignored but the trailing space is not, and a text that is not NTSC counts as PAL.
    EXPECT_TRUE(PaintScanModeIsPal("NTSC ", "NTSC"));
}

// Texts that do not give a usable size keep the video defaults, so a document is
// never 0 or a negative number of pixels wide; aspect parts of 0 or less give 4:3.
TEST(PaintViewSettings, UnusableTextsGiveTheDefaults) {
    struct Case {
        const char* horz;
        const char* vert;
        const char* aspect;
        int32_t width, height;
        double r;
    } cases[] = {
        {"abc", "abc", "4:3", 720, 486, 720.0 / 486 / (4.0 / 3)},
        {"-720", "-486", "4:3", 720, 486, 720.0 / 486 / (4.0 / 3)},
        {"0", "0", "4:3", 720, 486, 720.0 / 486 / (4.0 / 3)},
        {"720x", "486 lines", "4:3", 720, 486, 720.0 / 486 / (4.0 / 3)},
        {"40000", "99999999999", "16:-9", 720, 486, 720.0 / 486 / (4.0 / 3)},
        {"720", "486", "0:9", 720, 486, 720.0 / 486 / (4.0 / 3)},
        {"720", "576", "16:9", 720, 576, 0.703125},
        {"640", "480", "16", 640, 480, 640.0 / 480 / (16.0 / 3)},  // the second part keeps its 3
        {" 352", "288", "x", 352, 288, 352.0 / 288 / (4.0 / 3)},
    };
    // Width, height and aspect fall back independently: the 16:-9 case loses all three, while 0:9
    // loses its aspect and keeps its size.
    for (const Case& c : cases) {
        PaintSettingsTexts t{};
        t.horzResolution = c.horz;
        t.vertResolution = c.vert;
        t.aspect = c.aspect;
        const PaintVideoSettings s = PaintReadVideoSettings(t);
        EXPECT_EQ(s.width, c.width) << c.horz;
        EXPECT_EQ(s.height, c.height) << c.vert;
        EXPECT_DOUBLE_EQ(PaintPixelAspect(s), c.r) << c.aspect;
        EXPECT_GT(PaintDisplayWidth(s.width, PaintPixelAspect(s)), 0);
    }
}

TEST(PaintViewSettings, SquarePixelsOnlyForOne) {
    // The text must be exactly 1; a leading 1, as in 10, is not enough.
    for (auto [text, square] : {std::pair<const char*, bool>{"1", true}, {"0", false}, {"10", false}, {nullptr, false}}) {
        PaintSettingsTexts t{};
        t.oneToOne = text;
        EXPECT_EQ(PaintReadVideoSettings(t).squarePixels, square) << (text ? text : "(none)");
    }
}

TEST(PaintViewSettings, SafeTitleUsesTheVideoResolution) {
    int32_t r[4];
    // The default edges are 10 and 90 percent, in the order left, top, right, bottom. Fractions
    // are dropped: 48.6 gives 48 and 437.4 gives 437.
    PaintSafeTitleRect(PaintReadVideoSettings({}), r);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{72, 48, 648, 437}));
    PaintSettingsTexts t{};
    // 5 and 95 percent of 720 are 36 and 684, and 20 percent of 486 is 97.2, cut to 97.
    t.safeTitleArea = "5,20, 95";  // the fourth keeps its default
    PaintSafeTitleRect(PaintReadVideoSettings(t), r);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{36, 97, 684, 437}));
    // r still holds 36 from the call before, so 72 shows that the default was written again.
    t.safeTitleArea = "junk";
    PaintSafeTitleRect(PaintReadVideoSettings(t), r);
    EXPECT_EQ(r[0], 72);
}

TEST(PaintViewSettings, ZoomScrollIsTruncatedAndNoneAtSizeToFit) {
    // The scroll is the difference of the two positions divided by the zoom: (150 - 100) / 2 = 25.
    EXPECT_EQ(PaintZoomScroll(100, 150, 2.0f), 25);
    EXPECT_EQ(PaintZoomScroll(100, 97, 2.0f), -1);  // -1.5 truncated toward zero
    // Zoom 0 means size to fit and answers 0 before any division.
    EXPECT_EQ(PaintZoomScroll(100, 150, 0.0f), 0);
    // 1 / 1e-30 is far beyond 32 bits, so the result is held at the largest value.
    EXPECT_EQ(PaintZoomScroll(0, 1, 1e-30f), INT32_MAX);
}

TEST(PaintViewSettings, ZoomStepsThroughTheTenLevels) {
    // A zoom that matches a level moves to its neighbour, and the end levels 5.0 and 0.125 stay
    // where they are.
    EXPECT_EQ(PaintZoomStep(1.0f, 1), 2.0f);
    EXPECT_EQ(PaintZoomStep(0.333f, -1), 0.25f);
    EXPECT_EQ(PaintZoomStep(0.4f, 1), 2.0f);  // not a level: from 100%
    EXPECT_EQ(PaintZoomStep(0.4f, -1), 0.667f);
    EXPECT_EQ(PaintZoomStep(5.0f, 1), 5.0f);
    EXPECT_EQ(PaintZoomStep(0.125f, -1), 0.125f);
}
