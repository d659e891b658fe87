// The animation hand-off: objects rendered one by one and cropped from the
// frame image, read back through the animation library's parser; the hand-off
// to the host only when the page changed, and never half made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cg_engine.h"
#include "edit/animation_export.h"
#include "edit/panel_tool_table.h"
#include "layout_ops.h"
#include "motionbank.h"
#include "render_fixture.h"
#include "wrenmix.h"

using namespace rendertest;

namespace {

struct Object {
    AnimationObjectRecord record;
    std::vector<uint32_t> pixels;
    bool hadPoints = false;
    std::string name() const { return std::string(record.name, strnlen(record.name, sizeof record.name)); }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * record.width + x]; }
};

int32_t collectObject(void* context, const AnimationObjectRecord* r, const uint32_t* px, const int32_t* points) {
    auto& out = *static_cast<std::vector<Object>*>(context);
    out.push_back(Object{*r, std::vector<uint32_t>(px, px + size_t(r->width) * r->height), points != nullptr});
    return 0;
}

std::vector<Object> parse(const void* data, int32_t size) {
    std::vector<Object> out;
    EXPECT_EQ(MotionParseData(data, size, nullptr, collectObject, &out), MOTION_OK);
    return out;
}

class AnimationExportTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        p->flags |= LF_BIT10;  // exact colours at the first and last rows
        p->xLayer = 0;
        page->work->renderOrigin[0] = page->work->renderOrigin[1] = 0;
        // The line of the fixture: no text yet; tab stops for the frame's width.
        te->txBase = 100;
        LayoutSetDefaultTabStops(p);
    }
    GE_RECORD* rect(int layer, int x, int y, int w, int h, int r, int g, int b, int kind = 1) {
        const int16_t keep = p->xLayer;
        p->xLayer = int16_t(layer);
        EXPECT_TRUE(LayoutAllocGEAfter(p, LayoutLastGEIndex(p)));
        GE_RECORD* ge = LayoutGetGEByIndex(p, LayoutLastGEIndex(p));
        ge->gPrimitive = uint8_t(kind);
        ge->gCode = 1;
        ge->gBevl = ge->gShdw = 0;
        ge->gBevlType = 0;
        ge->gCrsr[0] = int16_t(x);
        ge->gCrsr[1] = int16_t(y);
        ge->gSize[0] = int16_t(w);
        ge->gSize[1] = int16_t(h);
        for (int k = 3; k <= 5; ++k) LayoutSetColorRGB(p, ge, uint32_t(k), 2, r, g, b);
        p->xLayer = keep;
        return ge;
    }
    // The objects of layers first to last, through the hand-off's own callback.
    std::vector<Object> exportObjects(int first = 0, int last = 9, WrenImage* backdrop = nullptr) {
        MotionAnimation* a = MotionCreate(0, frameWidth, frameHeight);
        EXPECT_NE(a, nullptr);
        LayoutExportObjects(p, first, last, AnimationAddObject, backdrop, a);
        int32_t size = 0;
        const void* d = MotionGetData(a, &size);
        std::vector<Object> out = parse(d, size);
        MotionRelease(a);
        return out;
    }
};

