// Brush tips: the rasteriser's shapes, borders and soft edges, the guard on
// soft borders wider than the tip, the kept coverage, slot defaults and pictures,
// and the palette's and options list's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>

#include "brush_tip.h"
#include "paint_tool_tables.h"
#include "wrenmix.h"

namespace {

struct PlaneFree {
    void operator()(CorvanePlane* p) const { CorvanePlaneFree(p); }
};
using Plane = std::unique_ptr<CorvanePlane, PlaneFree>;
struct ImageFree {
    void operator()(WrenImage* p) const { WrenImageFree(p); }
};
using Image = std::unique_ptr<WrenImage, ImageFree>;

uint8_t at(const CorvanePlane* p, int x, int y) { return p->rows[ptrdiff_t(y) * p->pitch + x]; }

BrushSpec spec(double shape, double size, double softness, double angle = 0, double aspect = 1) {
    BrushSpec s{};
    s.shape = shape;
    s.size = size;
    s.softness = softness;
    s.angle = angle;
    s.aspect = aspect;
    s.spacing = 2;
    s.speed = 75;
    return s;
}

Plane coverage(const BrushSpec& s, bool soft, bool shortcut = true, int w = 64, int h = 64) {
    Plane p(CorvanePlaneCreate(w, h));
    BrushTipCoverage(p.get(), s, soft, shortcut);
    return p;
}

// Pixels of the centre row that are neither 0 nor 255, left of the centre.
int partialLeft(const CorvanePlane* p) {
    int n = 0;
    for (int x = 0; x <= p->width / 2; ++x) n += at(p, x, p->height / 2) > 0 && at(p, x, p->height / 2) < 255;
    return n;
}

}  // namespace

TEST(BrushTip, HardDiscHasItsDiameterAndAntialiasedBorder) {
    Plane p = coverage(spec(2, 10, 15), false);
    // The centre row: full inside, nothing beyond the radius, partial pixels at both ends.
    EXPECT_EQ(at(p.get(), 32, 32), 255);
    EXPECT_EQ(at(p.get(), 32 - 4, 32), 255);
    EXPECT_EQ(at(p.get(), 32 + 4, 32), 255);
    EXPECT_EQ(at(p.get(), 32 - 6, 32), 0);
    EXPECT_EQ(at(p.get(), 32 + 6, 32), 0);
    EXPECT_GT(at(p.get(), 32 - 5, 32), 0);
    EXPECT_LT(at(p.get(), 32 - 5, 32), 255);
    double area = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) area += at(p.get(), x, y) / 255.0;
    EXPECT_NEAR(area, 3.14159265 * 25, 2.0);
    EXPECT_EQ(at(p.get(), 0, 0), 0);
}

TEST(BrushTip, SoftnessHundredWidensTheBorderToFivePixels) {
    Plane hard = coverage(spec(2, 10, 100), false);
    Plane soft = coverage(spec(2, 10, 100), true);
    EXPECT_EQ(partialLeft(hard.get()), 1);
    EXPECT_EQ(partialLeft(soft.get()), 5);
    // The blur's box (as wide as the core disc) reaches past the disc at its
    // corners: the centre is the strongest pixel but not full.
    EXPECT_GT(at(soft.get(), 32, 32), 190);
    EXPECT_GE(at(soft.get(), 32, 32), at(soft.get(), 31, 32));
    const BrushTipGeometry g = BrushTipGeometryOf(spec(2, 10, 100), true);
    EXPECT_DOUBLE_EQ(g.b, 5);
    EXPECT_EQ(g.c, 5);
    EXPECT_DOUBLE_EQ(g.d, 5);
}

// aspect x softness of 200 or more made the soft border as wide as the tip: the
// diameter went to 0 or below and the blur grew without bound.
TEST(BrushTip, SoftBorderWiderThanTheTipIsLimited) {
    const BrushSpec s = spec(2, 20, 100, 0, 3);
    const BrushTipGeometry g = BrushTipGeometryOf(s, true);
    EXPECT_DOUBLE_EQ(g.b, 19);
    EXPECT_GE(g.d, 1);
    EXPECT_LE(g.c, 20);
    const auto start = std::chrono::steady_clock::now();
    Plane p = coverage(s, true);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 50);
    // The core is 41 x 1 pixels under a 19-pixel box: a faint bar, strongest in
    // the middle.
    int strongest = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) strongest = std::max<int>(strongest, at(p.get(), x, y));
    EXPECT_GT(at(p.get(), 32, 32), 0);
    EXPECT_EQ(at(p.get(), 32, 32), strongest);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(at(p.get(), x, y), 0) << x << "," << y;
    // Mirrored about the centre column (pixel 32): x and 64 - x.
    for (int y = 0; y < 64; ++y)
        for (int x = 1; x < 32; ++x) ASSERT_NEAR(at(p.get(), x, y), at(p.get(), 64 - x, y), 1) << x << "," << y;
    // Sizes of 1 or less get no soft border.
    EXPECT_EQ(BrushTipGeometryOf(spec(2, 1, 100), true).c, 1);
    EXPECT_DOUBLE_EQ(BrushTipGeometryOf(spec(2, 1, 100), true).d, 1);
}

