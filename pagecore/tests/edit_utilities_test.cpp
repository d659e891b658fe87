// Layer moves of the current elements, restacked box lines, redraws by draw
// style and numbered file names.
#include <gtest/gtest.h>

#include <string>

#include "edit_mode_switch.h"
#include "edit_utilities.h"
#include "editor_fixture.h"
#include "engine_util.h"
#include "edit/draw_style_users.h"

using namespace pagetest;

namespace {

class EditUtilities : public EditorTest {};

// Counts calls of the layer window hook. It keeps its value between tests, so the test using it
// sets it to 0 first.
int g_layerWindowTold = 0;

TEST_F(EditUtilities, CurrentLayerIsClampedAndTheSameLayerChangesNothing) {
    const EditModeSwitchHooks saved = EditModeSwitchHooksGet();
    EditModeSwitchHooksGet().refreshLayerWindows = [] { ++g_layerWindowTold; };
    g_layerWindowTold = 0;
    lines({"first", "second"});
    select(1);
    // The element is recognised by its id, which does not depend on the cell or layer it ends up
    // in.
    const int16_t id = LayoutCurTE(p)->txID;
    p->xLayer = 0;
    EditSetCurrentLayer(123, 0);
    EXPECT_EQ(p->xLayer, 0);
    EXPECT_EQ(g_layerWindowTold, 0) << "the current layer: nothing";
    // Layers run from 0 to 9, so 12 becomes 9; the -3 further down becomes 0.
    EditSetCurrentLayer(0, 12);
    EXPECT_EQ(p->xLayer, 9);
    ASSERT_NE(LayoutCurTE(p), nullptr);
    EXPECT_EQ(LayoutCurTE(p)->txID, id) << "the element went along";
    EXPECT_EQ(p->TEIndex[0], 0) << "the old layer's index stepped back";
    EXPECT_EQ(g_layerWindowTold, 1);
    // The last index is read for the layer in xLayer, so layer 0 has to be made current again
    // before counting.
    p->xLayer = 0;
    EXPECT_EQ(LayoutLastTEIndex(p), 0) << "one line left on layer 0";
    EditSetCurrentLayer(0, -3);
    EXPECT_EQ(p->xLayer, 0);
    EditModeSwitchHooksGet() = saved;
}

TEST_F(EditUtilities, TheCurrentGraphicMovesWithItsPick) {
    GE_RECORD* g = LayoutGetCurrentGE(p);
    ASSERT_NE(g, nullptr);
    // A kind and a size turn the layer's first graphic into one that can be moved and drawn.
    g->gPrimitive = 1;
    g->gCode = 2;
    g->gSize[0] = g->gSize[1] = 20;
    const int16_t id = g->gID;
    LayoutSetCurGE(p, g);
    p->xLayer = 0;
    EditSetCurrentLayerForGraphic(0, 4, 0);
    EXPECT_EQ(p->xLayer, 4);
    EXPECT_EQ(p->GEIndex[4], 0);
    GE_RECORD* moved = LayoutCurGE(p);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->gID, id);
    EXPECT_NE(moved->gImgWord & 0x8000u, 0u) << "the moved graphic is picked";
    EXPECT_FALSE(renders().empty()) << "and redrawn";
}

TEST_F(EditUtilities, RedrawsByStyleTakeTheCurrentFirst) {
    GE_RECORD* a = LayoutGetCurrentGE(p);
    ASSERT_NE(a, nullptr);
    a->gPrimitive = 1;
    a->gCode = 5;
    a->gSize[0] = a->gSize[1] = 10;
    ASSERT_TRUE(LayoutAllocGEAfter(p, LayoutLastGEIndex(p)));
    GE_RECORD* b = LayoutGetGEByIndex(p, LayoutLastGEIndex(p));
    b->gPrimitive = 1;
    b->gCode = 5;
    b->gCrsr[0] = 100;
    b->gSize[0] = b->gSize[1] = 10;
    // The current graphic is the second in the list. Being drawn first therefore shows that it is
    // taken out of list order, and the count of two shows that the list walk then skips it.
    LayoutSetCurGE(p, b);
    renders().clear();
    RedrawGraphicsWithStyle(p, 5, 1);
    ASSERT_EQ(renders().size(), 2u) << "each user once";
    EXPECT_EQ(renders()[0].mode & 0xFF, 7) << "the current one first";
    EXPECT_EQ(renders()[1].mode & 0xFF, 3);
    EXPECT_EQ(LayoutCurGE(p), b) << "the current element is kept";
    renders().clear();
    RedrawGraphicsWithStyle(p, 6, 1);
    EXPECT_TRUE(renders().empty());
    // Users of a slot are redrawn unless it is free-form: then the current one only.
    EditRedrawDrawStyleUsers(p, 5);
    EXPECT_EQ(renders().size(), 2u);
    renders().clear();
    // Each style has one bit, counted from code 1, so code 5 uses bit 5 - 1 = 4. It is cleared at
    // the end of the test.
    p->_freeStylesGE = 1u << 4;
    EditRedrawDrawStyleUsers(p, 5);
    EXPECT_EQ(renders().size(), 1u);
    p->_freeStylesGE = 0;
}