// Flag 0: one object per graphic element and per line, cropped around it.
TEST_F(AnimationExportTest, EveryElementAndLineIsAnObject) {
    GE_RECORD* corner = rect(0, 0, 0, 20, 10, 255, 0, 0);
    GE_RECORD* other = rect(0, 60, 20, 16, 12, 0, 0, 255);
    p->GEIndex[0] = int16_t(LayoutLastGEIndex(p));  // the second rectangle is the layer's current one
    type("AB");
    const int16_t cornerId = corner->gID, otherId = other->gID;
    // The corner rectangle's drawn bounds, cut by the page.
    LayoutSetCurGE(p, corner);
    EngineRect bounds{};
    LayoutGetCurrentGEBounds(p, &bounds, BOUNDS_EXTENTS);
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    ASSERT_LE(bounds.left, 0);
    std::vector<Object> objects = exportObjects();
    ASSERT_EQ(objects.size(), 3u);
    const Object& a = objects[0];
    EXPECT_EQ(a.record.kind, 1);
    EXPECT_EQ(a.record.id, cornerId * 256);
    EXPECT_EQ(a.name(), "Rectangle");
    EXPECT_EQ(a.record.current, 0);
    // At the page's corner the crop starts at 0, 0 and still covers the whole bounds.
    EXPECT_EQ(a.record.x, 0);
    EXPECT_EQ(a.record.y, 0);
    EXPECT_EQ(a.record.width, bounds.right + 1);
    EXPECT_EQ(a.record.height, bounds.bottom + 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(a.at(x, y), 0xFFFF0000u) << x << "," << y;
    EXPECT_TRUE(a.hadPoints);
    EXPECT_GT(a.record.outlineCount, 0);
    EXPECT_LE(a.record.outlineCount, ANIMATION_OUTLINE_MAX);
    EXPECT_EQ(a.record.reference[0], 0);

    const Object& b = objects[1];
    EXPECT_EQ(b.record.id, otherId * 256);
    EXPECT_EQ(b.record.current, 1);
    // The crop holds the rectangle with a margin, and only it: no red of the first one.
    ASSERT_LT(b.record.x, 60);
    ASSERT_LT(b.record.y, 20);
    ASSERT_GE(b.record.x + b.record.width, 76);
    ASSERT_GE(b.record.y + b.record.height, 32);
    EXPECT_EQ(b.at(60 - b.record.x, 20 - b.record.y), 0xFF0000FFu);
    EXPECT_EQ(b.at(75 - b.record.x, 31 - b.record.y), 0xFF0000FFu);
    EXPECT_EQ(b.at(59 - b.record.x, 20 - b.record.y) >> 24, 0u);
    for (uint32_t v : b.pixels) ASSERT_EQ(red(v), 0);

    const Object& line = objects[2];
    EXPECT_EQ(line.record.id, te->txID * 256);
    EXPECT_EQ(line.name(), "AB");
    EXPECT_EQ(line.record.current, 1);
    EXPECT_EQ(line.record.path[0], 0);
    EXPECT_EQ(line.record.reference[0], 0);
}

TEST_F(AnimationExportTest, LinesAreNamedByTheirText) {
    const struct {
        std::vector<uint16_t> text;
        std::string name;
    } cases[] = {
        {{9, 9, 'H', 'i'}, "Hi"},                  // leading tabs dropped
        {{'a', 9, 'b'}, "a b"},                    // control codes as spaces
        {std::vector<uint16_t>(70, 'x'), std::string(32, 'x')},  // 63 bytes, then the record's 32
    };
    for (const auto& c : cases) {
        while (LayoutCountChars(p) > 0) LayoutDeleteChar(p, 0);
        int n = 0;
        for (uint16_t code : c.text) LayoutInsertChar(p, n++, code, 10, 0, 0);
        te->txFlags |= TX_DIRTY;
        LayoutUpdateCharWidths(p);
        std::vector<Object> objects = exportObjects();
        EXPECT_EQ(objects.size(), 1u) << c.name;
        if (objects.size() == 1) EXPECT_EQ(objects[0].name(), c.name);
    }
    // A line of tabs only has no name and is not handed over.
    while (LayoutCountChars(p) > 0) LayoutDeleteChar(p, 0);
    LayoutInsertChar(p, 0, 9, 10, 0, 0);
    EXPECT_TRUE(exportObjects().empty());
}

// Flag 2: one object per visible character, none for spaces.
TEST_F(AnimationExportTest, CharacterLayersHandOverEachCharacter) {
    p->aniFlags[0] = ANIMATE_CHARACTERS;
    rect(0, 250, 10, 10, 10, 0, 255, 0);
    type("A B");
    std::vector<Object> objects = exportObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].name(), "Rectangle");  // graphic elements stay objects of their own
    EXPECT_EQ(objects[1].name(), "A (65)");
    EXPECT_EQ(objects[1].record.id, te->txID * 256 + 0);
    EXPECT_EQ(objects[2].name(), "B (66)");
    EXPECT_EQ(objects[2].record.id, te->txID * 256 + 2);
    EXPECT_LT(objects[1].record.x + objects[1].record.width, objects[2].record.x + objects[2].record.width);
}