// The corner shortcut only decides pixels whose samples all agree.
TEST(BrushTip, CornerShortcutGivesThePlainRasterisersPixels) {
    const struct {
        double shape, angle, aspect;
    } cases[] = {{2, 0, 1}, {2, 30, 2}, {1, 0, 1}, {1, 45, 1.5}, {-1, 0, 1}, {-1, 30, 1}, {3, 10, 1}};
    for (const auto& c : cases) {
        Plane fast = coverage(spec(c.shape, 20, 0, c.angle, c.aspect), false, true);
        Plane plain = coverage(spec(c.shape, 20, 0, c.angle, c.aspect), false, false);
        EXPECT_TRUE(CorvanePlanesEqual(fast.get(), plain.get())) << c.shape << " " << c.angle << " " << c.aspect;
    }
}

TEST(BrushTip, ShapesAndAngles) {
    // A square of side 10 at angle 0 covers its corners; the diamond does not.
    Plane square = coverage(spec(-1, 10, 0), false);
    Plane diamond = coverage(spec(1, 10, 0), false);
    EXPECT_EQ(at(square.get(), 32 - 4, 32 - 4), 255);
    EXPECT_EQ(at(diamond.get(), 32 - 4, 32 - 4), 0);
    EXPECT_EQ(at(diamond.get(), 32 - 4, 32), 255);
    // An ellipse of aspect 2 is twice as wide as high; turned 90 degrees, twice as high.
    auto extent = [](const CorvanePlane* p, bool across) {
        int n = 0;
        for (int i = 0; i < 64; ++i) n += (across ? at(p, i, 32) : at(p, 32, i)) > 127;
        return n;
    };
    Plane wide = coverage(spec(2, 10, 0, 0, 2), false);
    Plane tall = coverage(spec(2, 10, 0, 90, 2), false);
    EXPECT_NEAR(extent(wide.get(), true), 20, 1);
    EXPECT_NEAR(extent(wide.get(), false), 10, 1);
    EXPECT_NEAR(extent(tall.get(), true), 10, 1);
    EXPECT_NEAR(extent(tall.get(), false), 20, 1);
}

TEST(BrushTip, RenderLaysTheTipOverTheBackgroundAndKeepsIt) {
    BrushTipCacheClear();
    Image target(WrenImageCreate(40, 30, 1));
    const BrushSpec s = spec(2, 10, 50);
    const int before = BrushTipRenderCount();
    RenderBrushTip(target.get(), &s, 0xFFFFFF, true);
    EXPECT_EQ(WrenImagePixel(target.get(), 20, 15) & 0xFFFFFF, 0u) << "full brush is black";
    EXPECT_EQ(WrenImagePixel(target.get(), 0, 0) & 0xFFFFFF, 0xFFFFFFu);
    RenderBrushTip(target.get(), &s, 0xFFFFFF, true);
    EXPECT_EQ(BrushTipRenderCount(), before + 1) << "the same tip again comes from the cache";
    RenderBrushTip(target.get(), &s, 0xFFFFFF, false);
    EXPECT_EQ(BrushTipRenderCount(), before + 2) << "a hard tip is another tip";
    BrushSpec turned = s;
    turned.angle = 10;
    RenderBrushTip(target.get(), &turned, 0xFFFFFF, false);
    EXPECT_EQ(BrushTipRenderCount(), before + 3);
    // The background colour is 0x00BBGGRR: red in the low byte.
    RenderBrushTip(target.get(), &s, 0x0000FF, true);
    EXPECT_EQ(WrenImagePixel(target.get(), 0, 0) & 0xFFFFFF, 0xFF0000u);
    RenderBrushTip(nullptr, &s, 0, true);
    RenderBrushTip(target.get(), nullptr, 0, true);
}