TEST_F(EditUtilities, RestackedLinesFollowEachOtherBySizeAndLeading) {
    lines({"one", "two", "three"});
    for (int i = 0; i < 3; ++i) {
        TE_RECORD* t = LayoutGetTEByIndex(p, i);
        // All three lines start on the same base, so the spacing checked below comes from the
        // restacking alone.
        t->txBase = 40;
        t->txHeight = 30;
        t->txLeading = 6;
    }
    GE_RECORD* box = LayoutGetCurrentGE(p);
    ASSERT_NE(box, nullptr);
    box->gPrimitive = GE_TEXTBOX;
    box->gSize[0] = 5;
    LayoutSetCurGE(p, box);
    EditRestackTextLines(p);
    // The first line is the anchor and keeps its base. Each next one adds the height and leading
    // of 30 + 6: 40, 76, 112.
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txBase, 40);
    EXPECT_EQ(LayoutGetTEByIndex(p, 1)->txBase, 76);
    EXPECT_EQ(LayoutGetTEByIndex(p, 2)->txBase, 112);
    EXPECT_GE(box->gSize[0], 50) << "at least as wide as the widest line";
}

TEST(PathNumbers, NumberedNames) {
    // A positive number replaces an existing one or is added before the extension, and 0 removes
    // it. A dot in a directory name must not be taken for the start of an extension.
    struct Case {
        const char* path;
        int n;
        const char* expected;
    } cases[] = {
        {"PAGE_3.TGA", 4, "PAGE_4.TGA"},
        {"PAGE.TGA", 0, "PAGE.TGA"},
        {"PAGE_3.TGA", 0, "PAGE.TGA"},
        {"C:\\OUT\\PAGE_12.TGA", 7, "C:\\OUT\\PAGE_7.TGA"},
        {"C:\\OUT\\PAGE_0.TGA", 2, "C:\\OUT\\PAGE_0_2.TGA"},  // _0 is no number of ours
        {"C:\\A.DIR\\PAGE", 5, "C:\\A.DIR\\PAGE_5"},           // no extension: none is added
    };
    for (const Case& c : cases) {
        // The name is changed in place, so each case works on its own writable copy.
        char path[260];
        std::snprintf(path, sizeof path, "%s", c.path);
        EXPECT_EQ(PathMakeNumbered(path, sizeof path, c.n), 1) << c.path;
        EXPECT_STREQ(path, c.expected) << c.path;
    }
}

TEST(PathNumbers, ANameThatWouldNotFitIsLeftUnchanged) {
    char path[260];
    const std::string name = std::string(254, 'A') + ".TGA";  // 258 characters
    std::snprintf(path, sizeof path, "%s", name.c_str());
    // Adding _12 makes 258 + 3 = 261 characters, more than the 260-byte buffer holds even before
    // the closing zero. The call must return 0 without having touched the text.
    EXPECT_EQ(PathMakeNumbered(path, sizeof path, 12), 0);
    EXPECT_EQ(std::string(path), name);
    EXPECT_EQ(PathMakeNumbered(path, sizeof path, 0), 1) << "without a number it still fits";
    size_t length = 0;
    // The extension comes back without its dot, and the length is that of the whole path.
    EXPECT_STREQ(PathGetExtensionAndLength(path, &length), "TGA");
    EXPECT_EQ(length, 258u);
}

}  // namespace