// Flag 1: the layer is one object; other layers keep theirs.
TEST_F(AnimationExportTest, LayerFlagMakesOneObjectOfTheLayer) {
    p->aniFlags[2] = ANIMATE_LAYER;
    rect(2, 10, 10, 10, 10, 255, 0, 0);
    rect(2, 40, 10, 10, 10, 0, 255, 0);
    rect(3, 80, 10, 10, 10, 0, 0, 255);
    std::vector<Object> objects = exportObjects(2, 3);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].name(), "Layer 3");
    EXPECT_EQ(objects[0].record.id, 0xFFF2);
    EXPECT_EQ(objects[0].record.width, frameWidth);
    EXPECT_EQ(red(objects[0].at(15, 15)), 255);
    EXPECT_EQ(green(objects[0].at(45, 15)), 255);
    EXPECT_EQ(objects[1].name(), "Rectangle");
    // An empty layer hands nothing over.
    p->aniFlags[4] = ANIMATE_LAYER;
    EXPECT_TRUE(exportObjects(4, 4).empty());
}

TEST_F(AnimationExportTest, LogoIsNamedByItsFile) {
    GE_RECORD* logo = rect(0, 10, 10, 30, 20, 200, 200, 200, 12);
    logo->gBevl = 3;  // something to see without the picture itself
    logo->gImgWord = uint16_t((logo->gImgWord & 0xFF00) | 3);
    const char* path = "C:\\logos\\CITY.lgo";
    VLSHeader* v = LayoutFindVLSRecord(p, 1, 3, 1, int(std::strlen(path)) + 1);
    ASSERT_NE(v, nullptr);
    std::strcpy(reinterpret_cast<char*>(v->data), path);
    std::vector<Object> objects = exportObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].name(), "Logo [CITY]");
    EXPECT_STREQ(objects[0].record.path, path);
}

TEST_F(AnimationExportTest, BackgroundOnlyWhenTheBackdropShows) {
    WrenImage* backdrop = WrenImageCreate(frameWidth, frameHeight, 1);
    ASSERT_NE(backdrop, nullptr);
    WrenImageFillPixel(backdrop, 0xFF102030u);
    rect(0, 10, 10, 10, 10, 255, 0, 0);
    // The default page: a transparent backdrop.
    LayoutResetToDefault(p, 0, 0);
    p->pXPIXELS = uint16_t(frameWidth);
    p->pYLINES = uint16_t(frameHeight);
    ASSERT_EQ(LayoutBackdropIsEmpty(p), 1);
    p->pFLAGS |= 1;
    EXPECT_TRUE(exportObjects(0, 9, backdrop).empty());
    // An opaque colour backdrop, shown.
    p->backDrop = 1;
    p->bkDropColor[0].x = p->bkDropColor[1].x = 0;
    std::vector<Object> objects = exportObjects(0, 9, backdrop);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].name(), "Background");
    EXPECT_EQ(objects[0].record.id, 0xFFFF);
    EXPECT_EQ(objects[0].record.width, frameWidth);
    EXPECT_EQ(objects[0].at(5, 5), 0xFF102030u);
    // Not with bit 0 of the page flags clear, nor with a clip backdrop.
    p->pFLAGS &= uint16_t(~1u);
    EXPECT_TRUE(exportObjects(0, 9, backdrop).empty());
    p->pFLAGS |= 1;
    p->backDrop = 2;
    EXPECT_TRUE(exportObjects(0, 9, backdrop).empty());
    WrenImageFree(backdrop);
}

TEST(AnimationRecord, NameAndPathAreCut) {
    const struct {
        size_t nameLength, pathLength;
        size_t nameKept, pathKept;
    } cases[] = {{5, 10, 5, 10}, {31, 259, 31, 259}, {32, 260, 32, 259}, {40, 600, 32, 259}};
    for (const auto& c : cases) {
        AnimationObjectRecord r;
        std::memset(&r, 0x55, sizeof r);
        const std::string name(c.nameLength, 'n'), path(c.pathLength, 'p');
        AnimationRecordNames(&r, name.c_str(), path.c_str());
        EXPECT_EQ(strnlen(r.name, sizeof r.name), c.nameKept) << c.nameLength;
        EXPECT_EQ(strnlen(r.path, sizeof r.path), c.pathKept) << c.pathLength;
        EXPECT_EQ(r.path[sizeof r.path - 1], 0);
        EXPECT_EQ(r.reserved, 0x55555555);  // nothing written past the two fields
    }
}