TEST(BrushTip, SlotDefaults) {
    const struct {
        int slot;
        double shape, size, softness;
        int spacing, speed;
    } cases[] = {{0, 2, 5, 15, 2, 75},    {3, 2, 40, 15, 2, 100}, {5, 2, 10, 100, 20, 75}, {8, -1, 1, 15, 1, 75},
                 {10, -1, 20, 15, 2, 80}, {12, 1, 5, 15, 2, 75},  {15, 1, 40, 15, 2, 100}};
    for (const auto& c : cases) {
        const BrushSpec s = BrushSlotDefault(c.slot, 0.9375);
        EXPECT_EQ(s.shape, c.shape) << c.slot;
        EXPECT_EQ(s.size, c.size) << c.slot;
        EXPECT_EQ(s.softness, c.softness) << c.slot;
        EXPECT_EQ(s.spacing, c.spacing) << c.slot;
        EXPECT_EQ(s.speed, c.speed) << c.slot;
        EXPECT_EQ(s.angle, 0) << c.slot;
        EXPECT_EQ(s.aspect, 0.9375) << c.slot;
    }
}

TEST(BrushTip, SlotPicturesScaleLargeTipsAndMarkThem) {
    const uint8_t marker[35] = {1, 1, 1, 1, 1};  // the top row
    const struct {
        double size;
        int k;
    } scales[] = {{10, 1}, {22, 1}, {23, 2}, {44, 2}, {45, 3}, {64, 3}};
    for (const auto& c : scales) EXPECT_EQ(SlotPictureScale(c.size), c.k) << c.size;
    Image out(WrenImageCreate(24, 24, 1));
    EXPECT_FALSE(RenderSlotPicture(out.get(), spec(2, 1, 15), false, 1, marker, marker));
    ASSERT_TRUE(RenderSlotPicture(out.get(), spec(2, 40, 15), true, 1, marker, marker));
    EXPECT_EQ(WrenImagePixel(out.get(), 12, 12) & 0xFFFFFF, 0u);
    EXPECT_EQ(WrenImagePixel(out.get(), 0, 0) & 0xFFFFFF, 0xE0E0E0u) << "selected";
    EXPECT_EQ(WrenImagePixel(out.get(), 24 - 6, 24 - 8) >> 24, 0u) << "the marker's top row";
    EXPECT_EQ(WrenImagePixel(out.get(), 24 - 6, 24 - 7) >> 24, 255u);
    ASSERT_TRUE(RenderSlotPicture(out.get(), spec(2, 10, 15), false, 1, marker, marker));
    EXPECT_EQ(WrenImagePixel(out.get(), 24 - 6, 24 - 8) >> 24, 255u) << "no marker at k = 1";
}

TEST(PaletteTables, ButtonsToolsClassesAndGroups) {
    for (const PaletteButtonTool& p : kPaletteButtons) {
        EXPECT_EQ(PaletteToolOfButton(p.button), p.tool);
        EXPECT_EQ(PaletteButtonOfTool(p.tool), p.button);
    }
    EXPECT_EQ(PaletteButtonOfTool(30), 0);
    EXPECT_EQ(PaletteToolOfButton(1), -1);
    const struct {
        int tool, cls;
    } classes[] = {{33, 6}, {34, 7}, {35, 11}, {36, 15}, {38, 2}, {40, 4}, {70, 10},
                   {80, 8}, {81, 9}, {82, 12}, {83, 13}, {84, 14}, {39, 3}, {19, 3}};
    for (const auto& c : classes) EXPECT_EQ(PaintToolClass(c.tool), c.cls) << c.tool;
    EXPECT_EQ(PalettePressValue(82), 4);
    EXPECT_EQ(PalettePressValue(84), 4);
    EXPECT_EQ(PalettePressValue(19), 21);
    std::set<int> seen;
    for (const PaletteGroup& g : kPaletteGroups)
        for (int i = 0; i < g.count; ++i) {
            EXPECT_NE(PaletteToolOfButton(g.buttons[i]), -1) << g.buttons[i];
            EXPECT_TRUE(seen.insert(g.buttons[i]).second) << "in one group only: " << g.buttons[i];
            EXPECT_EQ(PaletteGroupOf(g.buttons[i]), &g);
        }
    EXPECT_EQ(PaletteGroupOf(30926), nullptr);
    PaletteGroupIterator it{PaletteGroupOf(30921), 0};
    int n = 1;
    while (it.Next()) ++n;
    EXPECT_EQ(n, 4);
    EXPECT_EQ(it.current(), 30931);
}

TEST(PaletteTables, ToolOptions) {
    EXPECT_EQ(ToolOptionsIndexOf(39), 0);
    EXPECT_EQ(ToolOptionsIndexOf(3), 10);
    EXPECT_EQ(kToolOptions[10].flags, 0x102u);
    EXPECT_EQ(kToolOptions[11].opacity, 70);
    EXPECT_EQ(ToolOptionsIndexOf(19), -1);
    for (const ToolOptionsEntry& e : kToolOptions) EXPECT_EQ(e.nameId, 8200 + 10 * int(&e - kToolOptions));
}
