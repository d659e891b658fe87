// The paint tools on a driver with its window: the edit guard of the document
// edits.
#include "paint_driver_test_support.h"

#include "paint_selection.h"

using namespace paint_driver_test;

namespace {

struct Bounds {
    int32_t l, t, r, b;
    bool operator==(const Bounds& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

Bounds selectionBounds(PaintDriver* d) {
    int32_t r[4] = {};
    PaintEngine* e = d->GetLayerManager()->BeginPaint();
    PaintEngineGetSelectionBounds(e, r);
    d->GetLayerManager()->EndPaint(e, 0);
    return {r[0], r[1], r[2], r[3]};
}

void selectRect(PaintDriver* d, int32_t l, int32_t t, int32_t r, int32_t b) {
    PaintEngine* e = d->BeginEdit();
    PaintEngineSelectRectangle(e, 0, l, t, r, b);
    d->EndEdit(e, true);
}

}  // namespace

// The guard commits a shown transformation before the edit and stops the edit
// while a stroke is open; a selection covering everything does not move.
TEST(PaintDriverEditGuard, CommitsATransformationAndStopsDuringAStroke) {
    DriverFixture f;
    TestPaintContext context;
    PaintDriverTessel* d = f.hosted(64, 48, &context);
    selectRect(d, 10, 10, 20, 20);
    const Bounds start = selectionBounds(d);

    EXPECT_TRUE(d->PassEditGuard());
    d->OffsetSelection(5, 3);
    EXPECT_EQ(selectionBounds(d), (Bounds{start.l + 5, start.t + 3, start.r + 5, start.b + 3}));

    d->BeginStroke(30, 30, 255);
    ASSERT_TRUE(d->StrokeOpen());
    EXPECT_FALSE(d->PassEditGuard());
    d->OffsetSelection(5, 0);
    d->EndStroke(false);
    EXPECT_EQ(selectionBounds(d).l, start.l + 5);

    d->BeginTransform(false);
    ASSERT_TRUE(d->TransformShown());
    EXPECT_TRUE(d->PassEditGuard());
    EXPECT_FALSE(d->TransformShown());
    d->OffsetSelection(-5, -3);
    EXPECT_EQ(selectionBounds(d), start);

    PaintEngine* e = d->BeginEdit();
    PaintEngineSelectNone(e);  // nothing selected: the whole document
    d->EndEdit(e, true);
    d->MarkSaved();
    const Bounds all = selectionBounds(d);
    d->OffsetSelection(4, 4);
    EXPECT_EQ(selectionBounds(d), all);
    EXPECT_FALSE(d->Modified());
    f.remove(d);
}