// ---- the hand-off ----

struct Notified {
    int calls = 0;
    std::vector<Object> objects;
};
Notified& notified() {
    static Notified n;
    return n;
}
intptr_t onNotify(int32_t code, void* value, int32_t size) {
    if (code != CG_NOTIFY_ANIMATION) return 0;
    ++notified().calls;
    notified().objects = parse(value, size);
    return 1;
}

class AnimationHandOffTest : public AnimationExportTest {
protected:
    void SetUp() override {
        AnimationExportTest::SetUp();
        notified() = Notified{};
        CgSetHostCallbacks(nullptr, 0, onNotify, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        savedHooks = AnimationHooks();
    }
    void TearDown() override {
        AnimationHooks() = savedHooks;
        CgSetHostCallbacks(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        AnimationExportTest::TearDown();
    }
    AnimationPageHooks savedHooks{};
};

TEST_F(AnimationHandOffTest, OnlyAChangedPageIsHandedOverUnlessForced) {
    rect(0, 10, 10, 10, 10, 255, 0, 0);
    const uint32_t before = p->renderCRC;
    EXPECT_EQ(AnimationUpdateFromLayout(p, 0), 1);
    EXPECT_EQ(notified().calls, 1);
    ASSERT_EQ(notified().objects.size(), 1u);
    EXPECT_EQ(notified().objects[0].name(), "Rectangle");
    EXPECT_EQ(uint32_t(p->renderCRC), LayoutComputeCRC(p));
    EXPECT_NE(uint32_t(p->renderCRC), before);
    // The frame image of the page is its own: the copy rendered into another.
    EXPECT_EQ(LayoutGetFrameImage(p), frame);
    EXPECT_EQ(AnimationUpdateFromLayout(p, 0), 0);
    EXPECT_EQ(notified().calls, 1);
    EXPECT_EQ(AnimationUpdateFromLayout(p, 1), 1);
    EXPECT_EQ(notified().calls, 2);
    // A change hands it over again, with the change.
    rect(0, 40, 10, 10, 10, 0, 255, 0);
    EXPECT_EQ(AnimationUpdateFromLayout(p, 0), 1);
    EXPECT_EQ(notified().calls, 3);
    EXPECT_EQ(notified().objects.size(), 2u);
    EXPECT_EQ(uint32_t(p->renderCRC), LayoutComputeCRC(p));
}

TEST_F(AnimationHandOffTest, NothingIsNotifiedWithoutAPageCopy) {
    rect(0, 10, 10, 10, 10, 255, 0, 0);
    const uint32_t before = p->renderCRC;
    CgMemFailAtLeast(sizeof(LAYOUT_REC));  // the page copy
    EXPECT_EQ(AnimationUpdateFromLayout(p, 1), 0);
    CgMemFailAtLeast(0);
    AnimationHooks().clonePage = [](LAYOUT_REC*) -> LAYOUT_REC* { return nullptr; };
    EXPECT_EQ(AnimationUpdateFromLayout(p, 1), 0);
    EXPECT_EQ(notified().calls, 0);
    EXPECT_EQ(uint32_t(p->renderCRC), before);
}

TEST_F(AnimationHandOffTest, APageTooLargeForAnAnimationNotifiesNothing) {
    rect(0, 10, 10, 10, 10, 255, 0, 0);
    p->pXPIXELS = 0;  // neither a frame image nor an animation of this size
    EXPECT_EQ(AnimationUpdateFromLayout(p, 1), 0);
    EXPECT_EQ(notified().calls, 0);
}

TEST(PanelToolTable, EntriesByKind) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{1, "Rectangle"}, {12, "Logo"}, {12 | 0x40, "Logo"}, {13, "Text in a Box"}, {0, "Rectangle"},
                 {15, "Rectangle"}};
    for (const auto& c : cases) EXPECT_STREQ(PanelFindControlEntry(c.code)->name, c.name) << c.code;
    EXPECT_EQ(PanelFindControlEntry(10)->toolCode, 10);
}

}  // namespace
